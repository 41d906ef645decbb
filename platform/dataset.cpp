/*
 * Keeps a table of typed records in packed byte arrays and converts values between the field
 * types. Fields are added with addFieldDef. createDataSet then lays out each record as null-flag
 * bits followed by one fixed-width cell per field, with texts and blobs held as offsets into
 * separate stores. The cursor moves only in Browse state. append and edit fill m_buffer,
 * setCurrent converts values into it, and post writes it back through storeNewRecords or
 * storeRecord. Field is a handle of a data set and an index that reads and writes the current
 * record through these conversions.
 */
#include "dataset.h"

#include "codepage.h"
#include "exception.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace plat {
namespace {

// Day 0 of DateTime, in UTC so that no local time zone or daylight shift enters the arithmetic.
const QDateTime& dayZero() {
    static const QDateTime zero(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    return zero;
}

QString dateTimeText(DateTime value) {
    // Days become whole milliseconds: 1.5 is 129600000 ms, shown as 1899-12-31 12:00:00.
    const auto ms = static_cast<qint64>(std::llround(value * 86400000.0));
    const QDateTime when = dayZero().addMSecs(ms);
    return when.toString(when.time().msec() != 0 ? QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")
                                                 : QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

bool parseDateTime(const QString& text, DateTime& out) {
    // Accepts an ISO date-time with or without milliseconds, or else an ISO date alone taken as
    // midnight.
    QDateTime when = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (!when.isValid()) {
        const QDate date = QDate::fromString(text.trimmed(), Qt::ISODate);
        if (!date.isValid()) {
            return false;
        }
        when = QDateTime(date, QTime(0, 0), Qt::UTC);
    }
    // The parsed fields are taken as UTC, matching dayZero, so 1900-01-01 gives 2.0.
    when.setTimeSpec(Qt::UTC);
    out = static_cast<double>(dayZero().msecsTo(when)) / 86400000.0;
    return true;
}

// Text used for String conversion and for error messages: null is empty, booleans are True/False,
// doubles get up to 15 significant digits, and blobs are read as UTF-8.
QString valueText(const FieldValue& value) {
    return std::visit(
        [](const auto& v) -> QString {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return {};
            } else if constexpr (std::is_same_v<T, bool>) {
                return v ? QStringLiteral("True") : QStringLiteral("False");
            } else if constexpr (std::is_same_v<T, double>) {
                return QString::number(v, 'g', 15);
            } else if constexpr (std::is_same_v<T, Currency>) {
                return v.toString();
            } else if constexpr (std::is_same_v<T, QString>) {
                return v;
            } else if constexpr (std::is_same_v<T, QByteArray>) {
                return QString::fromUtf8(v);
            } else {
                return QString::number(v);
            }
        },
        value);
}

[[noreturn]] void conversionFailed(const FieldDef& def, const FieldValue& value, FieldType to) {
    throw Exception(QStringLiteral("字段[%1]的值[%2]不能转换为%3")
                        .arg(def.name, valueText(value), fieldTypeName(to)));
}

// Null reads as 0. Doubles round half to even and must lie inside the int64 range, which NaN does
// not. Strings must be a whole integer after trimming. Blobs, fractional strings and out-of-range
// doubles fail; target only names the type in the message.
int64_t toLargeInt(const FieldDef& def, const FieldValue& value,
                   FieldType target = FieldType::LargeInt) {
    if (std::holds_alternative<std::monostate>(value)) {
        return 0;
    }
    if (auto* v = std::get_if<int32_t>(&value)) {
        return *v;
    }
    if (auto* v = std::get_if<int64_t>(&value)) {
        return *v;
    }
    if (auto* v = std::get_if<bool>(&value)) {
        return *v ? 1 : 0;
    }
    if (auto* v = std::get_if<Currency>(&value)) {
        // Round half to even, as the float conversion does.
        return static_cast<int64_t>(std::nearbyint(static_cast<double>(v->value) / 10000.0));
    }
    if (auto* v = std::get_if<double>(&value)) {
        const double rounded = std::nearbyint(*v);
        if (rounded > -9.2233720368547758e18 && rounded < 9.2233720368547758e18) {
            return static_cast<int64_t>(rounded);
        }
    } else if (auto* v = std::get_if<QString>(&value)) {
        bool ok = false;
        const qlonglong n = v->trimmed().toLongLong(&ok);
        if (ok) {
            return n;
        }
    }
    conversionFailed(def, value, target);
}

// Strings are tried as a number first, then as an ISO date-time, so 1900-01-01 gives 2.0. Null,
// integers and booleans go through toLargeInt, and null gives 0.
double toFloat(const FieldDef& def, const FieldValue& value, FieldType target = FieldType::Float) {
    if (auto* v = std::get_if<double>(&value)) {
        return *v;
    }
    if (auto* v = std::get_if<Currency>(&value)) {
        return v->toDouble();
    }
    if (auto* v = std::get_if<QString>(&value)) {
        bool ok = false;
        const double d = v->trimmed().toDouble(&ok);
        if (ok) {
            return d;
        }
        DateTime when;
        if (parseDateTime(*v, when)) {
            return when;
        }
        conversionFailed(def, value, target);
    }
    if (std::holds_alternative<QByteArray>(value)) {
        conversionFailed(def, value, target);
    }
    return static_cast<double>(toLargeInt(def, value, target));
}

// Integers are scaled exactly, since int32 times 10000 stays far inside int64. Everything else
// goes through toFloat, and an amount out of range is reported as this field's conversion failure
// instead of fromDouble's message.
Currency toCurrency(const FieldDef& def, const FieldValue& value) {
    if (auto* v = std::get_if<Currency>(&value)) {
        return *v;
    }
    if (auto* v = std::get_if<int32_t>(&value)) {
        return Currency{int64_t{*v} * 10000};
    }
    try {
        return Currency::fromDouble(toFloat(def, value, FieldType::Currency));
    } catch (const Exception&) {
        conversionFailed(def, value, FieldType::Currency);
    }
}

// Accepts true and false in any case, 1, 0 and blank text. Numbers are true when not zero, and
// null gives false.
bool toBoolean(const FieldDef& def, const FieldValue& value) {
    if (auto* v = std::get_if<bool>(&value)) {
        return *v;
    }
    if (auto* v = std::get_if<QString>(&value)) {
        const QString t = v->trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1")) {
            return true;
        }
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 ||
            t == QLatin1String("0") || t.isEmpty()) {
            return false;
        }
        conversionFailed(def, value, FieldType::Boolean);
    }
    if (std::holds_alternative<QByteArray>(value)) {
        conversionFailed(def, value, FieldType::Boolean);
    }
    return toFloat(def, value, FieldType::Boolean) != 0.0;
}

QString toText(const FieldDef& def, const FieldValue& value) {
    // Only a DateTime field prints its double as a date; every other case uses valueText.
    if (def.type == FieldType::DateTime) {
        if (auto* v = std::get_if<double>(&value)) {
            return dateTimeText(*v);
        }
    }
    return valueText(value);
}

// The index of T among the alternatives of FieldValue.
template <class T, size_t I = 0>
constexpr size_t alternativeOf() {
    if constexpr (std::is_same_v<std::variant_alternative_t<I, FieldValue>, T>) {
        return I;
    } else {
        return alternativeOf<T, I + 1>();
    }
}

// The index of the alternative of FieldValue that holds a value of the type.
size_t valueIndex(FieldType type) {
    switch (type) {
    case FieldType::String:
        return alternativeOf<QString>();
    case FieldType::Integer:
        return alternativeOf<int32_t>();
    case FieldType::LargeInt:
        return alternativeOf<int64_t>();
    case FieldType::Float:
    case FieldType::DateTime:
        return alternativeOf<double>();
    case FieldType::Currency:
        return alternativeOf<Currency>();
    case FieldType::Boolean:
        return alternativeOf<bool>();
    case FieldType::Blob:
        return alternativeOf<QByteArray>();
    }
    // Reached only for a code outside the enumerators.
    return alternativeOf<std::monostate>();
}

// The bytes that one stored value of the type takes in a record.
size_t cellWidth(FieldType type) {
    switch (type) {
    case FieldType::Boolean:
        return sizeof(bool);
    case FieldType::Integer:
    case FieldType::String:
    case FieldType::Blob:
        // Strings and blobs keep a u32 offset into m_texts or m_bytes.
        return sizeof(uint32_t);
    case FieldType::LargeInt:
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::DateTime:
        return sizeof(int64_t);
    }
    return sizeof(int64_t);
}

// Out of the way of the text store, which runs for every text.
[[noreturn]] void tooMuchText() {
    throw Exception(QStringLiteral("数据集的文本超过上限"));
}

} // namespace

