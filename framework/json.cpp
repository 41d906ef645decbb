/*
 * Wraps a tree of TJsonNode values as a TJSON document that callers fill with named members, read
 * back with lenient type conversion, replace in place, load and save as text or files, copy and
 * merge. A TJSON_Impl points at one node through FJson, and FAutoFree says whether it deletes that
 * node: ItemByIndex hands out wrappers that borrow a child of this tree, while Clone, GetValue and
 * JSONCreate return wrappers that own their node. The to* helpers convert a node to a target type
 * and return false on failure; the scalar getters then store zero or false, while the list getters
 * throw. Date-times are day counts from 1899-12-30, with the time of day as the fraction, and all
 * JSON text work is delegated to jsontext.
 */
#include "json.h"

#include "jsontext.h"

#include "platform/atomicfile.h"
#include "platform/exception.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>

#include <cmath>

namespace {

// Beyond these days the date-time text would not have a four-digit year.
constexpr long double kFirstDay = -693593;     // 0001-01-01
constexpr long double kDayAfterLast = 2958466; // 10000-01-01

// Uses the message of a plat::Exception directly, and for any other std::exception decodes what()
// as local 8-bit text.
QString exceptionText(const std::exception& e) {
    if (const auto* own = dynamic_cast<const plat::Exception*>(&e)) {
        return own->message();
    }
    return QString::fromLocal8Bit(e.what());
}

// JSON text has no form for NaN or the infinities, so these are refused before any node is
// touched.
void checkFloat(long double value) {
    if (!std::isfinite(value)) {
        throw plat::Exception(QStringLiteral("NaN/+∞/-∞不受JSON规范支持。"));
    }
}

// Accepts finite day counts in the half-open range [kFirstDay, kDayAfterLast): 2958465.99 passes,
// but 2958466 itself is refused.
void checkDateTime(TDateTime value) {
    checkFloat(value.value);
    if (value.value < kFirstDay || value.value >= kDayAfterLast) {
        throw plat::Exception(
            QStringLiteral("日期时间[%1]超出范围。").arg(value.value, 0, 'g', 15));
    }
}

// Currency is fixed-point with four decimal places, so a raw value of 12345 becomes 1.2345.
long double currencyAmount(plat::Currency value) {
    return static_cast<long double>(value.value) / 10000;
}

// Base64 in lines of 76 characters, each full line ended by CR LF.
QString base64Text(const QByteArray& bytes) {
    const QByteArray plain = bytes.toBase64();
    QString text;
    // Adds room for one CR LF per full line. For 100 bytes, which encode to 136 characters, that
    // is 136 + 136 / 76 * 2 = 138 characters.
    text.reserve(plain.size() + plain.size() / 76 * 2);
    for (qsizetype i = 0; i < plain.size(); i += 76) {
        const QByteArrayView line =
            QByteArrayView(plain).sliced(i, std::min<qsizetype>(76, plain.size() - i));
        text += QLatin1StringView(line);
        // Only full lines get a break. For 100 bytes the output is 76 characters, CR LF, then 60
        // characters with no trailing break, while 57 bytes give exactly 76 characters followed by
        // CR LF.
        if (line.size() == 76) {
            text += QLatin1StringView("\r\n");
        }
    }
    return text;
}

QByteArray base64Bytes(const QString& text) {
    QByteArray plain = text.toLatin1();
    // Removes the line breaks that base64Text writes, because strict decoding would reject them.
    plain.replace('\r', QByteArray()).replace('\n', QByteArray());
    // Strict decoding: any other stray character, blanks included, yields an empty array rather
    // than partly decoded data.
    auto decoded = QByteArray::fromBase64Encoding(plain, QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? *decoded : QByteArray();
}

const char* typeName(TJsonType type) {
    static const char* const names[] = {"Unknown", "Null",     "String", "Integer", "Float",
                                        "Boolean", "DateTime", "Array",  "Object"};
    // The array is indexed by the enum's numeric value, so its order has to match the TJsonType
    // enumeration.
    return names[type];
}

// The member's value as text: a string its text, null the empty text, an
// array or object its formatted JSON, anything else its JSON text.
QString valueText(const TJsonNode& node) {
    switch (node.type()) {
    case jtString:
        return node.text();
    case jtNull:
        return {};
    case jtDateTime:
        // A date-time member reads back as jsontext's date text rather than as its day number.
        return jsontext::dateTimeText(node.number());
    case jtArray:
    case jtObject:
        return jsontext::formatted(node);
    default:
        return jsontext::compact(node);
    }
}

bool truncated(long double value, int64_t& out) {
    const long double whole = std::trunc(value);
    // Checks the range [-2^63, 2^63) so the cast below stays defined. It is written as a negated
    // test so NaN, which fails every comparison, is also refused. For example, -3.7 gives -3 and
    // 1e19 gives false.
    if (!(whole >= -9223372036854775808.0L && whole < 9223372036854775808.0L)) {
        return false;
    }
    out = static_cast<int64_t>(whole);
    return true;
}

// Floats and date-times are truncated toward zero, booleans give 1 or 0 and null gives 0. Strings
// are parsed as numbers. Arrays, objects and unknown nodes fail.
bool toInt64(const TJsonNode& node, int64_t& out) {
    switch (node.type()) {
    case jtInteger:
        out = node.integer();
        return true;
    case jtFloat:
    case jtDateTime:
        return truncated(node.number(), out);
    case jtBoolean:
        out = node.boolean() ? 1 : 0;
        return true;
    case jtNull:
        out = 0;
        return true;
    case jtString: {
        jsontext::Number number;
        if (!jsontext::parseNumber(node.text(), number)) {
            return false;
        }
        // Integer text is taken from the parser's integer so all 64 bits survive; only fractional
        // text goes through long double.
        if (number.isInteger) {
            out = number.integer;
            return true;
        }
        return truncated(number.value, out);
    }
    default:
        return false;
    }
}

// Follows the same case rules as toInt64 but keeps the fraction. A string such as "2.5" gives 2.5.
bool toFloat(const TJsonNode& node, long double& out) {
    switch (node.type()) {
    case jtInteger:
        out = static_cast<long double>(node.integer());
        return true;
    case jtFloat:
    case jtDateTime:
        out = node.number();
        return true;
    case jtBoolean:
        out = node.boolean() ? 1 : 0;
        return true;
    case jtNull:
        out = 0;
        return true;
    case jtString: {
        jsontext::Number number;
        if (!jsontext::parseNumber(node.text(), number)) {
            return false;
        }
        out = number.value;
        return true;
    }
    default:
        return false;
    }
}

// Nonzero numbers are true. Unlike toInt64 and toFloat, null has no case here and so fails.
bool toBoolean(const TJsonNode& node, bool& out) {
    switch (node.type()) {
    case jtInteger:
        out = node.integer() != 0;
        return true;
    case jtFloat:
    case jtDateTime:
        out = node.number() != 0;
        return true;
    case jtBoolean:
        out = node.boolean();
        return true;
    case jtString: {
        // "TRUE" and "False" match in any letter case. Other text falls back to its number, so
        // "0.0" gives false and "yes" fails.
        if (node.text().compare(QLatin1StringView("true"), Qt::CaseInsensitive) == 0) {
            out = true;
            return true;
        }
        if (node.text().compare(QLatin1StringView("false"), Qt::CaseInsensitive) == 0) {
            out = false;
            return true;
        }
        jsontext::Number number;
        if (!jsontext::parseNumber(node.text(), number)) {
            return false;
        }
        out = number.value != 0;
        return true;
    }
    default:
        return false;
    }
}

// A date ("2020-04-08", "2020/4/8"), optionally followed by a blank or "T"
// and a time, or a time alone ("07:24", "07:24:08", "07:24:08.000").
bool parseDateTimeText(const QString& text, double& out) {
    // Group 1 is the year, 2 the separator, 3 the month and 4 the day. The backreference makes
    // both separators equal, so "2020-4/8" fails. The conditional (?(1)[ T]) requires a blank or
    // "T" only when a date came first. Groups 5 to 8 are hours, minutes, seconds and milliseconds.
    static const QRegularExpression pattern(
        QStringLiteral("^(?:(\\d{1,4})([-/])(\\d{1,2})\\2(\\d{1,2}))?"
                       "(?:(?(1)[ T])(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2})(?:\\.(\\d{1,3}))?)?)?$"));
    const QRegularExpressionMatch match = pattern.match(text);
    // Every part of the pattern is optional, so the empty text matches and has to be refused here.
    if (!match.hasMatch() || text.isEmpty()) {
        return false;
    }
    double days = 0;
    if (match.hasCaptured(1)) {
        const QDate date(match.captured(1).toInt(), match.captured(3).toInt(),
                         match.captured(4).toInt());
        // Rejects impossible dates such as 2021-02-30 and years before 1.
        if (!date.isValid() || date.year() < 1) {
            return false;
        }
        // Counts days from 1899-12-30, so 1900-01-01 gives 2 and 1899-12-29 gives -1.
        days = static_cast<double>(QDate(1899, 12, 30).daysTo(date));
    }
    double time = 0;
    if (match.hasCaptured(5)) {
        const int hours = match.captured(5).toInt();
        const int minutes = match.captured(6).toInt();
        // A group that did not match gives empty text, whose toInt is 0. "07:24" therefore means
        // zero seconds and zero milliseconds.
        const int seconds = match.captured(7).toInt();
        const int ms = match.captured(8).toInt();
        if (hours > 23 || minutes > 59 || seconds > 59) {
            return false;
        }
        // Milliseconds since midnight over the milliseconds in a day: 12:00 gives 43200000 /
        // 86400000 = 0.5.
        time = (((hours * 60 + minutes) * 60 + seconds) * 1000.0 + ms) / 86400000.0;
    }
    // Before 1899-12-30 the time of day counts away from zero, as it does
    // in the date-time text.
    out = days < 0 ? days - time : days + time;
    // For example, 1899-12-29 12:00 has days -1 and time 0.5, and gives -1.5.
    return true;
}

// Numbers are taken as day counts, null and unknown nodes give 0, and strings must match
// parseDateTimeText. Booleans, arrays and objects fail.
bool toDateTime(const TJsonNode& node, double& out) {
    switch (node.type()) {
    case jtInteger:
        out = static_cast<double>(node.integer());
        return true;
    case jtFloat:
    case jtDateTime:
        out = static_cast<double>(node.number());
        return true;
    case jtNull:
    case jtUnknown:
        out = 0;
        return true;
    case jtString:
        return parseDateTimeText(node.text(), out);
    default:
        return false;
    }
}

[[noreturn]] void listConversionFailed(const TJsonNode& child, const char* target) {
    // For string children the offending text is shown, except when the target is DateTime; every
    // other case shows the type name.
    const bool textShown = child.type() == jtString && qstrcmp(target, "DateTime") != 0;
    throw plat::Exception(
        QStringLiteral("%1 不是一个有效的 %2 类型的值。")
            .arg(textShown ? child.text() : QLatin1StringView(typeName(child.type())),
                 QLatin1StringView(target)));
}

bool isAncestorOrSelf(const TJsonNode* candidate, const TJsonNode* node) {
    // Walks parent links from node up to the root, looking for candidate.
    for (; node; node = node->parent()) {
        if (node == candidate) {
            return true;
        }
    }
    return false;
}

} // namespace

// Returns an owning document whose node is empty, or an array when AArray is set. Any
// std::exception raised while building it is rethrown as a plat::Exception that carries the inner
// message.
std::unique_ptr<TJSON> JSONCreate(bool AArray) {
    try {
        auto document = std::make_unique<TJSON_Impl>();
        document->Init(AArray);
        return document;
    } catch (const std::exception& e) {
        throw plat::Exception(QStringLiteral("JSONCreate失败[%1]").arg(exceptionText(e)));
    }
}

TJSON_Impl::~TJSON_Impl() {
    // Borrowed nodes belong to another document's tree and are freed with it.
    if (FAutoFree) {
        delete FJson;
    }
}

// AOwns is false for wrappers over a child of another tree. A null ANode yields a fresh empty node
// that the wrapper owns.
std::unique_ptr<TJSON_Impl> TJSON_Impl::CreateWrapper(TJsonNode* ANode, bool AOwns) {
    auto document = std::make_unique<TJSON_Impl>();
    if (ANode) {
        document->FJson = ANode;
        document->FAutoFree = AOwns;
    } else {
        document->FJson = new TJsonNode;
        document->FAutoFree = true;
    }
    return document;
}

// Hands the node to the caller; the wrapper afterwards neither refers to nor deletes it.
std::unique_ptr<TJsonNode> TJSON_Impl::DetachNode() {
    std::unique_ptr<TJsonNode> node(FJson);
    FJson = nullptr;
    FAutoFree = false;
    return node;
}

QString TJSON_Impl::ItemName() const {
    return FJson->name();
}

TJsonType TJSON_Impl::ItemType() const {
    return FJson->type();
}

int TJSON_Impl::Count() const {
    // Scalars and null count as having no children, which keeps ItemByIndex's bounds check
    // meaningful.
    return FJson->isContainer() ? FJson->count() : 0;
}

std::unique_ptr<TJSON> TJSON_Impl::ItemByIndex(int Index) const {
    if (Index < 0 || Index >= Count()) {
        throw plat::Exception(QStringLiteral("Argument out of range"));
    }
    // The wrapper borrows the child: changes made through it land in this tree, and it must not be
    // used once this tree's node is gone.
    return CreateWrapper(FJson->child(Index), false);
}

// Turns a non-container node into an object first. It does not check for an existing member of the
// same name, so adding a name twice gives two members.
TJsonNode& TJSON_Impl::NewMember(const QString& AName) {
    if (!FJson->isContainer()) {
        FJson->setObject();
    }
    TJsonNode* child = FJson->append(std::make_unique<TJsonNode>());
    child->setName(AName);
    return *child;
}

// An exact member name wins. Otherwise a name like "[ 2 ]" picks the third child, which works for
// arrays too.
TJsonNode* TJSON_Impl::Find(const QString& AName) const {
    if (TJsonNode* member = FJson->member(AName)) {
        return member;
    }
    static const QRegularExpression index(QStringLiteral("^\\[\\s*(\\d+)\\s*\\]$"));
    const QRegularExpressionMatch match = index.match(AName);
    if (!match.hasMatch() || !FJson->isContainer()) {
        return nullptr;
    }
    bool ok = false;
    // Digits too long for int fail toInt, and ok=false then yields null instead of a wrapped
    // index.
    const int at = match.captured(1).toInt(&ok);
    return ok && at < FJson->count() ? FJson->child(at) : nullptr;
}

TJsonNode& TJSON_Impl::Existing(const QString& AName) const {
    TJsonNode* member = Find(AName);
    if (!member) {
        throw plat::Exception(QStringLiteral("JSON成员[%1]不存在").arg(AName));
    }
    return *member;
}

// Reaching into another document only works for TJSON_Impl; any other TJSON implementation is
// refused.
const TJsonNode& TJSON_Impl::NodeOf(const TJSON& ADocument) {
    const auto* document = dynamic_cast<const TJSON_Impl*>(&ADocument);
    if (!document) {
        throw plat::Exception(QStringLiteral("JSON文档的类型不正确"));
    }
    return *document->FJson;
}

// Checks and prepares the node before the caller changes anything, so a throw leaves both
// documents as they were.
std::unique_ptr<TJsonNode> TJSON_Impl::NodeToAdd(std::unique_ptr<TJSON>& AValue) const {
    if (!AValue) {
        throw plat::Exception(QStringLiteral("要加入的JSON文档不存在"));
    }
    const TJsonNode& node = NodeOf(*AValue);
    auto& source = static_cast<TJSON_Impl&>(*AValue);
    // A borrowing source still sits in some tree, so it is copied and that tree keeps its node. A
    // deep copy is independent, so it cannot form a ring.
    if (!source.FAutoFree) {
        return node.deepCopy();
    }
    // Moving a node into itself or into one of its own descendants would tie
    // the tree into a ring.
    if (isAncestorOrSelf(&node, FJson)) {
        throw plat::Exception(QStringLiteral("不能把JSON文档加入它自己的节点"));
    }
    // An owning source is moved, not copied; its wrapper is left without a node.
    return source.DetachNode();
}

void TJSON_Impl::Add(const QString& AName, const QString& AValue) {
    NewMember(AName).setString(AValue);
}

void TJSON_Impl::Add(const QString& AName, int32_t AValue) {
    NewMember(AName).setInteger(AValue);
}

void TJSON_Impl::Add(const QString& AName, int64_t AValue) {
    NewMember(AName).setInteger(AValue);
}

void TJSON_Impl::Add(const QString& AName, long double AValue) {
    checkFloat(AValue);
    NewMember(AName).setFloat(AValue);
}

void TJSON_Impl::Add(const QString& AName, plat::Currency AValue) {
    NewMember(AName).setFloat(currencyAmount(AValue));
}

void TJSON_Impl::Add(const QString& AName, bool AValue) {
    NewMember(AName).setBoolean(AValue);
}

void TJSON_Impl::Add(const QString& AName, TDateTime AValue) {
    // Added as a plain number; SetValue stores a date-time.
    checkFloat(AValue.value);
    // Only finiteness is checked here, not the date range that SetValue enforces.
    NewMember(AName).setFloat(AValue.value);
}

void TJSON_Impl::Add(const QString& AName, std::unique_ptr<TJSON>&& AValue) {
    std::unique_ptr<TJsonNode> node = NodeToAdd(AValue);
    node->setName(AName);
    if (!FJson->isContainer()) {
        FJson->setObject();
    }
    FJson->append(std::move(node));
    // Drops the caller's wrapper whether its node was moved or copied.
    AValue.reset();
}

void TJSON_Impl::Add(const QString& AName, const QByteArray& AValue) {
    // Binary data is stored as a base64 string member in the lines of base64Text.
    NewMember(AName).setString(base64Text(AValue));
}

void TJSON_Impl::Add(std::unique_ptr<TJSON>&& AValue) {
    std::unique_ptr<TJsonNode> node = NodeToAdd(AValue);
    // The unnamed form makes this node an array before appending.
    FJson->setArray();
    FJson->append(std::move(node));
    AValue.reset();
}

template <typename T, typename Store>
void TJSON_Impl::AddList(const QString& AName, const QList<T>& AValue, Store store) {
    // The list is built detached and attached in one step at the end.
    auto array = std::make_unique<TJsonNode>();
    array->setArray();
    for (const T& item : AValue) {
        store(*array->append(std::make_unique<TJsonNode>()), item);
    }
    array->setName(AName);
    if (!FJson->isContainer()) {
        FJson->setObject();
    }
    FJson->append(std::move(array));
}

void TJSON_Impl::Add(const QString& AName, const QStringList& AValue) {
    AddList(AName, AValue, [](TJsonNode& node, const QString& item) { node.setString(item); });
}

void TJSON_Impl::Add(const QString& AName, const QList<int32_t>& AValue) {
    AddList(AName, AValue, [](TJsonNode& node, int32_t item) { node.setInteger(item); });
}

void TJSON_Impl::Add(const QString& AName, const QList<int64_t>& AValue) {
    AddList(AName, AValue, [](TJsonNode& node, int64_t item) { node.setInteger(item); });
}

void TJSON_Impl::Add(const QString& AName, const QList<long double>& AValue) {
    // Every item is checked first, so a single NaN refuses the whole list before anything is
    // added.
    for (long double item : AValue) {
        checkFloat(item);
    }
    AddList(AName, AValue, [](TJsonNode& node, long double item) { node.setFloat(item); });
}

void TJSON_Impl::Add(const QString& AName, const QList<plat::Currency>& AValue) {
    AddList(AName, AValue,
            [](TJsonNode& node, plat::Currency item) { node.setFloat(currencyAmount(item)); });
}

void TJSON_Impl::Add(const QString& AName, const QList<bool>& AValue) {
    AddList(AName, AValue, [](TJsonNode& node, bool item) { node.setBoolean(item); });
}

void TJSON_Impl::Add(const QString& AName, const QList<TDateTime>& AValue) {
    for (TDateTime item : AValue) {
        checkDateTime(item);
    }
    // Unlike the single-value Add, list items are stored as date-time nodes after a range check.
    AddList(AName, AValue, [](TJsonNode& node, TDateTime item) { node.setDateTime(item.value); });
}

// Returns false only when no member matches; every node type has some text.
bool TJSON_Impl::GetValue(const QString& AName, QString& AValue) const {
    const TJsonNode* member = Find(AName);
    if (!member) {
        return false;
    }
    AValue = valueText(*member);
    return true;
}

bool TJSON_Impl::GetValue(const QString& AName, int32_t& AValue) const {
    int64_t value = 0;
    if (!GetValue(AName, value)) {
        return false;
    }
    AValue = static_cast<int32_t>(value);
    return true;
}

// A found but unconvertible member still returns true, with 0 stored, so true means only that the
// member exists.
bool TJSON_Impl::GetValue(const QString& AName, int64_t& AValue) const {
    const TJsonNode* member = Find(AName);
    if (!member) {
        return false;
    }
    if (!toInt64(*member, AValue)) {
        AValue = 0;
    }
    return true;
}

bool TJSON_Impl::GetValue(const QString& AName, long double& AValue) const {
    const TJsonNode* member = Find(AName);
    if (!member) {
        return false;
    }
    if (!toFloat(*member, AValue)) {
        AValue = 0;
    }
    return true;
}

bool TJSON_Impl::GetValue(const QString& AName, plat::Currency& AValue) const {
    long double amount = 0;
    if (!GetValue(AName, amount)) {
        return false;
    }
    // Goes through the long double getter, then through roundedCurrency to the four-place
    // fixed-point form.
    AValue = roundedCurrency(amount);
    return true;
}

bool TJSON_Impl::GetValue(const QString& AName, bool& AValue) const {
    const TJsonNode* member = Find(AName);
    if (!member) {
        return false;
    }
    if (!toBoolean(*member, AValue)) {
        AValue = false;
    }
    return true;
}

bool TJSON_Impl::GetValue(const QString& AName, TDateTime& AValue) const {
    const TJsonNode* member = Find(AName);
    if (!member) {
        return false;
    }
    // An unparsable string or a boolean, array or object member gives 0, the day 1899-12-30.
    if (!toDateTime(*member, AValue.value)) {
        AValue.value = 0;
    }
    return true;
}

bool TJSON_Impl::GetValue(const QString& AName, std::unique_ptr<TJSON>& AValue) const {
    const TJsonNode* member = Find(AName);
    if (!member) {
        return false;
    }
    // The caller gets an owning deep copy, so later edits to it do not reach this document, unlike
    // ItemByIndex.
    AValue = CreateWrapper(member->deepCopy().release(), true);
    return true;
}

bool TJSON_Impl::GetValue(const QString& AName, QByteArray& AValue) const {
    QString text;
    // Reads the member as text first. A non-string member yields its JSON text, which will usually
    // not decode and so gives an empty array.
    if (!GetValue(AName, text)) {
        return false;
    }
    AValue = base64Bytes(text);
    return true;
}

bool TJSON_Impl::GetValue(const QString& AName, TValue& AValue) const {
    const TJsonNode* member = Find(AName);
    if (!member) {
        return false;
    }
    // Keeps the member's own type instead of converting. Containers become their formatted JSON
    // text, and date-times a plain double.
    switch (member->type()) {
    case jtString:
        AValue = TValue::fromString(member->text());
        break;
    case jtInteger:
        AValue = TValue::fromInt64(member->integer());
        break;
    case jtFloat:
        AValue = TValue::fromExtended(member->number());
        break;
    case jtBoolean:
        AValue = TValue::fromBoolean(member->boolean());
        break;
    case jtDateTime:
        AValue = TValue::fromDouble(static_cast<double>(member->number()));
        break;
    case jtArray:
    case jtObject:
        AValue = TValue::fromString(jsontext::formatted(*member));
        break;
    case jtNull:
    case jtUnknown:
        AValue = TValue();
        break;
    }
    return true;
}

template <typename T, typename Convert>
bool TJSON_Impl::GetList(const QString& AName, QList<T>& AValue, Convert convert) const {
    const TJsonNode* member = Find(AName);
    if (!member) {
        return false;
    }
    // Results are appended to whatever AValue already holds. A scalar member returns true with
    // nothing added, and a throw midway keeps the items appended so far.
    if (member->isContainer()) {
        for (int i = 0; i < member->count(); ++i) {
            AValue.append(convert(*member->child(i)));
        }
    }
    return true;
}

bool TJSON_Impl::GetValue(const QString& AName, QStringList& AValue) const {
    return GetList(AName, AValue, [](const TJsonNode& child) {
        // Null and unknown children both read as empty text; other children follow valueText.
        return child.type() == jtUnknown ? QString() : valueText(child);
    });
}

bool TJSON_Impl::GetValue(const QString& AName, QList<int32_t>& AValue) const {
    return GetList(AName, AValue, [](const TJsonNode& child) {
        int64_t value = 0;
        if (!toInt64(child, value)) {
            // Unlike the scalar getters, a list item that cannot convert throws instead of
            // becoming 0.
            listConversionFailed(child, "Numeric");
        }
        return static_cast<int32_t>(value);
    });
}

bool TJSON_Impl::GetValue(const QString& AName, QList<int64_t>& AValue) const {
    return GetList(AName, AValue, [](const TJsonNode& child) {
        int64_t value = 0;
        if (!toInt64(child, value)) {
            listConversionFailed(child, "Numeric");
        }
        return value;
    });
}

bool TJSON_Impl::GetValue(const QString& AName, QList<long double>& AValue) const {
    return GetList(AName, AValue, [](const TJsonNode& child) {
        long double value = 0;
        if (!toFloat(child, value)) {
            listConversionFailed(child, "Numeric");
        }
        return value;
    });
}

bool TJSON_Impl::GetValue(const QString& AName, QList<plat::Currency>& AValue) const {
    return GetList(AName, AValue, [](const TJsonNode& child) {
        long double value = 0;
        if (!toFloat(child, value)) {
            listConversionFailed(child, "Numeric");
        }
        return roundedCurrency(value);
    });
}

bool TJSON_Impl::GetValue(const QString& AName, QList<bool>& AValue) const {
    return GetList(AName, AValue, [](const TJsonNode& child) {
        bool value = false;
        if (!toBoolean(child, value)) {
            listConversionFailed(child, "Boolean");
        }
        return value;
    });
}

bool TJSON_Impl::GetValue(const QString& AName, QList<TDateTime>& AValue) const {
    return GetList(AName, AValue, [](const TJsonNode& child) {
        TDateTime value;
        if (!toDateTime(child, value.value)) {
            listConversionFailed(child, "DateTime");
        }
        return value;
    });
}

void TJSON_Impl::SetValue(const QString& AName, const QString& AValue) {
    // Needs an existing member: Existing throws when the name or index is absent. The member keeps
    // its place and name while its type may change.
    Existing(AName).setString(AValue);
}

void TJSON_Impl::SetValue(const QString& AName, int32_t AValue) {
    Existing(AName).setInteger(AValue);
}

void TJSON_Impl::SetValue(const QString& AName, int64_t AValue) {
    Existing(AName).setInteger(AValue);
}

void TJSON_Impl::SetValue(const QString& AName, long double AValue) {
    checkFloat(AValue);
    Existing(AName).setFloat(AValue);
}

void TJSON_Impl::SetValue(const QString& AName, plat::Currency AValue) {
    Existing(AName).setFloat(currencyAmount(AValue));
}

void TJSON_Impl::SetValue(const QString& AName, bool AValue) {
    Existing(AName).setBoolean(AValue);
}

void TJSON_Impl::SetValue(const QString& AName, TDateTime AValue) {
    // Checked for range and stored as a date-time node, whereas Add stores a plain float.
    checkDateTime(AValue);
    Existing(AName).setDateTime(AValue.value);
}

void TJSON_Impl::SetValue(const QString& AName, const TJSON& AValue) {
    TJsonNode& member = Existing(AName);
    // Copies first, so the source stays intact even when it is this document or one of its own
    // members.
    member.takeContent(NodeOf(AValue).deepCopy());
}

void TJSON_Impl::SetValue(const QString& AName, const QByteArray& AValue) {
    Existing(AName).setString(base64Text(AValue));
}

namespace {

// The list forms of SetValue: the first member of that name goes, the list
// is added anew as the last member.
template <typename List>
void replaceList(TJSON_Impl& document, TJsonNode& node, const QString& name, const List& list) {
    // Only the first member of that name is removed, and the new list goes to the end, so the
    // member's position changes.
    if (const TJsonNode* old = node.member(name)) {
        // The taken node is not kept, so the old member is destroyed here.
        node.take(node.indexOf(old));
    }
    document.Add(name, list);
}

} // namespace

void TJSON_Impl::SetValue(const QString& AName, const QStringList& AValue) {
    replaceList(*this, *FJson, AName, AValue);
}

void TJSON_Impl::SetValue(const QString& AName, const QList<int32_t>& AValue) {
    replaceList(*this, *FJson, AName, AValue);
}

void TJSON_Impl::SetValue(const QString& AName, const QList<int64_t>& AValue) {
    replaceList(*this, *FJson, AName, AValue);
}

void TJSON_Impl::SetValue(const QString& AName, const QList<long double>& AValue) {
    for (long double item : AValue) {
        checkFloat(item);
    }
    replaceList(*this, *FJson, AName, AValue);
}

void TJSON_Impl::SetValue(const QString& AName, const QList<plat::Currency>& AValue) {
    replaceList(*this, *FJson, AName, AValue);
}

void TJSON_Impl::SetValue(const QString& AName, const QList<bool>& AValue) {
    replaceList(*this, *FJson, AName, AValue);
}

void TJSON_Impl::SetValue(const QString& AName, const QList<TDateTime>& AValue) {
    for (TDateTime item : AValue) {
        checkDateTime(item);
    }
    replaceList(*this, *FJson, AName, AValue);
}

void TJSON_Impl::LoadFromString(const QString& AJsonString) {
    // Parse errors propagate from jsontext::parse.
    jsontext::parse(AJsonString, *FJson);
}

QString TJSON_Impl::ToString() const {
    return jsontext::compact(*FJson);
}

void TJSON_Impl::LoadFromFile(const QString& AFile) {
    try {
        QFile file(AFile);
        if (!file.open(QIODevice::ReadOnly)) {
            throw plat::Exception(
                QStringLiteral("无法打开文件[%1]: %2").arg(AFile, file.errorString()));
        }
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            throw plat::Exception(
                QStringLiteral("无法读取文件[%1]: %2").arg(AFile, file.errorString()));
        }
        // Empty decoded text loads as null, and a single character is refused before parsing.
        const QString text = jsontext::decodeFile(bytes);
        if (text.isEmpty()) {
            FJson->setNull();
            return;
        }
        if (text.size() == 1) {
            throw plat::Exception(QStringLiteral("当前内容不是有效的JSON字符串。"));
        }
        jsontext::parse(text, *FJson);
    } catch (const plat::Exception&) {
        throw;
    } catch (const std::exception&) {
        // Out of memory for the file, its bytes or its text: the reader's
        // reason for a failure it has no other words for.
        throw plat::Exception(QStringLiteral("未知的错误。"));
    }
}

