/*
 * Tests the reflective object layer: classes declare their fields through FW_OBJECT and FW_FIELD,
 * optionally with JSON member names and defaults, and the tests check Clear, Assign, ToJson,
 * FromJson and ClassNameInChain against those declarations. TEveryKind and TNested from
 * testobjects.h supply the field kinds, while the local classes here cover inheritance order, a
 * class with no written members, and per-field defaults. Failures are compared by their full
 * message text, so the expected strings pin both the wording and how many times nested errors are
 * wrapped.
 */
#include "messageof.h"
#include "testobjects.h"

#include "platform/exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using testsupport::messageOf;

namespace {

// Parses text into the JSON value that FromJson takes, so a test can call FromJson without going
// through FromJsonString.
std::unique_ptr<TJSON> parsed(const QString& text) {
    auto json = JSONCreate(false);
    json->LoadFromString(text);
    return json;
}

// A derived class: its own fields come before its parent's.
class TDerived : public TNested {
public:
    bool FActive = false;
    QString FCode;
    // FCode has two attributes, so ToJson writes it under both "code" and "alias".
    FW_OBJECT(TDerived, TNested, FW_FIELD(FActive, TMapJSONAttribut(QStringLiteral("active"))),
              FW_FIELD(FCode, TMapJSONAttribut(QStringLiteral("code")),
                       TMapJSONAttribut(QStringLiteral("alias"))))
};

class TOnlyChar : public TObj {
public:
    QChar FChar;
    QString FPlain;
    // FChar has a mapped name, but ToJson writes no member for a char field, and FPlain has no
    // attribute at all, so this class serializes to "null".
    FW_OBJECT(TOnlyChar, TObj, FW_FIELD(FChar, TMapJSONAttribut(QStringLiteral("c"))),
              FW_FIELD(FPlain))
};

class TDefaults : public TObj {
public:
    QString FText;
    int32_t FInteger = 0;
    int64_t FInt64 = 0;
    long double FExtended = 0;
    plat::Currency FPrice;
    bool FFlag = false;
    TDateTime FWhen;
    TColor FColor = clRed;
    // The second argument of each attribute is the value FromJson uses when the member is missing;
    // color's 2 gives clBlue, unlike the initial clRed.
    FW_OBJECT(TDefaults, TObj,
              FW_FIELD(FText, TMapJSONAttribut(QStringLiteral("text"), QStringLiteral("无"))),
              FW_FIELD(FInteger, TMapJSONAttribut(QStringLiteral("integer"), int32_t{7})),
              FW_FIELD(FInt64, TMapJSONAttribut(QStringLiteral("int64"), int64_t{1} << 40)),
              FW_FIELD(FExtended, TMapJSONAttribut(QStringLiteral("extended"), 2.5L)),
              FW_FIELD(FPrice, TMapJSONAttribut(QStringLiteral("price"), plat::Currency{15000})),
              FW_FIELD(FFlag, TMapJSONAttribut(QStringLiteral("flag"), true)),
              FW_FIELD(FWhen, TMapJSONAttribut(QStringLiteral("when"), TDateTime{1.5})),
              FW_FIELD(FColor, TMapJSONAttribut(QStringLiteral("color"), int32_t{2})))
};

} // namespace