// Every code from String's to Blob's counts as valid, so the enumerators must stay contiguous in
// that order.
bool isValidFieldType(int code) {
    return code >= static_cast<int>(FieldType::String) && code <= static_cast<int>(FieldType::Blob);
}

QString fieldTypeName(FieldType type) {
    switch (type) {
    case FieldType::String:
        return QStringLiteral("字符串");
    case FieldType::Integer:
        return QStringLiteral("整数");
    case FieldType::LargeInt:
        return QStringLiteral("64位整数");
    case FieldType::Float:
        return QStringLiteral("浮点数");
    case FieldType::Currency:
        return QStringLiteral("货币");
    case FieldType::Boolean:
        return QStringLiteral("布尔值");
    case FieldType::DateTime:
        return QStringLiteral("日期时间");
    case FieldType::Blob:
        return QStringLiteral("二进制数据");
    }
    return QStringLiteral("未知类型");
}

// Null passes through unchanged. Any other value becomes the field type's own alternative, which
// storeRecord requires.
FieldValue DataSet::convert(const FieldDef& def, const FieldValue& value) {
    if (std::holds_alternative<std::monostate>(value)) {
        return value;
    }
    switch (def.type) {
    case FieldType::String: {
        QString text = toText(def, value);
        // A positive size limits the text in GB18030 bytes: size 4 keeps two of three Chinese
        // characters.
        return def.size > 0 ? cutToGb18030Bytes(text, def.size) : text;
    }
    case FieldType::Integer: {
        const int64_t n = toLargeInt(def, value, FieldType::Integer);
        // For example, 3000000000 from a LargeInt fails here instead of wrapping.
        if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max()) {
            conversionFailed(def, value, FieldType::Integer);
        }
        return static_cast<int32_t>(n);
    }
    case FieldType::LargeInt:
        return toLargeInt(def, value);
    case FieldType::Float:
    case FieldType::DateTime:
        return toFloat(def, value, def.type);
    case FieldType::Currency:
        return toCurrency(def, value);
    case FieldType::Boolean:
        return toBoolean(def, value);
    case FieldType::Blob:
        if (auto* v = std::get_if<QByteArray>(&value)) {
            return *v;
        }
        return valueText(value).toUtf8();
    }
    conversionFailed(def, value, def.type);
}