void TJSON_Impl::SaveToFile(const QString& AFile) const {
    const QByteArray bytes = jsontext::fileBytes(*FJson);
    QString error;
    // The error text reported by plat::writeFileAtomically goes into the exception message.
    if (!plat::writeFileAtomically(AFile, bytes, &error)) {
        throw plat::Exception(QStringLiteral("无法创建文件[%1]: %2").arg(AFile, error));
    }
}

void TJSON_Impl::CopyFrom(const TJSON& ASource) {
    // A document from ItemByIndex keeps its node in the parent and takes
    // the copy's content into it.
    FJson->takeContent(NodeOf(ASource).deepCopy());
}

std::unique_ptr<TJSON> TJSON_Impl::Clone() const {
    // An owning deep copy, independent of this document's tree.
    return CreateWrapper(FJson->deepCopy().release(), true);
}

void TJSON_Impl::Init(bool AArray) {
    // The new node is built before the old one is freed, so a failed allocation leaves the
    // document unchanged.
    auto node = std::make_unique<TJsonNode>();
    if (AArray) {
        node->setArray();
    }
    // A borrowed node stays with its tree; only an owned one is deleted.
    if (FAutoFree) {
        delete FJson;
    }
    FJson = node.release();
    FAutoFree = true;
}

bool TJSON_Impl::TryParse(const QString& AData) {
    try {
        jsontext::parse(AData, *FJson);
        return true;
    } catch (const std::exception&) {
        // Every failure, running out of memory included.
        return false;
    }
}