TEST(Obj, CreateClearsAndClearKeepsWhatItDoesNotReset) {
    auto object = TEveryKind::Create();
    EXPECT_EQ(object->FInt64, 0);
    EXPECT_EQ(object->FText, QString());
    EXPECT_EQ(object->FPrice, plat::Currency{});

    TNested shared;
    shared.FValue = 5;
    shared.FText = QStringLiteral("shared");
    object->FInt8 = -3;
    object->FCardinal = 7;
    object->FUInt64 = 9;
    object->FFlag = true;
    object->FColor = clBlue;
    object->FDouble = 1.5;
    object->FPrice = plat::Currency{123400};
    object->FWhen = TDateTime{2.5};
    object->FChar = QChar(u'字');
    object->FText = QStringLiteral("text");
    object->FShared = &shared;
    object->FPoint = {1, 2};
    object->FSet = {1, 2};
    object->FArray = {3};
    // Judging by the checks below, Clear resets numbers, currency, date-time, char and text, but
    // leaves the flag, colour, point, set and array fields as they were.
    object->Clear();

    EXPECT_EQ(object->FInt8, 0);
    EXPECT_EQ(object->FCardinal, 0u);
    EXPECT_EQ(object->FUInt64, 0u);
    EXPECT_EQ(object->FDouble, 0);
    EXPECT_EQ(object->FPrice, plat::Currency{});
    EXPECT_EQ(object->FWhen, TDateTime{});
    EXPECT_EQ(object->FChar, QChar());
    EXPECT_EQ(object->FText, QString());
    EXPECT_TRUE(object->FFlag);
    EXPECT_EQ(object->FColor, clBlue);
    EXPECT_EQ(object->FPoint, (TPoint{1, 2}));
    EXPECT_EQ(object->FSet, (QSet<int>{1, 2}));
    EXPECT_EQ(object->FArray, QList<int>{3});
    // A data object owned elsewhere is cleared in place; the reference stays.
    EXPECT_EQ(object->FShared, &shared);
    EXPECT_EQ(shared.FValue, 0);
    EXPECT_EQ(shared.FText, QString());
    EXPECT_EQ(object->FOwned, nullptr);

    // The class reference makes an object of exactly that class.
    std::unique_ptr<TObj> made = object->ClassType().create();
    EXPECT_EQ(made->ClassName(), QStringLiteral("TEveryKind"));
}

TEST(Obj, AssignCopiesFieldsAndNestedObjects) {
    TNested sharedNested;
    TForeign foreign;
    auto source = TEveryKind::Create();
    source->FInteger = 42;
    source->FText = QStringLiteral("源");
    source->FPoint = {3, 4};
    source->FArray = {1, 2};
    source->FOwned = TNested::Create();
    source->FOwned->FValue = 9;
    source->FOwned->FText = QStringLiteral("nested");
    source->FForeign = &foreign;

    // An owning field that is empty gets a new object of the nested class.
    auto dest = TEveryKind::Create();
    TNested kept;
    dest->FShared = &kept; // the source's field is nil: kept is let go, not freed
    // FForeign is copied as the same pointer, while FOwned receives a copy made from the source's
    // object.
    dest->Assign(source.get());
    EXPECT_EQ(dest->FInteger, 42);
    EXPECT_EQ(dest->FText, QStringLiteral("源"));
    EXPECT_EQ(dest->FPoint, (TPoint{3, 4}));
    EXPECT_EQ(dest->FArray, (QList<int>{1, 2}));
    ASSERT_NE(dest->FOwned, nullptr);
    EXPECT_NE(dest->FOwned.get(), source->FOwned.get());
    EXPECT_EQ(dest->FOwned->FValue, 9);
    EXPECT_EQ(dest->FOwned->FText, QStringLiteral("nested"));
    EXPECT_EQ(dest->FShared, nullptr);
    EXPECT_EQ(dest->FForeign, &foreign);

    // An object that Dest already holds is filled in place.
    source->FShared = &sharedNested;
    sharedNested.FValue = 11;
    TNested target;
    dest->FShared = &target;
    // The address is recorded so that the checks below can show that no new object was made.
    TNested* ownedBefore = dest->FOwned.get();
    source->FOwned->FValue = 12;
    dest->Assign(source.get());
    EXPECT_EQ(dest->FShared, &target);
    EXPECT_EQ(target.FValue, 11);
    EXPECT_EQ(dest->FOwned.get(), ownedBefore);
    EXPECT_EQ(ownedBefore->FValue, 12);

    // A plain reference that is nil cannot receive a copy: nobody would own
    // it. The copy is refused before any field is written.
    dest->FShared = nullptr;
    // The source now holds 43, so the refusal is visible: FInteger must still read 42 afterwards.
    source->FInteger = 43;
    EXPECT_EQ(messageOf([&] { dest->Assign(source.get()); }),
              QStringLiteral("字段[FShared]不拥有它引用的对象, 不能为它复制嵌套对象"));
    EXPECT_EQ(dest->FInteger, 42);

    // Likewise deeper down: a new nested object would meet the refusal, so
    // the outer object keeps its fields and gets no nested object.
    class THolder : public TObj {
    public:
        int32_t FBefore = 0;
        std::unique_ptr<TEveryKind> FInner;
        FW_OBJECT(THolder, TObj, FW_FIELD(FBefore), FW_FIELD(FInner))
    };
    THolder from;
    from.FBefore = 1;
    from.FInner = TEveryKind::Create();
    from.FInner->FShared = &sharedNested;
    THolder into;
    EXPECT_EQ(messageOf([&] { into.Assign(&from); }),
              QStringLiteral("字段[FShared]不拥有它引用的对象, 不能为它复制嵌套对象"));
    EXPECT_EQ(into.FBefore, 0);
    // FBefore stays 0 even though it comes before FInner in the declaration.
    EXPECT_EQ(into.FInner, nullptr);

    // The source's nil owned field empties the destination's.
    source->FOwned.reset();
    // FShared must point somewhere again, or the refusal for a nil reference would stop this
    // Assign.
    dest->FShared = &target;
    dest->Assign(source.get());
    EXPECT_EQ(dest->FOwned, nullptr);

    // Only a destination of the source's class or a derived one is written.
    TNested other;
    EXPECT_EQ(messageOf([&] { other.Assign(source.get()); }),
              QStringLiteral("Cannot assign a TEveryKind to a TNested"));
    EXPECT_EQ(messageOf([&] { other.Assign(nullptr); }),
              QStringLiteral("Cannot assign a nil to a TNested"));
    TDerived derived;
    TNested base;
    base.FValue = 3;
    // FValue carries over, since the parent's fields are all that a TNested source has.
    derived.Assign(&base);
    EXPECT_EQ(derived.FValue, 3);
}

