/*
 * Joins PDFs that QPdfWriter made into one document written to a device, one part at a time.
 * append reads each part's final cross-reference table and trailer and finds its information
 * dictionary, catalogue and page tree root. It then copies every other object with new numbers
 * that follow those already written, and hooks the root under the shared tree as a branch. Each
 * copied object's position goes to a temporary file as a 20-byte cross-reference line, so memory
 * does not grow with the page count. finish, called once after at least one append, writes objects
 * 1 to 3, the table built from those lines, and the trailer.
 */
#include "pdfjoin.h"

#include "platform/exception.h"

#include <QIODevice>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace report {
namespace {

[[noreturn]] void fail(const QString& why) {
    throw plat::Exception(QStringLiteral("无法生成PDF: %1").arg(why));
}

// A write to the temporary file failed. A short write leaves the file
// without an error of its own, and the system's reason in errno.
[[noreturn]] void failWrite(const QFileDevice& file, int code) {
    // errno is read first because a short write may set no error on the file itself; the file's
    // own message is the fallback.
    fail(code != 0 ? QString::fromLocal8Bit(std::strerror(code)) : file.errorString());
}

[[noreturn]] void malformed() {
    fail(QStringLiteral("分段生成的PDF结构无法识别"));
}

bool isSpace(char c) {
    // The six white-space characters of PDF syntax, NUL among them.
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

bool isDelimiter(char c) {
    // White space and these characters end a token, so they decide whether a digit starts a number
    // and whether an R stands alone.
    return isSpace(c) || QByteArrayView("()<>[]{}/%").contains(c);
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

qsizetype skipSpace(const QByteArray& d, qsizetype i, qsizetype end) {
    while (i < end && isSpace(d[i])) {
        ++i;
    }
    return i;
}

// Reads the unsigned number at i and moves i past it.
bool readNumber(const QByteArray& d, qsizetype& i, qsizetype end, qint64& value) {
    const qsizetype from = i;
    value = 0;
    // At most 15 digits are taken, which keeps value far below the qint64 limit; a longer run
    // stops with a digit still next, and the check below then fails.
    while (i < end && isDigit(d[i]) && i - from < 15) {
        value = value * 10 + (d[i] - '0');
        ++i;
    }
    // Fails when there is no digit at all or when the digits run on past the cap; a following
    // letter is left for the caller to judge.
    return i > from && (i == end || !isDigit(d[i]));
}

// Reads "n g R" at i (after blanks) and moves i past it; the object number.
bool readReference(const QByteArray& d, qsizetype& i, qsizetype end, qint64& number) {
    qint64 generation = 0;
    i = skipSpace(d, i, end);
    if (!readNumber(d, i, end, number)) {
        return false;
    }
    const qsizetype gap = i;
    i = skipSpace(d, i, end);
    // At least one blank must separate the number from the generation and the generation from R;
    // the generation is read and then dropped. "12 0 R/" yields 12, while "12 0R" fails.
    if (i == gap || !readNumber(d, i, end, generation)) {
        return false;
    }
    const qsizetype beforeR = i;
    i = skipSpace(d, i, end);
    if (i == beforeR || i >= end || d[i] != 'R') {
        return false;
    }
    ++i;
    // An R followed by a letter, as in "Rect", is not a reference.
    return i == end || isDelimiter(d[i]);
}

// The number after `key` within [from, end), e.g. the object a "/Pages n 0 R"
// names or the value of "/Count n".
qint64 valueAfter(const QByteArray& d, const char* key, qsizetype from, qsizetype end,
                  bool reference) {
    // The search starts at from and may find the key beyond end; such a hit counts as absent, as
    // does none.
    const qsizetype at = d.indexOf(key, from);
    if (at < 0 || at >= end) {
        malformed();
    }
    qsizetype i = skipSpace(d, at + qsizetype(qstrlen(key)), end);
    qint64 value = 0;
    if (!(reference ? readReference(d, i, end, value) : readNumber(d, i, end, value))) {
        malformed();
    }
    return value;
}

// Copies the text of an object from `from` to `to` up to its stream data,
// with every indirect reference numbered as `numbers` says; returns where
// the stream keyword starts, or end for an object without a stream. Strings
// and comments are copied as they stand.
qsizetype copyRenumbered(const QByteArray& d, qsizetype from, qsizetype end,
                         const std::vector<int>& numbers, QByteArray& to) {
    qsizetype i = from;
    while (i < end) {
        const char c = d[i];
        // A digit inside a token, such as the 1 of /F1, must not be read as a reference.
        const bool tokenStart = i == from || isDelimiter(d[i - 1]);
        // String literals are copied untouched. Nested parentheses are counted and a backslash
        // skips the next byte, so "(a\)b)" ends at its last parenthesis.
        if (c == '(') {
            qsizetype j = i + 1;
            for (int depth = 1; j < end && depth > 0; ++j) {
                if (d[j] == '\\') {
                    ++j;
                } else if (d[j] == '(') {
                    ++depth;
                } else if (d[j] == ')') {
                    --depth;
                }
            }
            // An escape on the last byte can leave j one past end, hence the min.
            to.append(d.constData() + i, std::min(j, end) - i);
            i = j;
        } else if (c == '<' && i + 1 < end && d[i + 1] == '<') {
            to.append("<<");
            i += 2;
        } else if (c == '<' || c == '%') {
            // A hex string runs to its '>', a comment to the end of its line; either runs to end
            // when no closer comes first.
            const qsizetype close = d.indexOf(c == '<' ? '>' : '\n', i);
            const qsizetype j = close < 0 || close >= end ? end : close + 1;
            to.append(d.constData() + i, j - i);
            i = j;
        } else if (isDigit(c) && tokenStart) {
            qsizetype j = i;
            qint64 number = 0;
            if (readReference(d, j, end, number)) {
                // A reference to a number outside the part's table, or to one left at 0 (free, or
                // the part's information or catalogue), cannot be kept in the joined file.
                if (number >= qint64(numbers.size()) || numbers[number] == 0) {
                    malformed();
                }
                // With numbers[5] == 12, "5 0 R" becomes "12 0 R"; every copied object gets
                // generation 0.
                to.append(QByteArray::number(numbers[number]) + " 0 R");
            } else {
                j = i;
                // A number that is not a reference is copied as its digits; anything after them,
                // such as a decimal point, goes through the loop.
                readNumber(d, j, end, number);
                to.append(d.constData() + i, j - i);
            }
            i = j;
        } else if (c == 's' && i > from && (isSpace(d[i - 1]) || d[i - 1] == '>') &&
                   QByteArrayView(d).sliced(i, end - i).startsWith("stream") && i + 6 < end &&
                   (d[i + 6] == '\r' || d[i + 6] == '\n')) {
            // The keyword must follow a blank or '>' and be followed by CR or LF. The binary data
            // after it is left for the caller to copy as bytes, because scanning it could find
            // false strings or references.
            return i;
        } else {
            to.append(c);
            ++i;
        }
    }
    return end;
}

// One line of a cross-reference table: the object at position.
QByteArray xrefLine(qint64 position) {
    // A cross-reference entry has ten digits for its position, so 9999999999 is the largest it can
    // hold.
    if (position > 9999999999) {
        fail(QStringLiteral("PDF文件超过10 GB"));
    }
    char line[32];
    // 10 digits, a blank, 5 generation digits, a blank, n, a blank and a newline make the 20 bytes
    // an entry must have; the constructor takes those 20 and leaves out the terminating NUL.
    std::snprintf(line, sizeof line, "%010lld 00000 n \n", static_cast<long long>(position));
    return QByteArray(line, 20);
}

// An object in use in a part: where it starts and its number in the part.
struct PartObject {
    qint64 offset;
    int number;
};

// A part's cross-reference table: the position of each object in use by its
// number, -1 for a number not in use; and where the table starts.
std::vector<qint64> readXref(const QByteArray& part, qint64& tableAt) {
    // The last startxref names the table that QPdfWriter wrote last.
    const qsizetype startxref = part.lastIndexOf("startxref");
    if (startxref < 0) {
        malformed();
    }
    // 9 is the length of "startxref".
    qsizetype i = skipSpace(part, startxref + 9, part.size());
    if (!readNumber(part, i, part.size(), tableAt) || tableAt <= 0 || tableAt >= startxref ||
        !QByteArrayView(part).sliced(tableAt).startsWith("xref")) {
        malformed();
    }
    i = skipSpace(part, tableAt + 4, startxref);
    qint64 first = 0;
    qint64 count = 0;
    // Only a single subsection starting at object 0 is accepted. The count may not exceed the
    // bytes left over 18, so a bogus count cannot allocate a huge vector: 180 bytes allow at most
    // 10 entries.
    if (!readNumber(part, i, startxref, first) || first != 0 ||
        !readNumber(part, i = skipSpace(part, i, startxref), startxref, count) || count < 1 ||
        count > (startxref - i) / 18) {
        malformed();
    }
    std::vector<qint64> offsets(count, -1);
    for (qint64& offset : offsets) {
        qint64 position = 0;
        qint64 generation = 0;
        if (!readNumber(part, i = skipSpace(part, i, startxref), startxref, position) ||
            !readNumber(part, i = skipSpace(part, i, startxref), startxref, generation)) {
            malformed();
        }
        i = skipSpace(part, i, startxref);
        if (i >= startxref || (part[i] != 'n' && part[i] != 'f')) {
            malformed();
        }
        if (part[i++] == 'n') {
            // An object in use must start inside the body, after the header and before the table.
            if (position <= 0 || position >= tableAt) {
                malformed();
            }
            offset = position;
        }
    }
    // Object 0 heads the free list and is never copied.
    offsets[0] = -1;
    return offsets;
}

} // namespace

PdfJoiner::PdfJoiner(QIODevice& out)
    : m_out(out) {
    // The file is opened at construction, so a failure shows before any byte reaches the device.
    if (!m_xrefLines.open()) {
        fail(m_xrefLines.errorString());
    }
}

void PdfJoiner::write(const char* data, qsizetype size) {
    // After one short write nothing more goes to the device, but m_written keeps counting so that
    // the positions taken later stay consistent.
    if (!m_refused && m_out.write(data, size) != size) {
        m_refused = true;
    }
    m_written += size;
}

void PdfJoiner::append(const QByteArray& part) {
    qint64 tableAt = 0;
    const std::vector<qint64> offsets = readXref(part, tableAt);
    const qsizetype trailer = part.indexOf("trailer", tableAt);
    if (trailer < 0) {
        malformed();
    }
    // Both must be references in the trailer that follows the table.
    const qint64 info = valueAfter(part, "/Info", trailer, part.size(), true);
    const qint64 catalog = valueAfter(part, "/Root", trailer, part.size(), true);

    std::vector<PartObject> objects;
    for (size_t n = 1; n < offsets.size(); ++n) {
        if (offsets[n] >= 0) {
            objects.push_back({offsets[n], int(n)});
        }
    }
    // Sorted by position, each object's text runs to the start of the next one; the last one runs
    // to the table.
    std::sort(objects.begin(), objects.end(),
              [](const PartObject& a, const PartObject& b) { return a.offset < b.offset; });
    const auto extentEnd = [&](size_t k) {
        return k + 1 < objects.size() ? objects[k + 1].offset : tableAt;
    };
    // A linear search that raises for a number that names no object in use.
    const auto find = [&](qint64 number) {
        const auto it = std::find_if(objects.begin(), objects.end(),
                                     [number](const PartObject& o) { return o.number == number; });
        if (it == objects.end()) {
            malformed();
        }
        return size_t(it - objects.begin());
    };
    const size_t catalogAt = find(catalog);
    const qint64 branch =
        valueAfter(part, "/Pages", objects[catalogAt].offset, extentEnd(catalogAt), true);
    const size_t branchAt = find(branch);
    // Only confirms that the information dictionary exists among the objects.
    find(info);

    // The part's objects but its information and catalogue, numbered on.
    std::vector<int> numbers(offsets.size(), 0);
    // With m_objects == 3 and a part of objects 1 to 8, whose information is 7 and catalogue 8,
    // objects 1 to 6 become 4 to 9.
    int next = m_objects;
    for (size_t n = 1; n < offsets.size(); ++n) {
        if (offsets[n] >= 0 && qint64(n) != info && qint64(n) != catalog) {
            numbers[n] = ++next;
        }
    }

    // Only the first part contributes its header, the bytes before its first object.
    if (m_written == 0) {
        if (!part.startsWith("%PDF-")) {
            malformed();
        }
        write(part.constData(), objects.front().offset);
    }
    // Indexed by new number minus m_objects minus 1, so the lines come out in number order
    // whatever order the objects lie in.
    std::vector<qint64> written(next - m_objects, 0);
    QByteArray text;
    for (size_t k = 0; k < objects.size(); ++k) {
        const PartObject& object = objects[k];
        const qsizetype end = extentEnd(k);
        qsizetype i = object.offset;
        qint64 number = 0;
        qint64 generation = 0;
        // Every entry of the table must point at "number generation obj" carrying the same number.
        if (!readNumber(part, i, end, number) || number != object.number ||
            !readNumber(part, i = skipSpace(part, i, end), end, generation) ||
            !QByteArrayView(part).sliced(i = skipSpace(part, i, end)).startsWith("obj")) {
            malformed();
        }
        i += 3;
        if (number == info) {
            if (m_info.isEmpty()) {
                // The text after "obj" up to the next object, including its endobj, is kept from
                // the first part only; finish writes it as object 1.
                m_info = part.mid(i, end - i);
            }
            continue;
        }
        if (number == catalog) {
            continue;
        }
        written[numbers[number] - m_objects - 1] = m_written;
        text = QByteArray::number(numbers[number]) + " 0 obj";
        // Whatever lies before the root's "<<" is copied as it stands; /Parent goes right after
        // "<<", and its /Count adds to the document's page total.
        if (k == branchAt) {
            // The part's page tree becomes a branch of the document's.
            const qsizetype dict = part.indexOf("<<", i);
            if (dict < 0 || dict >= end) {
                malformed();
            }
            m_pages += valueAfter(part, "/Count", dict, end, false);
            text.append(part.constData() + i, dict + 2 - i);
            text.append("\n/Parent 3 0 R");
            i = dict + 2;
        }
        // The header is copied renumbered, and the stream data with its endstream and endobj is
        // copied byte for byte. For an object without a stream, stream equals end, so the second
        // write is empty.
        const qsizetype stream = copyRenumbered(part, i, end, numbers, text);
        if (k == branchAt) {
            // Procedure sets are no key of a page tree node (Qt puts them in
            // its root); readers that flatten the tree warn of them.
            const qsizetype procSet = text.indexOf("/ProcSet");
            const qsizetype close = text.indexOf(']', procSet);
            if (procSet >= 0 && close > procSet) {
                text.remove(procSet, close + 1 - procSet);
            }
        }
        write(text);
        write(part.constData() + stream, end - stream);
    }

    // A part the device did not take whole ends the document: its positions
    // are of no use, and the owner's reason comes first.
    if (m_refused) {
        return;
    }
    // The lines follow the new numbers 4, 5 and up without gaps, which is what the second
    // subsection written by finish needs.
    QByteArray lines;
    for (qint64 position : written) {
        lines.append(xrefLine(position));
    }
    // errno is cleared first so that failWrite reports a reason that only this write could have
    // set.
    errno = 0;
    if (m_xrefLines.write(lines) != lines.size()) {
        failWrite(m_xrefLines, errno);
    }
    // m_objects moves on only once the lines are safely stored, so the next part is numbered after
    // these.
    m_branches.push_back(numbers[branch]);
    m_objects = next;
}

void PdfJoiner::finish() {
    // A document without a single part cannot be made.
    if (m_branches.empty()) {
        malformed();
    }
    // The positions of objects 1 to 3, written here.
    qint64 own[3];
    own[0] = m_written;
    write("1 0 obj");
    write(m_info);
    own[1] = m_written;
    write("2 0 obj\n<<\n/Type /Catalog\n/Pages 3 0 R\n>>\nendobj\n");
    own[2] = m_written;
    QByteArray tree("3 0 obj\n<<\n/Type /Pages\n/Kids [");
    for (int branch : m_branches) {
        tree.append(QByteArray::number(branch) + " 0 R ");
    }
    tree.append("]\n/Count " + QByteArray::number(m_pages) + "\n>>\nendobj\n");
    write(tree);

    const qint64 tableAt = m_written;
    // The first subsection holds the free head of the list and objects 1 to 3.
    QByteArray table("xref\n0 4\n0000000000 65535 f \n");
    for (qint64 position : own) {
        table.append(xrefLine(position));
    }
    // The second subsection starts at 4 and holds m_objects - 3 entries, one per stored line: with
    // m_objects == 9, "4 6".
    table.append("4 " + QByteArray::number(m_objects - 3) + '\n');
    write(table);
    if (m_refused) {
        return;
    }
    errno = 0;
    // Flushing before the seek makes the read below see every line that append wrote.
    if (!m_xrefLines.flush()) {
        failWrite(m_xrefLines, errno);
    }
    if (!m_xrefLines.seek(0)) {
        fail(m_xrefLines.errorString());
    }
    // The lines are copied in 64 KiB pieces, so memory stays bounded however many objects there
    // are.
    QByteArray piece(64 * 1024, Qt::Uninitialized);
    for (qint64 read; (read = m_xrefLines.read(piece.data(), piece.size())) > 0;) {
        write(piece.constData(), read);
    }
    if (m_xrefLines.error() != QFileDevice::NoError) {
        fail(m_xrefLines.errorString());
    }
    // /Size counts object 0 as well, hence the + 1.
    write("trailer\n<<\n/Size " + QByteArray::number(m_objects + 1) +
          "\n/Info 1 0 R\n/Root 2 0 R\n>>\nstartxref\n" + QByteArray::number(tableAt) +
          "\n%%EOF\n");
}

} // namespace report