// Fields can be added only before createDataSet makes the set active. Names must be unique
// ignoring case, and a size of 0 or less is stored as 0, which convert treats as no limit on a
// String.
void DataSet::addFieldDef(const QString& name, FieldType type, int size) {
    if (active()) {
        throw Exception(QStringLiteral("数据集已打开, 不能再添加字段[%1]").arg(name));
    }
    if (name.isEmpty()) {
        throw Exception(QStringLiteral("字段名不能为空"));
    }
    if (findField(name) >= 0) {
        throw Exception(QStringLiteral("字段[%1]重复").arg(name));
    }
    m_defs.append(FieldDef{name, type, size > 0 ? size : 0});
}

void DataSet::createDataSet() {
    m_cells.clear();
    // One flag bit per field, rounded up, so 10 fields need 2 bytes.
    m_nullFlagBytes = (m_defs.size() + 7) / 8;
    m_recordSize = m_nullFlagBytes;
    for (const FieldDef& def : m_defs) {
        // Cells follow the flags without alignment, which is why every access uses memcpy. For
        // String, Integer, Float the flags take 1 byte, the offsets are 1, 5 and 9, and the record
        // size is 17.
        m_cells.push_back(CellLayout{m_recordSize, valueIndex(def.type), def.size});
        m_recordSize += cellWidth(def.type);
    }
    m_records.clear();
    m_texts.clear();
    m_bytes.clear();
    // Dropping the records also drops each field's last stored text, whose offset into m_texts no
    // longer exists.
    m_lastText.assign(static_cast<size_t>(fieldCount()), std::nullopt);
    m_buffer.clear();
    m_rows = 0;
    m_current = 0;
    m_eof = true;
    m_bof = true;
    m_state = State::Browse;
}