TEST(Obj, ToJsonByFieldKind) {
    TNested shared;
    shared.FValue = 1;
    TForeign foreign;
    auto object = TEveryKind::Create();
    object->FInt8 = -1;
    object->FByte = 255;
    object->FCardinal = 4294967295u;
    object->FInteger = -7;
    object->FInt64 = int64_t{1} << 40;
    object->FUInt64 = 5;
    object->FFlag = true;
    object->FColor = clGreen;
    object->FSingle = 0.5f;
    object->FDouble = 0.25;
    object->FExtended = 1.0L / 3;
    object->FPrice = plat::Currency{123400};
    object->FWhen = TDateTime{1.5};
    object->FChar = QChar(u'x');
    object->FText = QStringLiteral("名称");
    object->FShared = &shared;
    object->FForeign = &foreign;
    object->FUnmapped = 3;
    // 4294967295 in FCardinal is written as the signed 32-bit -1, clGreen as 1, Currency 123400 as
    // 12.34 (ten-thousandths), 1/3 with 15 digits; char, FForeign, FUnmapped and the nil FOwned
    // give no member.
    EXPECT_EQ(
        object->ToJsonString(0),
        QStringLiteral(R"({"int8":-1,"byte":255,"int16":0,"cardinal":-1,"integer":-7,)"
                       R"("int64":1099511627776,"uint64":5,"flag":true,"color":1,"single":0.5,)"
                       R"("double":0.25,"extended":0.333333333333333,"price":12.34,"when":1.5,)"
                       R"("text":"名称","shared":{"value":1,"text":"","rate":0}})"));

    // Own fields first, then the parent's; two attributes give two members.
    TDerived derived;
    derived.FCode = QStringLiteral("c");
    EXPECT_EQ(
        derived.ToJsonString(0),
        QStringLiteral(R"({"active":false,"code":"c","alias":"c","value":0,"text":"","rate":0})"));

    // Nothing mapped: no members, the text "null".
    TOnlyChar onlyChar;
    onlyChar.FChar = QChar(u'c');
    EXPECT_EQ(onlyChar.ToJsonString(0), QStringLiteral("null"));
}

