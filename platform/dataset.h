#pragma once

#include "currency.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

namespace plat {

enum class FieldType : uint8_t {
    String = 1, // text; a size above 0 limits it to that many bytes in GB18030
    Integer = 2,
    LargeInt = 3,
    Float = 4,
    Currency = 5,
    Boolean = 6,
    DateTime = 7,
    Blob = 8,
};

bool isValidFieldType(int code);

struct FieldDef {
    QString name;
    FieldType type = FieldType::String;
    int size = 0;
};

// One cell: null (monostate) or the value of its field's type. DateTime
// fields hold a double.
using FieldValue =
    std::variant<std::monostate, int32_t, int64_t, double, Currency, bool, QString, QByteArray>;

class DataSet;

// A column of a data set, read and written on the data set's current record.
class Field {
public:
    const QString& name() const;
    FieldType type() const;
    int size() const;
    int index() const noexcept { return m_index; }

    bool isNull() const;
    FieldValue value() const;
    // Typed reads; a null value reads as 0, false or the empty text.
    int32_t asInteger() const;
    int64_t asLargeInt() const;
    double asFloat() const;
    Currency asCurrency() const;
    bool asBoolean() const;
    DateTime asDateTime() const;
    QString asString() const;
    QByteArray asBytes() const;

    // Typed writes, converted to the field's type; the data set must be in
    // insert or edit state.
    void setAsInteger(int32_t value);
    void setAsLargeInt(int64_t value);
    void setAsFloat(double value);
    void setAsCurrency(Currency value);
    void setAsBoolean(bool value);
    void setAsDateTime(DateTime value);
    void setAsString(const QString& value);
    void setAsBytes(const QByteArray& value);
    void clear();

private:
    friend class DataSet;
    Field(DataSet* dataSet, int index)
        : m_dataSet(dataSet)
        , m_index(index) {}
    void set(FieldValue value);

    DataSet* m_dataSet;
    int m_index;
};

// An in-memory table with field descriptions, typed rows and a cursor.
//
// The records are kept compactly: one 8-byte cell per value (numbers in
// place, texts and bytes as the position of their entry in one buffer for
// all texts and one for all bytes) and a null flag per value. A value read
// is made from its cell.
class DataSet {
public:
    enum class State { Inactive, Browse, Insert, Edit };

    // Field definitions can be added until the data set is created.
    void addFieldDef(const QString& name, FieldType type, int size = 0);
    // Makes the data set active and empty over its field definitions.
    void createDataSet();
    bool active() const noexcept { return m_state != State::Inactive; }
    State state() const noexcept { return m_state; }

    const QList<FieldDef>& fieldDefs() const noexcept { return m_defs; }
    int fieldCount() const noexcept { return static_cast<int>(m_defs.size()); }
    // Index of the field of that name, letter case ignored; -1 when none.
    int findField(const QString& name) const;
    Field fieldByName(const QString& name);
    Field field(int index);

    int recordCount() const noexcept { return m_rows; }
    bool isEmpty() const noexcept { return m_rows == 0; }
    // Index of the current record, -1 when there is none.
    int recNo() const noexcept { return m_rows == 0 ? -1 : m_current; }
    bool eof() const noexcept { return m_eof; }
    bool bof() const noexcept { return m_bof; }
    void first();
    void last();
    void next();
    void prior();
    void moveTo(int record);

    // Starts a new record at the end; a record being edited is posted first.
    void append();
    void edit();
    void post();
    void cancel();

    // Fast paths for filling and reading whole records.
    void appendRecord(std::vector<FieldValue> values);
    // Appends whole records at once: fieldCount() cells a record, each null
    // or already of its field's type (anything else is refused, and then
    // nothing is appended). Sized texts are cut as a write would cut them.
    void appendRecords(std::span<const FieldValue> cells);
    FieldValue value(int record, int field) const;
    // Room for that many records in all, texts aside.
    void reserve(int records);
    // Gives the room kept for more records, texts and bytes back, once filled.
    void squeeze();

    // The value of a field converted to the field's type, as a write does.
    static FieldValue convert(const FieldDef& def, const FieldValue& value);

private:
    friend class Field;
    void requireActive() const;
    void requireBrowse(const char* operation) const;
    FieldValue current(int field) const;
    bool currentIsNull(int field) const;
    void setCurrent(int field, FieldValue value);
    void checkField(int index) const;
    // Stores the record's values into the record at that index, which
    // exists; raises when a value is neither null nor of its field's type.
    void storeRecord(std::span<const FieldValue> values, size_t record);
    // Stores a text, cut to a sized field's length; returns its position.
    uint32_t storeText(size_t field, const QString& text) {
        const int size = m_cells[field].textSize;
        // A GB18030 character takes at most 4 bytes: shorter texts need no cut.
        return size > 0 && text.size() * 4 > size ? storeCutText(field, text)
                                                  : storeWholeText(field, text);
    }
    uint32_t storeCutText(size_t field, const QString& text);
    uint32_t storeWholeText(size_t field, QStringView text);
    QStringView textAt(uint32_t position) const {
        const QChar* entry = m_texts.constData() + position;
        const qsizetype length = entry[0].unicode() | qsizetype(entry[1].unicode()) << 16;
        return QStringView(entry + 2, length);
    }
    uint32_t storeBytes(const QByteArray& bytes);
    // Appends count records from their values, all of them or, on a
    // failure, none.
    void storeNewRecords(std::span<const FieldValue> cells, size_t count);
    // The value of one cell, made from its stored form.
    FieldValue load(size_t record, int field) const;
    const char* cell(size_t record, int field) const {
        return m_records.constData() + record * m_recordSize + m_cells[field].offset;
    }
    bool isNullAt(size_t record, int field) const {
        return m_records.constData()[record * m_recordSize + field / 8] >> field % 8 & 1;
    }

    QList<FieldDef> m_defs;
    // The records one after the other: a null flag per field (a bit each),
    // then each value in a cell as wide as its field's type needs: 1 byte
    // for a Boolean, 4 for an Integer and for the position of a text or a
    // byte string, 8 for the other numbers.
    QByteArray m_records;
    // Per field, what storing one of its values needs: where its cell lies
    // in a record, the alternative of FieldValue that it takes and the
    // size that cuts its texts.
    struct CellLayout {
        size_t offset;
        size_t alternative;
        int textSize;
    };
    std::vector<CellLayout> m_cells;
    size_t m_nullFlagBytes = 0;
    size_t m_recordSize = 0;
    // Every stored text as its length (low and high 16 bits) followed by
    // its UTF-16 units.
    QString m_texts;
    // Every stored byte string as its 4-byte length followed by its bytes.
    QByteArray m_bytes;
    // Per field, the position of the text last stored for it (or none): label
    // data repeats each item's record as often as its labels, and equal
    // neighbours share one entry.
    std::vector<std::optional<uint32_t>> m_lastText;
    std::vector<FieldValue> m_buffer; // the record being inserted or edited
    int m_rows = 0;
    int m_current = 0;
    bool m_eof = true;
    bool m_bof = true;
    State m_state = State::Inactive;
};

// Text of a field type for messages ("字符串", "整数" ...).
QString fieldTypeName(FieldType type);

} // namespace plat
