/*
 * Holds the out-of-line parts of the runtime-typed object model: class info for the base classes,
 * field-driven clearing, copying and JSON conversion, the class-name lookup, and the error and row
 * helpers that the header's list templates call. Every field operation walks the class chain
 * through forEachField, visiting the class's own fields before its parents'. AssignTo runs
 * checkAssignable over the whole nested tree before it writes anything. columnFields resolves
 * column positions once per data set, and readRow then fills one object from the current row using
 * them.
 */
#include "obj.h"

namespace {

// The root of the class chain: its parent is null, so every walk over parent() stops after it.
const TClassInfo& objectClass() {
    static const TClassInfo info(QStringLiteral("TObject"), nullptr);
    return info;
}

// Visits the fields of the class and its ancestors: the class's own first.
template <typename Visit>
void forEachField(const TClassInfo& info, Visit visit) {
    for (const TClassInfo* c = &info; c; c = c->parent()) {
        for (const TRttiField& field : c->fields()) {
            visit(field);
        }
    }
}

// The JSON-mapped names of a field: one per TMapJSONAttribut with a name, in
// the order of the attributes.
template <typename Visit>
void forEachJsonName(const TRttiField& field, Visit visit) {
    for (const auto& attribute : field.attributes) {
        // Attributes of other types, and JSON attributes with an empty name, are skipped; a field
        // with two named JSON attributes is visited once per name.
        const auto* map = dynamic_cast<const TMapJSONAttribut*>(attribute.get());
        if (map && !map->MapName().isEmpty()) {
            visit(*map);
        }
    }
}

// Callers test only the upper bound before calling this.
[[noreturn]] void enumOutOfRange(const TRttiField& field, int64_t ordinal) {
    throw plat::Exception(QStringLiteral("枚举类型[%1]超出范围[V[%2] > Max[%3]]")
                              .arg(field.enumName)
                              .arg(ordinal)
                              .arg(field.maxOrdinal));
}

// The refusals of AssignTo over the whole tree of nested data objects,
// tested before anything is written, so that a refused copy leaves the
// destination as it was. ADest receives ASource's fields: the destination
// itself, an object that it already holds, or a new object such as AssignTo
// makes for an owning field.
void checkAssignable(const TObj& ASource, const TPersistent& ADest) {
    // The fields are written by the source's layout: the destination must be
    // of the source's class or derived from it.
    if (!ADest.ClassType().inheritsFrom(ASource.ClassType())) {
        objdetail::assignError(&ASource, ADest);
    }
    // The check above makes this cast hold: the destination's class derives from the source's,
    // which is a TObj class.
    const auto& target = static_cast<const TObj&>(ADest);
    forEachField(ASource.ClassType(), [&](const TRttiField& field) {
        // Fields without a dataObject accessor are plain values; AssignTo copies them with
        // field.copy, and they are never refused.
        const TObj* nested = field.dataObject ? field.dataObject(ASource) : nullptr;
        if (!nested) {
            return;
        }
        // When the destination already holds an object, that object is checked recursively,
        // because AssignTo assigns into it rather than replacing it.
        if (const TObj* into = field.dataObject(target)) {
            checkAssignable(*nested, *into);
            return;
        }
        // A new nested object needs an owner: only a field that owns its
        // object can take one.
        if (!field.adopt) {
            throw plat::Exception(
                QStringLiteral("字段[%1]不拥有它引用的对象, 不能为它复制嵌套对象").arg(field.name));
        }
        // The check runs against a throwaway object made by the same create() that AssignTo would
        // call, so deeper levels are checked too; the object is destroyed at the end of the
        // statement.
        checkAssignable(*nested, *nested->ClassType().create());
    });
}

bool sameAsciiName(const QString& a, const QString& b) {
    if (a.size() != b.size()) {
        return false;
    }
    // Only A to Z are folded, by adding 32; every other character must match exactly, so "TObj"
    // matches "tobj" but non-ASCII letters differing in case do not.
    auto fold = [](char16_t c) {
        return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
    };
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (fold(a.at(i).unicode()) != fold(b.at(i).unicode())) {
            return false;
        }
    }
    return true;
}

} // namespace

const TClassInfo& TPersistent::ClassInfo() {
    static const TClassInfo info(QStringLiteral("TPersistent"), &objectClass());
    return info;
}

QString TPersistent::ClassName() const {
    return ClassType().name();
}

void TPersistent::AssignTo(TPersistent& Dest) const {
    // The base class refuses every copy; TObj and TObjList override this.
    objdetail::assignError(this, Dest);
}

void TPersistent::Assign(const TPersistent* Source) {
    if (!Source) {
        // A null source throws here, naming it "nil", before anything is dereferenced.
        objdetail::assignError(nullptr, *this);
    }
    // The source decides how it is written into this object.
    Source->AssignTo(*this);
}

const TClassInfo& TObj::ClassInfo() {
    static const TClassInfo info(QStringLiteral("TObj"), &TPersistent::ClassInfo(),
                                 &TClassInfo::make<TObj>);
    return info;
}

