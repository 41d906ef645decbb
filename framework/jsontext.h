#pragma once

#include "jsonnode.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdint>

// The text form of JSON nodes: the writer (compact and formatted layouts,
// the file with its byte-order mark) and the lenient reader with its
// positioned messages. Every failure is a plat::Exception.
namespace jsontext {

// Nesting deeper than this is refused by the reader, so that reading (and
// every later walk over what was read) stays far from the stack's end.
constexpr int kMaxDepth = 1000;

// The node's value without its name: no blanks and no line breaks.
QString compact(const TJsonNode& node);
// CR LF line breaks and two blanks of indentation per level.
QString formatted(const TJsonNode& node);
// What a file of the node holds: the byte-order mark and the UTF-8 text.
QByteArray fileBytes(const TJsonNode& node);

// 15 significant digits, fixed between 0.0001 and 10^15, else "E" notation.
QString floatText(long double value);
// "yyyy-mm-dd", "yyyy-mm-ddThh:nn:ss.zzz" or "hh:nn:ss.zzz" by the value.
QString dateTimeText(long double days);

// A number as the reader reads it: a whole number within the 64-bit range is
// an integer, everything else a float.
struct Number {
    bool isInteger = false;
    int64_t integer = 0;
    long double value = 0;
};
// Reads a number that fills the whole text; false when it is none.
bool parseNumber(QStringView text, Number& number);

// Reads the text; on success the node takes the content of the text's
// top-level array or object and keeps its name, on failure it is unchanged.
void parse(QStringView text, TJsonNode& node);
// The text of a file's bytes by its byte-order mark or, without one, by what
// its first bytes look like (UTF-8, UTF-16, else GB18030).
QString decodeFile(const QByteArray& bytes);

} // namespace jsontext