TEST(Obj, ToJsonFailureInANestedObjectArrivesWrappedTwice) {
    auto object = TEveryKind::Create();
    object->FOwned = TNested::Create();
    // The nested ToJson wraps the JSON error once and the outer call wraps it again, and ToJson
    // and ToJsonString give the same text.
    object->FOwned->FRate = std::numeric_limits<long double>::infinity();
    EXPECT_EQ(
        messageOf([&] { object->ToJson(0); }),
        QStringLiteral("转换为JSON对象失败[转换为JSON对象失败[NaN/+∞/-∞不受JSON规范支持。]]"));
    EXPECT_EQ(
        messageOf([&] { object->ToJsonString(0); }),
        QStringLiteral("转换为JSON对象失败[转换为JSON对象失败[NaN/+∞/-∞不受JSON规范支持。]]"));
}

TEST(Obj, FromJsonByFieldKind) {
    TNested shared;
    auto object = TEveryKind::Create();
    object->FShared = &shared;
    object->FInteger = 5;
    object->FText = QStringLiteral("old");
    object->FromJsonString(
        QStringLiteral(R"({"int8":300,"byte":-1,"cardinal":4294967296,"integer":null,)"
                       R"("int64":-5,"uint64":-1,"flag":true,"color":2,"single":1.5,"double":2,)"
                       R"("extended":0.1,"price":1.23456,"when":2.5,"char":"字",)"
                       R"("shared":{"value":8,"text":"t"},"owned":{"value":1},"point":null})"),
        0);
    // Numbers are cut to the field's width rather than checked: 300 becomes 44 (300 − 256), -1
    // becomes 255 or UINT64_MAX, 4294967296 becomes 0, and price 1.23456 rounds to 12346
    // ten-thousandths.
    EXPECT_EQ(object->FInt8, 44);
    EXPECT_EQ(object->FByte, 255);
    EXPECT_EQ(object->FCardinal, 0u);
    EXPECT_EQ(object->FInteger, 0);      // a null member resets the field
    EXPECT_EQ(object->FText, QString()); // and so does a missing one
    EXPECT_EQ(object->FInt64, -5);
    EXPECT_EQ(object->FUInt64, UINT64_MAX);
    EXPECT_TRUE(object->FFlag);
    EXPECT_EQ(object->FColor, clBlue);
    EXPECT_EQ(object->FSingle, 1.5f);
    EXPECT_EQ(object->FDouble, 2);
    EXPECT_EQ(object->FExtended, 0.1L);
    EXPECT_EQ(object->FPrice, plat::Currency{12346});
    EXPECT_EQ(object->FWhen, TDateTime{2.5});
    EXPECT_EQ(object->FChar, QChar(u'字'));
    EXPECT_EQ(shared.FValue, 8);
    EXPECT_EQ(shared.FText, QStringLiteral("t"));
    EXPECT_EQ(object->FOwned, nullptr); // nothing is made for a nil field

    // An array or object member gives a text field its formatted JSON text.
    object->FromJsonString(QStringLiteral(R"({"text":[1,2]})"), 0);
    EXPECT_EQ(object->FText, QStringLiteral("[1,2]"));
}