void TObj::Clear() {
    forEachField(ClassType(), [&](const TRttiField& field) {
        // Nested objects are cleared in place, never freed or replaced; a null nested pointer
        // stays null.
        if (field.dataObject) {
            if (TObj* nested = field.dataObject(*this)) {
                nested->Clear();
            }
        } else if (field.reset) {
            // A field with neither accessor is left as it is.
            field.reset(*this);
        }
    });
}

void TObj::AssignTo(TPersistent& Dest) const {
    // Assigning an object to itself does nothing.
    if (&Dest == this) {
        return;
    }
    // Every refusal is thrown here, before the first write, so a failed copy leaves the
    // destination untouched.
    checkAssignable(*this, Dest);
    auto& target = static_cast<TObj&>(Dest);
    forEachField(ClassType(), [&](const TRttiField& field) {
        TObj* nested = field.dataObject ? field.dataObject(*this) : nullptr;
        if (!nested) {
            // This path also takes object fields whose source pointer is null; field.copy decides
            // what happens to them.
            field.copy(*this, target);
            return;
        }
        TObj* into = field.dataObject(target);
        if (!into) {
            // The destination field takes ownership of a new object of the nested source's class,
            // which is then read back through the accessor.
            field.adopt(target, nested->ClassType().create());
            into = field.dataObject(target);
        }
        // Going through Assign lets the nested object's own AssignTo override do the copy.
        into->Assign(nested);
    });
}

std::unique_ptr<TJSON> TObj::ToJson(uint32_t AThreadId) const {
    std::unique_ptr<TJSON> json = JSONCreate(false);
    try {
        forEachField(ClassType(), [&](const TRttiField& field) {
            forEachJsonName(field, [&](const TMapJSONAttribut& map) {
                const QString& name = map.MapName();
                switch (field.kind) {
                case TFieldKind::Integer:
                    // Integer fields are narrowed to int32_t, while Int64 and enumeration fields
                    // are written as 64-bit numbers, so an enumeration appears as its ordinal.
                    json->Add(name, static_cast<int32_t>(field.ordinal(*this)));
                    break;
                case TFieldKind::Int64:
                case TFieldKind::Enumeration:
                    json->Add(name, field.ordinal(*this));
                    break;
                case TFieldKind::Boolean:
                    json->Add(name, field.ordinal(*this) != 0);
                    break;
                case TFieldKind::Float:
                    json->Add(name, field.floatValue(*this));
                    break;
                case TFieldKind::String:
                    json->Add(name, field.text(*this));
                    break;
                case TFieldKind::Object:
                    // A null nested object leaves its member out entirely.
                    if (const TObj* nested = field.dataObject(*this)) {
                        json->Add(name, nested->ToJson(AThreadId));
                    }
                    break;
                case TFieldKind::Char:
                case TFieldKind::Other:
                    break;
                }
            });
        });
    } catch (const plat::Exception& e) {
        // A failure in a nested ToJson is rewrapped at every level, so the prefix repeats once per
        // nesting depth.
        throw plat::Exception(QStringLiteral("转换为JSON对象失败[%1]").arg(e.message()));
    }
    return json;
}

QString TObj::ToJsonString(uint32_t AThreadId) const {
    return ToJson(AThreadId)->ToString();
}

void TObj::FromJson(const TJSON& AJson) {
    // These are kept outside the lambdas so the catch can report the last member touched and the
    // value prepared for it; prepared stays "(empty)" until one is prepared.
    QString mapName;
    QString prepared = QStringLiteral("(empty)");
    try {
        forEachField(ClassType(), [&](const TRttiField& field) {
            forEachJsonName(field, [&](const TMapJSONAttribut& map) {
                mapName = map.MapName();
                switch (field.kind) {
                case TFieldKind::Boolean:
                case TFieldKind::Enumeration: {
                    int64_t ordinal = 0;
                    // For a missing member, a Boolean default becomes 1 or 0, any other non-empty
                    // default goes through integerOf, and an empty default leaves 0; a default of
                    // true gives ordinal 1.
                    if (!AJson.GetValue(mapName, ordinal)) {
                        const TValue& fallback = map.DefaultValue();
                        if (fallback.type() == TValue::Type::Boolean) {
                            ordinal = fallback.boolean() ? 1 : 0;
                        } else if (!fallback.isEmpty()) {
                            ordinal = rtti::integerOf(fallback);
                        }
                    }
                    // Checking the bound before setOrdinal means an out-of-range value is never
                    // stored.
                    if (ordinal > field.maxOrdinal) {
                        enumOutOfRange(field, ordinal);
                    }
                    prepared = TValue::fromInt64(ordinal).toString();
                    field.setOrdinal(*this, ordinal);
                    break;
                }
                case TFieldKind::Object:
                    // A null nested object, or a missing member, leaves the field as it is;
                    // FromJson never creates nested objects.
                    if (TObj* nested = field.dataObject(*this)) {
                        std::unique_ptr<TJSON> member;
                        if (AJson.GetValue(mapName, member)) {
                            nested->FromJson(*member);
                        }
                    }
                    break;
                default: {
                    TValue value;
                    // A missing member takes the default even when that default is empty, and
                    // write receives it either way.
                    if (!AJson.GetValue(mapName, value)) {
                        value = map.DefaultValue();
                    }
                    prepared = value.toString();
                    field.write(*this, value);
                }
                }
            });
        });
    } catch (const plat::Exception& e) {
        // A failure in a nested FromJson arrives here already wrapped; mapName is then this
        // level's object field, since the nested call has its own locals.
        throw plat::Exception(QStringLiteral("转换为JSON对象失败[MapName[%1], V[%2], E[%3]]")
                                  .arg(mapName, prepared, e.message()));
    }
}

