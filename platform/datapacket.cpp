/*
 * Serialises a DataSet into the versioned little-endian packet and reads one back into a new
 * DataSet. Writer appends fixed-size numbers, length-prefixed UTF-8 text and blobs to a caller's
 * QByteArray. Reader walks a view with a position and checks every length against what remains, so
 * a short or inconsistent packet raises plat::Exception through malformed instead of reading past
 * the end. Field definitions come first, then each record's values field by field, each behind a
 * null/value tag.
 */
#include "datapacket.h"

#include "exception.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QtEndian>

#include <cstring>

namespace plat {
namespace {

constexpr char kMagic[4] = {'Q', 'D', 'P', 'K'};
constexpr quint8 kNull = 0;
constexpr quint8 kValue = 1;

// Appends to the referenced array, so the array must outlive the Writer.
class Writer {
public:
    explicit Writer(QByteArray& out)
        : m_out(out) {}
    template <typename T>
    void put(T value) {
        char bytes[sizeof(T)];
        // Numbers go through a local buffer so that they come out little-endian on any host.
        qToLittleEndian(value, bytes);
        m_out.append(bytes, sizeof(T));
    }
    void putDouble(double value) {
        quint64 bits;
        // Copying the bits carries the double's bit pattern over unchanged, NaN and infinities
        // included.
        std::memcpy(&bits, &value, sizeof bits);
        put<quint64>(bits);
    }
    // A text as u32 length + UTF-8, encoded straight into the packet.
    void putText(const QString& text) {
        const qsizetype lengthAt = m_out.size();
        // UTF-8 needs at most three bytes per UTF-16 unit, and a surrogate pair needs four bytes
        // for two units, so the encoder cannot run past this room. The length is filled in
        // afterwards and the array is shrunk to what was used.
        const qsizetype most = text.size() * 3;
        m_out.resize(lengthAt + 4 + most);
        char* start = m_out.data() + lengthAt + 4;
        char* end = m_encoder.appendToBuffer(start, text);
        const qsizetype used = end - start;
        if (used > 0xFFFFFFFFLL) {
            throw Exception(QStringLiteral("数据包中的值超过4GB"));
        }
        qToLittleEndian(static_cast<quint32>(used), m_out.data() + lengthAt);
        m_out.resize(lengthAt + 4 + used);
    }
    void putBlock(const QByteArray& bytes) {
        if (bytes.size() > 0xFFFFFFFFLL) {
            throw Exception(QStringLiteral("数据包中的值超过4GB"));
        }
        put<quint32>(static_cast<quint32>(bytes.size()));
        m_out.append(bytes);
    }

private:
    QByteArray& m_out;
    QStringEncoder m_encoder{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
};

// Raises the exception for every format error; being noreturn lets it end a value-returning
// function.
[[noreturn]] void malformed(const char* reason) {
    throw Exception(QStringLiteral("数据包格式不正确[%1]").arg(QString::fromUtf8(reason)));
}

// Reads from a view it does not own, so the packet's bytes must stay alive while the Reader and
// any byte view it returned are in use.
class Reader {
public:
    explicit Reader(QByteArrayView in)
        : m_in(in) {}
    template <typename T>
    T get() {
        need(sizeof(T));
        const T value = qFromLittleEndian<T>(m_in.data() + m_pos);
        m_pos += sizeof(T);
        return value;
    }
    double getDouble() {
        const quint64 bits = get<quint64>();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // Returns the next size bytes without moving past them, so a caller can compare them before
    // decoding.
    QByteArrayView peekBytes(qsizetype size) {
        need(size);
        return m_in.sliced(m_pos, size);
    }
    QByteArrayView getBytes(qsizetype size) {
        const QByteArrayView view = peekBytes(size);
        m_pos += size;
        return view;
    }
    QString getText(qsizetype size) {
        const QByteArrayView bytes = getBytes(size);
        QString text = m_decoder.decode(bytes);
        if (m_decoder.hasError()) {
            malformed("文本不是有效的UTF-8");
        }
        return text;
    }
    qsizetype remaining() const { return m_in.size() - m_pos; }

private:
    void need(qsizetype size) {
        // Negative sizes are refused too; a length past the remaining bytes means the packet is
        // cut short or inconsistent.
        if (size < 0 || size > remaining()) {
            malformed("数据被截断");
        }
    }

    QByteArrayView m_in;
    qsizetype m_pos = 0;
    QStringDecoder m_decoder{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
};

void writeValue(Writer& w, FieldType type, const FieldValue& value) {
    if (std::holds_alternative<std::monostate>(value)) {
        w.put<quint8>(kNull);
        return;
    }
    w.put<quint8>(kValue);
    switch (type) {
    case FieldType::String:
        w.putText(std::get<QString>(value));
        break;
    case FieldType::Integer:
        w.put<qint32>(std::get<int32_t>(value));
        break;
    case FieldType::LargeInt:
        w.put<qint64>(std::get<int64_t>(value));
        break;
    case FieldType::Float:
    case FieldType::DateTime:
        w.putDouble(std::get<double>(value));
        break;
    case FieldType::Currency:
        w.put<qint64>(std::get<Currency>(value).value);
        break;
    case FieldType::Boolean:
        w.put<quint8>(std::get<bool>(value) ? 1 : 0);
        break;
    case FieldType::Blob:
        w.putBlock(std::get<QByteArray>(value));
        break;
    }
}

// The last text read for one field: label data repeats each item's record
// as often as its labels, so equal neighbours share one string instead of
// allocating a copy each.
struct LastText {
    QByteArrayView bytes;
    QString text;
};

// For a String, the raw bytes are compared with the field's last text. When they are equal, the
// bytes are skipped and the cached QString is returned, sharing its data. The view kept in last
// points into the packet.
FieldValue readValue(Reader& r, FieldType type, LastText& last) {
    const quint8 tag = r.get<quint8>();
    if (tag == kNull) {
        return {};
    }
    if (tag != kValue) {
        malformed("值标记不正确");
    }
    switch (type) {
    case FieldType::String: {
        const qsizetype size = r.get<quint32>();
        const QByteArrayView bytes = r.peekBytes(size);
        if (bytes.size() != last.bytes.size() || bytes != last.bytes) {
            last.text = r.getText(size);
            last.bytes = bytes;
        } else {
            r.getBytes(size);
        }
        return last.text;
    }
    case FieldType::Integer:
        return r.get<qint32>();
    case FieldType::LargeInt:
        return r.get<qint64>();
    case FieldType::Float:
    case FieldType::DateTime:
        return r.getDouble();
    case FieldType::Currency:
        return Currency{r.get<qint64>()};
    case FieldType::Boolean: {
        const quint8 b = r.get<quint8>();
        // Only 0 and 1 are booleans; any other byte marks a damaged packet.
        if (b > 1) {
            malformed("布尔值不正确");
        }
        return b == 1;
    }
    case FieldType::Blob: {
        const QByteArrayView bytes = r.getBytes(r.get<quint32>());
        // The bytes are copied out because the view points into the packet.
        return QByteArray(bytes.data(), bytes.size());
    }
    }
    // Reached only when type holds a code outside the enumerators handled above.
    malformed("字段类型不正确");
}

} // namespace

// Writes each field's name, type and size, then the record count, then every cell in record order.
// Cells are read through value(), so the cursor and edit state stay as they were, and a pending
// edit buffer is not part of the packet.
QByteArray writeDataPacket(const DataSet& dataSet) {
    if (!dataSet.active()) {
        throw Exception(QStringLiteral("数据集未打开, 不能生成数据包"));
    }
    if (dataSet.fieldCount() > 0xFFFF) {
        throw Exception(QStringLiteral("数据集的字段太多, 不能生成数据包"));
    }
    QByteArray out;
    // Room for the typical record; the buffer grows past it when needed.
    out.reserve(64 + qsizetype(dataSet.recordCount()) * dataSet.fieldCount() * 12);
    Writer w(out);
    out.append(kMagic, sizeof kMagic);
    w.put<quint16>(kDataPacketVersion);
    w.put<quint16>(static_cast<quint16>(dataSet.fieldCount()));
    for (const FieldDef& def : dataSet.fieldDefs()) {
        const QByteArray name = def.name.toUtf8();
        if (name.size() > 0xFFFF) {
            throw Exception(QStringLiteral("字段名太长, 不能生成数据包"));
        }
        w.put<quint16>(static_cast<quint16>(name.size()));
        out.append(name);
        w.put<quint8>(static_cast<quint8>(def.type));
        w.put<quint32>(static_cast<quint32>(def.size));
    }
    w.put<quint32>(static_cast<quint32>(dataSet.recordCount()));
    for (int record = 0; record < dataSet.recordCount(); ++record) {
        for (int field = 0; field < dataSet.fieldCount(); ++field) {
            writeValue(w, dataSet.fieldDefs()[field].type, dataSet.value(record, field));
        }
    }
    return out;
}

// Checks the header, then builds and validates the field definitions before createDataSet, then
// reads the records; the first bad byte raises malformed.
std::unique_ptr<DataSet> readDataPacket(QByteArrayView packet) {
    Reader r(packet);
    const QByteArrayView magic = r.getBytes(sizeof kMagic);
    if (std::memcmp(magic.data(), kMagic, sizeof kMagic) != 0) {
        malformed("不是数据包");
    }
    if (r.get<quint16>() != kDataPacketVersion) {
        malformed("数据包版本不支持");
    }
    auto dataSet = std::make_unique<DataSet>();
    const quint16 fieldCount = r.get<quint16>();
    for (quint16 i = 0; i < fieldCount; ++i) {
        const QString name = r.getText(r.get<quint16>());
        const quint8 type = r.get<quint8>();
        const quint32 size = r.get<quint32>();
        if (!isValidFieldType(type)) {
            malformed("字段类型不正确");
        }
        if (size > 0x7FFFFFFF) {
            malformed("字段长度不正确");
        }
        // Checked here so that the error reports a malformed packet rather than coming from
        // addFieldDef, which makes the same checks.
        if (name.isEmpty() || dataSet->findField(name) >= 0) {
            malformed("字段名为空或重复");
        }
        dataSet->addFieldDef(name, static_cast<FieldType>(type), static_cast<int>(size));
    }
    dataSet->createDataSet();

    // For example, 100 records of 10 fields need at least 1000 bytes after the count before any
    // value is read.
    const quint32 recordCount = r.get<quint32>();
    // Every value takes at least its one-byte tag: a count that the rest of
    // the packet cannot hold is refused before anything is allocated for it.
    if (recordCount > 0x7FFFFFFF ||
        (fieldCount > 0 && qint64(recordCount) * fieldCount > r.remaining())) {
        malformed("记录数不正确");
    }
    // With no fields a record has no bytes, so the size test above cannot catch a record count;
    // this separate refusal does.
    if (fieldCount == 0 && recordCount > 0) {
        malformed("记录数不正确");
    }
    const QList<FieldDef> defs = dataSet->fieldDefs();
    dataSet->reserve(static_cast<int>(recordCount));
    // Holds one record's values and is reused for every record. readValue returns each value in
    // its field type's own alternative, which appendRecords stores without conversion.
    std::vector<FieldValue> values(fieldCount);
    // One text cache per field, so repeats are found within a column.
    std::vector<LastText> lastTexts(fieldCount);
    for (quint32 record = 0; record < recordCount; ++record) {
        for (quint16 field = 0; field < fieldCount; ++field) {
            values[field] = readValue(r, defs[field].type, lastTexts[field]);
        }
        dataSet->appendRecords(values);
    }
    // Trailing bytes are an error as well, so a packet is accepted only when its declared content
    // uses all of it.
    if (r.remaining() != 0) {
        malformed("数据包末尾有多余的数据");
    }
    // Appending left the cursor on the last record; this puts it on the first.
    dataSet->first();
    return dataSet;
}

} // namespace plat