TEST(Obj, FromJsonFailuresNameTheMemberAndTheValue) {
    struct Case {
        const char* json;
        const char* message;
    };
    // A type mismatch reports the member, its value as text and the cast error; in the two enum
    // range cases the V[] part does not show the JSON value.
    const Case cases[] = {
        {R"({"int8":1,"integer":"abc"})",
         "转换为JSON对象失败[MapName[integer], V[abc], E[Invalid class typecast]]"},
        {R"({"text":12})", "转换为JSON对象失败[MapName[text], V[12], E[Invalid class typecast]]"},
        {R"({"double":true})",
         "转换为JSON对象失败[MapName[double], V[True], E[Invalid class typecast]]"},
        {R"({"char":"ab"})", "转换为JSON对象失败[MapName[char], V[ab], E[Invalid class typecast]]"},
        // A date-time text is text, not a date-time, for a typed read.
        {R"({"when":"2020-04-08"})",
         "转换为JSON对象失败[MapName[when], V[2020-04-08], E[Invalid class typecast]]"},
        {R"({"point":1})", "转换为JSON对象失败[MapName[point], V[1], E[Invalid class typecast]]"},
        {R"({"int8":1,"color":3})",
         "转换为JSON对象失败[MapName[color], V[0], E[枚举类型[TColor]超出范围[V[3] > Max[2]]]]"},
        {R"({"flag":2})", "转换为JSON对象失败[MapName[flag], V[(empty)], "
                          "E[枚举类型[Boolean]超出范围[V[2] > Max[1]]]]"},
    };
    for (const Case& c : cases) {
        auto object = TEveryKind::Create();
        EXPECT_EQ(messageOf([&] { object->FromJsonString(QString::fromUtf8(c.json), 0); }),
                  QString::fromUtf8(c.message))
            << c.json;
    }

    // Fields read before the failure keep their new values; a failure in a
    // nested object is wrapped once more.
    TNested shared;
    auto object = TEveryKind::Create();
    object->FShared = &shared;
    EXPECT_EQ(
        messageOf([&] {
            object->FromJsonString(
                QStringLiteral(R"({"int8":5,"shared":{"value":"x"},"text":"t"})"), 0);
        }),
        QStringLiteral("转换为JSON对象失败[MapName[shared], V[t], "
                       "E[转换为JSON对象失败[MapName[value], V[x], E[Invalid class typecast]]]]"));
    // FText is "t" although "text" follows "shared" in the JSON, because members are read in the
    // class's field order, where text comes before shared, as ToJson's order also shows.
    EXPECT_EQ(object->FInt8, 5);
    EXPECT_EQ(object->FText, QStringLiteral("t"));

    // A text that does not parse: the reader's error unchanged.
    EXPECT_TRUE(messageOf([&] {
                    object->FromJsonString(QStringLiteral("[1"), 0);
                }).startsWith(QStringLiteral("第1行第3列:")));
}

TEST(Obj, FromJsonTakesDefaultsForMissingMembers) {
    TDefaults object;
    // An empty JSON object, so every member is missing and each field takes its attribute's
    // default.
    object.FromJson(*JSONCreate(false));
    EXPECT_EQ(object.FText, QStringLiteral("无"));
    EXPECT_EQ(object.FInteger, 7);
    EXPECT_EQ(object.FInt64, int64_t{1} << 40);
    EXPECT_EQ(object.FExtended, 2.5L);
    EXPECT_EQ(object.FPrice, plat::Currency{15000});
    EXPECT_TRUE(object.FFlag);
    EXPECT_EQ(object.FWhen, TDateTime{1.5});
    EXPECT_EQ(object.FColor, clBlue);

    // A member that is there wins over the default, also a null one.
    object.FromJson(*parsed(QStringLiteral(R"({"text":null,"integer":1,"color":0})")));
    EXPECT_EQ(object.FText, QString());
    EXPECT_EQ(object.FInteger, 1);
    EXPECT_EQ(object.FColor, clRed);

    // A JSON round trip of the mapped fields.
    TDefaults copy;
    // Comparing the texts covers every mapped field at once, including the extended and currency
    // ones, whose written forms must read back unchanged.
    copy.FromJsonString(object.ToJsonString(0), 0);
    EXPECT_EQ(copy.ToJsonString(0), object.ToJsonString(0));
}

TEST(Obj, ClassNameInChain) {
    TDerived derived;
    // Names match without regard to case, and the search runs up through the parent classes.
    EXPECT_TRUE(ClassNameInChain(derived, QStringLiteral("tobj")));
    EXPECT_TRUE(ClassNameInChain(derived, QStringLiteral("TNESTED")));
    EXPECT_FALSE(ClassNameInChain(derived, QStringLiteral("TEveryKind")));
    EXPECT_TRUE(ClassNameInChain(&TObjList<TNested>::ClassInfo(), QStringLiteral("TPersistent")));
    EXPECT_TRUE(ClassNameInChain(&TObj::ClassInfo(), QStringLiteral("TObject")));
    // A null class info gives false instead of a match.
    EXPECT_FALSE(ClassNameInChain(nullptr, QStringLiteral("TObject")));
    // A template's class name keeps its argument in angle brackets.
    EXPECT_EQ(TObjList<TNested>::ClassInfo().name(), QStringLiteral("TObjList<TNested>"));
}