// The thread id is unused; the string is parsed into a fresh JSON object that is freed on return.
void TObj::FromJsonString(const QString& AJsonString, uint32_t) {
    const std::unique_ptr<TJSON> json = JSONCreate(false);
    json->LoadFromString(AJsonString);
    FromJson(*json);
}

bool ClassNameInChain(const TClassInfo* AClass, const QString& AName) {
    // A null AClass returns false at once; otherwise the walk includes the base names up to
    // TObject.
    for (const TClassInfo* c = AClass; c; c = c->parent()) {
        if (sameAsciiName(c->name(), AName)) {
            return true;
        }
    }
    return false;
}

bool ClassNameInChain(const TPersistent& AObject, const QString& AName) {
    return ClassNameInChain(&AObject.ClassType(), AName);
}

namespace objdetail {

void filterFailed(const plat::Exception& e) {
    throw plat::Exception(QStringLiteral("列表过滤失败[%1]").arg(e.message()));
}

void indexBelow(int index) {
    throw plat::Exception(QStringLiteral("Index[%1]小于下标").arg(index));
}

void indexAbove(int index, int last) {
    throw plat::Exception(QStringLiteral("Index[%1]大于上标[%2]").arg(index).arg(last));
}

void argumentOutOfRange() {
    throw plat::Exception(QStringLiteral("Argument out of range"));
}

// A null source is named "nil".
void assignError(const TPersistent* source, const TPersistent& dest) {
    throw plat::Exception(
        QStringLiteral("Cannot assign a %1 to a %2")
            .arg(source ? source->ClassName() : QStringLiteral("nil"), dest.ClassName()));
}

void toJsonFailed(const plat::Exception& e) {
    // Only this helper throws the framework's EFWObjException; the others throw plain
    // plat::Exception.
    throw EFWObjException(QStringLiteral("ToJson失败[%1]").arg(e.message()));
}

void dataSetFailed(const plat::Exception& e) {
    throw plat::Exception(QStringLiteral("从数据集创建对象列表失败[%1]").arg(e.message()));
}

std::vector<ColumnField> columnFields(const TClassInfo& AClass, const plat::DataSet& ADataSet) {
    std::vector<ColumnField> columns;
    forEachField(AClass, [&](const TRttiField& field) {
        // Objects and the other kinds are not filled from columns.
        if (field.kind == TFieldKind::Object || field.kind == TFieldKind::Other) {
            return;
        }
        for (const auto& attribute : field.attributes) {
            // Only named database attributes count; a field gets one entry per name found, and a
            // name that the data set lacks is skipped, so readRow leaves that field as it is.
            const auto* map = dynamic_cast<const TMapDbAttribut*>(attribute.get());
            if (!map || map->MapName().isEmpty()) {
                continue;
            }
            const int column = ADataSet.findField(map->MapName());
            if (column >= 0) {
                // The pointer refers into the class info's field list, which lives in a
                // function-local static, so it outlives the returned vector.
                columns.push_back({&field, column});
            }
        }
    });
    return columns;
}

void readRow(TObj& AObject, const std::vector<ColumnField>& AColumns, plat::DataSet& ADataSet) {
    for (const ColumnField& column : AColumns) {
        const TRttiField& field = *column.field;
        // Each cell is read by the position columnFields found, so no name lookup happens per row.
        const plat::Field cell = ADataSet.field(column.column);
        switch (field.kind) {
        case TFieldKind::Integer:
            field.write(AObject, TValue::fromInteger(cell.asInteger()));
            break;
        case TFieldKind::Int64:
            field.write(AObject, TValue::fromInt64(cell.asLargeInt()));
            break;
        case TFieldKind::Float:
            field.write(AObject, TValue::fromDouble(cell.asFloat()));
            break;
        case TFieldKind::Char:
        case TFieldKind::String:
            field.write(AObject, TValue::fromString(cell.asString()));
            break;
        case TFieldKind::Boolean:
        case TFieldKind::Enumeration: {
            // With a maxOrdinal of 3, a cell holding 4 throws before the field is set, while the
            // columns already written for this row keep their values.
            const int32_t ordinal = cell.asInteger();
            if (ordinal > field.maxOrdinal) {
                enumOutOfRange(field, ordinal);
            }
            field.setOrdinal(AObject, ordinal);
            break;
        }
        case TFieldKind::Object:
        case TFieldKind::Other:
            break;
        }
    }
}

} // namespace objdetail