// Goes through each top-level child of the source in order. jmmAppend always appends. The other
// methods first look for a counterpart: for an array child, any child deep-equal to it; otherwise,
// a child with the same nonempty name. Unmatched children are appended, and a match is overwritten
// only under jmmAsSource. The merge does not recurse into nested members.
void TJSON_Impl::Merge(const TJSON& ASource, TJsonMergeMethod AMethod) {
    // Work on a copy: the source may be this document or share nodes with it.
    const std::unique_ptr<TJsonNode> source = NodeOf(ASource).deepCopy();
    while (source->count() > 0) {
        // Taking from the front keeps the source order and empties the copy, which ends the loop.
        std::unique_ptr<TJsonNode> child = source->take(0);
        TJsonNode* counterpart = nullptr;
        if (AMethod != jmmAppend) {
            // Children appended earlier in this merge are candidates too, so a repeated source
            // name matches its own earlier copy.
            for (int i = 0; i < FJson->count() && !counterpart; ++i) {
                TJsonNode* candidate = FJson->child(i);
                const bool same = child->type() == jtArray ? candidate->deepEquals(*child)
                                                           : !child->name().isEmpty() &&
                                                                 candidate->name() == child->name();
                if (same) {
                    counterpart = candidate;
                }
            }
        }
        if (!counterpart) {
            // A scalar target becomes an array for an unnamed child and an object for a named one.
            if (!FJson->isContainer()) {
                if (child->name().isEmpty()) {
                    FJson->setArray();
                } else {
                    FJson->setObject();
                }
            }
            FJson->append(std::move(child));
        } else if (AMethod == jmmAsSource) {
            counterpart->takeContent(std::move(child));
        }
    }
}