// Linear search ignoring case; returns -1 when the name is absent.
int DataSet::findField(const QString& name) const {
    for (int i = 0; i < m_defs.size(); ++i) {
        if (m_defs[i].name.compare(name, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

Field DataSet::fieldByName(const QString& name) {
    const int index = findField(name);
    if (index < 0) {
        throw Exception(QStringLiteral("字段[%1]不存在").arg(name));
    }
    return Field(this, index);
}

Field DataSet::field(int index) {
    checkField(index);
    return Field(this, index);
}

void DataSet::checkField(int index) const {
    if (index < 0 || index >= fieldCount()) {
        throw Exception(QStringLiteral("字段序号[%1]越界").arg(index));
    }
}

void DataSet::requireActive() const {
    if (!active()) {
        throw Exception(QStringLiteral("数据集未打开"));
    }
}

void DataSet::requireBrowse(const char* operation) const {
    requireActive();
    if (m_state != State::Browse) {
        throw Exception(QStringLiteral("数据集正在编辑, 不能%1").arg(QString::fromUtf8(operation)));
    }
}

// bof is set even when records exist; eof is set only for an empty set.
void DataSet::first() {
    requireBrowse("移动记录");
    m_current = 0;
    m_bof = true;
    m_eof = m_rows == 0;
}

void DataSet::last() {
    requireBrowse("移动记录");
    // eof is true after last even with records; bof is true only when the set is empty.
    m_current = m_rows > 0 ? m_rows - 1 : 0;
    m_eof = true;
    m_bof = m_rows == 0;
}

void DataSet::next() {
    requireBrowse("移动记录");
    // Moving past the last record keeps the cursor there and only sets eof.
    if (m_current + 1 < m_rows) {
        ++m_current;
        m_bof = false;
    } else {
        m_eof = true;
    }
}

void DataSet::prior() {
    requireBrowse("移动记录");
    if (m_current > 0) {
        --m_current;
        m_eof = false;
    } else {
        m_bof = true;
    }
}

// Unlike next and prior, a record number out of range raises.
void DataSet::moveTo(int record) {
    requireBrowse("移动记录");
    if (record < 0 || record >= m_rows) {
        throw Exception(QStringLiteral("记录号[%1]越界").arg(record));
    }
    m_current = record;
    m_bof = record == 0;
    m_eof = false;
}

void DataSet::append() {
    requireActive();
    if (m_state != State::Browse) {
        // A pending insert or edit is posted first so that it is not lost.
        post();
    }
    // The new record starts with every field null.
    m_buffer.assign(static_cast<size_t>(fieldCount()), FieldValue{});
    m_state = State::Insert;
}

void DataSet::edit() {
    requireActive();
    if (m_state != State::Browse) {
        // When already editing or inserting, the buffer is kept as it is.
        return;
    }
    if (m_rows == 0) {
        throw Exception(QStringLiteral("数据集为空, 不能编辑"));
    }
    m_buffer.clear();
    for (int field = 0; field < fieldCount(); ++field) {
        // The buffer takes a copy of the current record; changes reach the store only on post.
        m_buffer.push_back(load(static_cast<size_t>(m_current), field));
    }
    m_state = State::Edit;
}

// Insert adds the buffer as a new last record and moves the cursor there; Edit rewrites the
// current record in place; Browse only clears the buffer. If storing throws, the state and the
// buffer stay as they were.
void DataSet::post() {
    requireActive();
    if (m_state == State::Insert) {
        storeNewRecords(m_buffer, 1);
    } else if (m_state == State::Edit) {
        storeRecord(m_buffer, static_cast<size_t>(m_current));
    }
    m_buffer.clear();
    m_state = State::Browse;
}

// Drops the buffer without storing it.
void DataSet::cancel() {
    requireActive();
    m_buffer.clear();
    m_state = State::Browse;
}

// Each value is first converted to its field's type, so any alternative is accepted here.
void DataSet::appendRecord(std::vector<FieldValue> values) {
    requireBrowse("追加记录");
    if (static_cast<int>(values.size()) != fieldCount()) {
        throw Exception(
            QStringLiteral("记录有%1个值, 数据集有%2个字段").arg(values.size()).arg(fieldCount()));
    }
    for (int i = 0; i < fieldCount(); ++i) {
        values[i] = convert(m_defs[i], values[i]);
    }
    storeNewRecords(values, 1);
}

// Takes consecutive records of cells with no conversion. Each cell must already be null or hold
// the field type's alternative, as readDataPacket delivers them.
void DataSet::appendRecords(std::span<const FieldValue> cells) {
    requireBrowse("追加记录");
    const size_t fields = static_cast<size_t>(fieldCount());
    // For example, 3 fields and 7 cells are refused; with no fields only an empty span passes.
    if (fields == 0 ? !cells.empty() : cells.size() % fields != 0) {
        throw Exception(QStringLiteral("记录的值个数与字段个数不符"));
    }
    storeNewRecords(cells, fields == 0 ? 0 : cells.size() / fields);
}

// The array grows for all the new rows first. On an exception it shrinks back and m_rows is left
// untouched, so a partly stored batch never counts.
void DataSet::storeNewRecords(std::span<const FieldValue> cells, size_t count) {
    const size_t fields = m_defs.size();
    const auto rows = static_cast<size_t>(m_rows);
    m_records.resize(static_cast<qsizetype>((rows + count) * m_recordSize));
    try {
        for (size_t record = 0; record < count; ++record) {
            storeRecord(cells.subspan(record * fields, fields), rows + record);
        }
    } catch (...) {
        m_records.resize(static_cast<qsizetype>(rows * m_recordSize));
        throw;
    }
    // An empty batch leaves the cursor where it was.
    if (count > 0) {
        m_rows += static_cast<int>(count);
        m_current = m_rows - 1;
        m_eof = false;
        m_bof = false;
    }
}

void DataSet::storeRecord(std::span<const FieldValue> values, size_t record) {
    char* stored = m_records.data() + record * m_recordSize;
    // The flags are cleared first because, on an edit, the slot still holds the older record's
    // bits.
    std::memset(stored, 0, m_nullFlagBytes);
    for (size_t i = 0; i < values.size(); ++i) {
        const FieldValue& value = values[i];
        if (value.index() == alternativeOf<std::monostate>()) {
            // Field 10 sets bit 2 of flag byte 1, and its cell is left unwritten.
            stored[i / 8] = static_cast<char>(stored[i / 8] | 1 << i % 8);
            continue;
        }
        const CellLayout& layout = m_cells[i];
        // A value in any other alternative is refused, not converted.
        if (value.index() != layout.alternative) {
            const FieldDef& def = std::as_const(m_defs)[static_cast<qsizetype>(i)];
            throw Exception(
                QStringLiteral("字段[%1]的值类型不是%2").arg(def.name, fieldTypeName(def.type)));
        }
        char* target = stored + layout.offset;
        const auto put = [target](auto number) {
            std::memcpy(target, &number, sizeof number);
        };
        // The alternative is the field type's own (a Float and a DateTime
        // both hold a double).
        switch (value.index()) {
        case alternativeOf<int32_t>():
            put(*std::get_if<int32_t>(&value));
            break;
        case alternativeOf<int64_t>():
            put(*std::get_if<int64_t>(&value));
            break;
        case alternativeOf<double>():
            put(*std::get_if<double>(&value));
            break;
        case alternativeOf<Currency>():
            put(std::get_if<Currency>(&value)->value);
            break;
        case alternativeOf<bool>():
            put(*std::get_if<bool>(&value));
            break;
        case alternativeOf<QString>():
            put(storeText(i, *std::get_if<QString>(&value)));
            break;
        case alternativeOf<QByteArray>():
            put(storeBytes(*std::get_if<QByteArray>(&value)));
            break;
        }
    }
}

// Cuts the text to the field's textSize in GB18030 bytes before storing it; a textSize of 0 or
// less leaves an empty text.
uint32_t DataSet::storeCutText(size_t field, const QString& text) {
    return storeWholeText(field, cutToGb18030Bytes(text, m_cells[field].textSize));
}

// Stores a text entry in m_texts and returns its position in QChar units. The entry is two units
// holding the length's low and high 16 bits, then the text; for length 70000 those units are 4464
// and 1. A text equal to the last one stored for the same field reuses that entry.
uint32_t DataSet::storeWholeText(size_t field, QStringView text) {
    std::optional<uint32_t>& last = m_lastText[field];
    if (last) {
        // Most texts differ from their neighbour in length or in the last
        // character: only the others are compared whole.
        const QStringView lastText = textAt(*last);
        if (lastText.size() == text.size() &&
            (text.isEmpty() || (lastText.back() == text.back() &&
                                std::memcmp(lastText.data(), text.data(),
                                            size_t(text.size()) * sizeof(QChar)) == 0))) {
            return *last;
        }
    }
    const qsizetype position = m_texts.size();
    // Positions are u32, so the whole store must stay below 2^32 units.
    if (position + 2 + text.size() > std::numeric_limits<uint32_t>::max()) {
        tooMuchText();
    }
    const auto length = static_cast<uint32_t>(text.size());
    m_texts.resize(position + 2 + text.size());
    QChar* entry = m_texts.data() + position;
    entry[0] = QChar(char16_t(length & 0xFFFF));
    entry[1] = QChar(char16_t(length >> 16));
    std::copy(text.begin(), text.end(), entry + 2);
    last = static_cast<uint32_t>(position);
    return *last;
}

// Blobs are not shared: each is stored as a native-order u32 length followed by its bytes, at the
// returned byte position.
uint32_t DataSet::storeBytes(const QByteArray& bytes) {
    const qsizetype position = m_bytes.size();
    if (position + 4 + bytes.size() > std::numeric_limits<uint32_t>::max()) {
        throw Exception(QStringLiteral("数据集的二进制数据超过上限"));
    }
    const auto length = static_cast<uint32_t>(bytes.size());
    m_bytes.append(reinterpret_cast<const char*>(&length), sizeof length);
    m_bytes.append(bytes);
    return static_cast<uint32_t>(position);
}

// The null bit is read before the cell, because a null field's cell is never written.
FieldValue DataSet::load(size_t record, int field) const {
    if (isNullAt(record, field)) {
        return {};
    }
    const char* stored = cell(record, field);
    // memcpy is used because cells sit at unaligned offsets.
    const auto get = [stored]<typename T>(T number) {
        std::memcpy(&number, stored, sizeof number);
        return number;
    };
    switch (m_defs[field].type) {
    case FieldType::String:
        return textAt(get(uint32_t{})).toString();
    case FieldType::Integer:
        return get(int32_t{});
    case FieldType::LargeInt:
        return get(int64_t{});
    case FieldType::Float:
    case FieldType::DateTime:
        return get(double{});
    case FieldType::Currency:
        return Currency{get(int64_t{})};
    case FieldType::Boolean:
        return get(bool{});
    case FieldType::Blob: {
        const uint32_t position = get(uint32_t{});
        uint32_t length = 0;
        // The blob's length sits at its position in m_bytes, with the bytes right after it.
        std::memcpy(&length, m_bytes.constData() + position, sizeof length);
        return QByteArray(m_bytes.constData() + position + sizeof length, length);
    }
    }
    return {};
}

// Reserves records times recordSize bytes; the record size comes from createDataSet, so call this
// afterwards.
void DataSet::reserve(int records) {
    m_records.reserve(static_cast<qsizetype>(static_cast<size_t>(records) * m_recordSize));
}

// Gives back the spare capacity of the three stores.
void DataSet::squeeze() {
    m_records.squeeze();
    m_texts.squeeze();
    m_bytes.squeeze();
}

// Random access to a stored record; it ignores the cursor and any pending edit.
FieldValue DataSet::value(int record, int field) const {
    checkField(field);
    if (record < 0 || record >= m_rows) {
        throw Exception(QStringLiteral("记录号[%1]越界").arg(record));
    }
    return load(static_cast<size_t>(record), field);
}

// While editing or inserting this returns the buffer, which holds the uncommitted values; an empty
// set reads as null.
FieldValue DataSet::current(int field) const {
    requireActive();
    checkField(field);
    if (m_state != State::Browse) {
        return m_buffer[static_cast<size_t>(field)];
    }
    if (m_rows == 0) {
        return {};
    }
    return load(static_cast<size_t>(m_current), field);
}

bool DataSet::currentIsNull(int field) const {
    requireActive();
    checkField(field);
    if (m_state != State::Browse) {
        // Index 0 is taken as the null alternative here.
        return m_buffer[static_cast<size_t>(field)].index() == 0;
    }
    return m_rows == 0 || isNullAt(static_cast<size_t>(m_current), field);
}

void DataSet::setCurrent(int field, FieldValue value) {
    requireActive();
    checkField(field);
    if (m_state == State::Browse) {
        throw Exception(
            QStringLiteral("数据集不在编辑状态, 不能修改字段[%1]").arg(m_defs[field].name));
    }
    // The value is converted now, so the buffer holds only the field's own alternative: the text
    // 42 set on an Integer field is kept as the number 42.
    m_buffer[static_cast<size_t>(field)] = convert(m_defs[field], value);
}

const QString& Field::name() const {
    return m_dataSet->m_defs[m_index].name;
}
FieldType Field::type() const {
    return m_dataSet->m_defs[m_index].type;
}
int Field::size() const {
    return m_dataSet->m_defs[m_index].size;
}
FieldValue Field::value() const {
    return m_dataSet->current(m_index);
}
bool Field::isNull() const {
    return m_dataSet->currentIsNull(m_index);
}

// Null reads as 0 through toLargeInt.
int32_t Field::asInteger() const {
    return static_cast<int32_t>(
        toLargeInt(m_dataSet->m_defs[m_index], value(), FieldType::Integer));
}
int64_t Field::asLargeInt() const {
    return toLargeInt(m_dataSet->m_defs[m_index], value());
}

// Null gives 0.0; other values go through toFloat, strings included.
double Field::asFloat() const {
    return isNull() ? 0.0 : toFloat(m_dataSet->m_defs[m_index], value());
}

Currency Field::asCurrency() const {
    return isNull() ? Currency{} : toCurrency(m_dataSet->m_defs[m_index], value());
}

bool Field::asBoolean() const {
    return !isNull() && toBoolean(m_dataSet->m_defs[m_index], value());
}

// Returns the same number as asFloat, so a String field holding an ISO date also reads as a
// DateTime.
DateTime Field::asDateTime() const {
    return asFloat();
}
QString Field::asString() const {
    return toText(m_dataSet->m_defs[m_index], value());
}

// A blob is moved out of the local copy; any other value gives its text in UTF-8, a DateTime as
// its formatted date.
QByteArray Field::asBytes() const {
    FieldValue cell = value();
    if (auto* v = std::get_if<QByteArray>(&cell)) {
        return std::move(*v);
    }
    return toText(m_dataSet->m_defs[m_index], cell).toUtf8();
}

void Field::set(FieldValue value) {
    m_dataSet->setCurrent(m_index, std::move(value));
}
void Field::setAsInteger(int32_t value) {
    set(value);
}
void Field::setAsLargeInt(int64_t value) {
    set(value);
}
void Field::setAsFloat(double value) {
    set(value);
}
void Field::setAsCurrency(Currency value) {
    set(value);
}
void Field::setAsBoolean(bool value) {
    set(value);
}

// A String field receives the formatted date text; other types get the day count and convert it.
void Field::setAsDateTime(DateTime value) {
    set(type() == FieldType::String ? FieldValue(dateTimeText(value)) : FieldValue(value));
}

void Field::setAsString(const QString& value) {
    // Non-empty text for a DateTime field must be an ISO date or date-time or it raises; every
    // other case goes through set and convert.
    if (type() == FieldType::DateTime && !value.isEmpty()) {
        DateTime when;
        if (!parseDateTime(value, when)) {
            conversionFailed(m_dataSet->m_defs[m_index], value, FieldType::DateTime);
        }
        set(when);
        return;
    }
    set(value);
}

void Field::setAsBytes(const QByteArray& value) {
    set(value);
}
// Makes the field null in the buffer; like every setter, it needs Edit or Insert state.
void Field::clear() {
    set(std::monostate{});
}

} // namespace plat
