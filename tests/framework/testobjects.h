/*
 * Data classes used as fixtures by the mapping tests. TEveryKind holds one field of each kind the
 * mapping code is tested with: fixed-width integers, a flag, an enum, floats, currency, a date, a
 * character, text, shared, owned and foreign pointers, a plain struct, a set and a list. Each
 * FW_OBJECT lists the fields with their attributes. Some fields have a JSON attribute only, some
 * have a database attribute too, FSet and FArray have none, and FUnmapped has both attributes with
 * empty names. TNested is the object type the pointer fields refer to, and TForeign is a plain
 * class outside TObj.
 */
#pragma once

// Small data classes with a field of every kind, for the tests of the mapped
// objects, the object list and the row mapping.
#include "framework/obj.h"

#include <QList>
#include <QSet>

enum TColor : uint8_t { clRed, clGreen, clBlue };
FW_ENUM(TColor, clBlue)

struct TPoint {
    int x = 0;
    int y = 0;
    // The defaulted equality compares x and then y, so two points are equal only when both
    // coordinates match.
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

// Not a data object: object fields only share it.
class TForeign {
public:
    // The virtual destructor makes TForeign polymorphic, so it can be deleted through a base
    // pointer.
    virtual ~TForeign() = default;
    int value = 0;
};

class TNested : public TObj {
public:
    int32_t FValue = 0;
    QString FText;
    // A long double field, so the nested object also carries an extended-precision value.
    long double FRate = 0;

    FW_OBJECT(TNested, TObj, FW_FIELD(FValue, TMapJSONAttribut(QStringLiteral("value"))),
              FW_FIELD(FText, TMapJSONAttribut(QStringLiteral("text"))),
              FW_FIELD(FRate, TMapJSONAttribut(QStringLiteral("rate"))))
};

class TEveryKind : public TObj {
public:
    int8_t FInt8 = 0;
    uint8_t FByte = 0;
    int16_t FInt16 = 0;
    uint32_t FCardinal = 0;
    int32_t FInteger = 0;
    int64_t FInt64 = 0;
    uint64_t FUInt64 = 0;
    bool FFlag = false;
    TColor FColor = clRed;
    float FSingle = 0;
    double FDouble = 0;
    long double FExtended = 0;
    plat::Currency FPrice;
    TDateTime FWhen;
    QChar FChar;
    QString FText;
    // The class declares no destructor, so the object this points at is only referred to and is
    // never deleted here.
    TNested* FShared = nullptr;
    // The unique_ptr deletes its TNested together with the object and makes TEveryKind
    // non-copyable.
    std::unique_ptr<TNested> FOwned;
    // This points at a class that does not derive from TObj, unlike FShared and FOwned.
    TForeign* FForeign = nullptr;
    TPoint FPoint;
    QSet<int> FSet;
    QList<int> FArray;
    // Both of its attributes are given empty names, unlike FSet and FArray, which are listed with
    // no attributes at all.
    int32_t FUnmapped = 0;

    FW_OBJECT(TEveryKind, TObj,
              FW_FIELD(FInt8, TMapJSONAttribut(QStringLiteral("int8")),
                       TMapDbAttribut(QStringLiteral("int8"))),
              FW_FIELD(FByte, TMapJSONAttribut(QStringLiteral("byte")),
                       TMapDbAttribut(QStringLiteral("byte"))),
              FW_FIELD(FInt16, TMapJSONAttribut(QStringLiteral("int16"))),
              FW_FIELD(FCardinal, TMapJSONAttribut(QStringLiteral("cardinal"))),
              FW_FIELD(FInteger, TMapJSONAttribut(QStringLiteral("integer")),
                       TMapDbAttribut(QStringLiteral("Integer"))),
              FW_FIELD(FInt64, TMapJSONAttribut(QStringLiteral("int64")),
                       TMapDbAttribut(QStringLiteral("int64"))),
              FW_FIELD(FUInt64, TMapJSONAttribut(QStringLiteral("uint64"))),
              FW_FIELD(FFlag, TMapJSONAttribut(QStringLiteral("flag")),
                       TMapDbAttribut(QStringLiteral("flag"))),
              FW_FIELD(FColor, TMapJSONAttribut(QStringLiteral("color")),
                       TMapDbAttribut(QStringLiteral("color"))),
              FW_FIELD(FSingle, TMapJSONAttribut(QStringLiteral("single"))),
              FW_FIELD(FDouble, TMapJSONAttribut(QStringLiteral("double")),
                       TMapDbAttribut(QStringLiteral("double"))),
              FW_FIELD(FExtended, TMapJSONAttribut(QStringLiteral("extended"))),
              FW_FIELD(FPrice, TMapJSONAttribut(QStringLiteral("price")),
                       TMapDbAttribut(QStringLiteral("price"))),
              FW_FIELD(FWhen, TMapJSONAttribut(QStringLiteral("when")),
                       TMapDbAttribut(QStringLiteral("when"))),
              FW_FIELD(FChar, TMapJSONAttribut(QStringLiteral("char")),
                       TMapDbAttribut(QStringLiteral("char"))),
              FW_FIELD(FText, TMapJSONAttribut(QStringLiteral("text")),
                       TMapDbAttribut(QStringLiteral("text"))),
              FW_FIELD(FShared, TMapJSONAttribut(QStringLiteral("shared")),
                       TMapDbAttribut(QStringLiteral("shared"))),
              FW_FIELD(FOwned, TMapJSONAttribut(QStringLiteral("owned"))),
              FW_FIELD(FForeign, TMapJSONAttribut(QStringLiteral("foreign"))),
              FW_FIELD(FPoint, TMapJSONAttribut(QStringLiteral("point")),
                       TMapDbAttribut(QStringLiteral("point"))),
              FW_FIELD(FSet), FW_FIELD(FArray),
              FW_FIELD(FUnmapped, TMapJSONAttribut(QString()), TMapDbAttribut(QString())))
};
