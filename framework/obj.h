#pragma once

#include "json.h"
#include "rtti.h"
#include "value.h"

#include "platform/dataset.h"
#include "platform/exception.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The external name of a field.
class TMapAttribute : public TCustomAttribute {
public:
    explicit TMapAttribute(const QString& AMapName)
        : FMapName(AMapName) {}
    const QString& MapName() const noexcept { return FMapName; }

protected:
    QString FMapName;
};

// The data set column that the row mapping reads into the field. The two
// flags are kept for the class's users; the framework does not read them.
class TMapDbAttribut : public TMapAttribute {
public:
    explicit TMapDbAttribut(const QString& AMapName)
        : TMapAttribute(AMapName) {}
    TMapDbAttribut(const QString& AMapName, bool APrimarykey, bool AIncrement)
        : TMapAttribute(AMapName)
        , FIncrement(AIncrement)
        , FPrimarykey(APrimarykey) {}
    bool Primarykey() const noexcept { return FPrimarykey; }
    bool Increment() const noexcept { return FIncrement; }

private:
    bool FIncrement = false;

protected:
    bool FPrimarykey = false;
};

// The JSON member that ToJson writes and FromJson reads, and the value that
// FromJson takes when the member is missing.
class TMapJSONAttribut : public TMapAttribute {
public:
    explicit TMapJSONAttribut(const QString& AMapName)
        : TMapAttribute(AMapName) {}
    TMapJSONAttribut(const QString& AMapName, const QString& ADefaultValue)
        : TMapAttribute(AMapName)
        , FDefaultValue(TValue::fromString(ADefaultValue)) {}
    TMapJSONAttribut(const QString& AMapName, int32_t ADefaultValue)
        : TMapAttribute(AMapName)
        , FDefaultValue(TValue::fromInteger(ADefaultValue)) {}
    TMapJSONAttribut(const QString& AMapName, int64_t ADefaultValue)
        : TMapAttribute(AMapName)
        , FDefaultValue(TValue::fromInt64(ADefaultValue)) {}
    TMapJSONAttribut(const QString& AMapName, long double ADefaultValue)
        : TMapAttribute(AMapName)
        , FDefaultValue(TValue::fromExtended(ADefaultValue)) {}
    TMapJSONAttribut(const QString& AMapName, plat::Currency ADefaultValue)
        : TMapAttribute(AMapName)
        , FDefaultValue(TValue::fromCurrency(ADefaultValue)) {}
    TMapJSONAttribut(const QString& AMapName, bool ADefaultValue)
        : TMapAttribute(AMapName)
        , FDefaultValue(TValue::fromBoolean(ADefaultValue)) {}
    // A date-time default is kept as a plain double holding the day count.
    TMapJSONAttribut(const QString& AMapName, TDateTime ADefaultValue)
        : TMapAttribute(AMapName)
        , FDefaultValue(TValue::fromDouble(ADefaultValue.value)) {}
    // A string literal would otherwise become a Boolean default.
    template <typename T>
    requires std::is_pointer_v<T> TMapJSONAttribut(const QString& AMapName, T ADefaultValue)
    = delete;

    const TValue& DefaultValue() const noexcept { return FDefaultValue; }

protected:
    TValue FDefaultValue;
};

// The framework's exception for the object lists' JSON output.
class EFWObjException : public plat::Exception {
public:
    using plat::Exception::Exception;
};

// The persistent base class: Assign on the receiving object hands the work
// to the source's AssignTo.
class TPersistent {
public:
    virtual ~TPersistent() = default;

    static const TClassInfo& ClassInfo();
    virtual const TClassInfo& ClassType() const { return ClassInfo(); }
    QString ClassName() const;

    virtual void AssignTo(TPersistent& Dest) const;
    virtual void Assign(const TPersistent* Source);
};

// Registers a data class: its name, its parent and its fields in
// declaration order, each as FW_FIELD(name, attributes...). Placed in the
// class body (what follows it is public); it gives the class its type
// information, the override of ClassType and Create(), the virtual
// constructor that makes a cleared object. Enumerations used as fields are
// named with FW_ENUM. For example:
//
//     class TItem : public TObj {
//     public:
//         int64_t FId = 0;
//         QString FName;
//         FW_OBJECT(TItem, TObj,
//                   FW_FIELD(FId, TMapDbAttribut(QStringLiteral("id"))),
//                   FW_FIELD(FName, TMapDbAttribut(QStringLiteral("name")),
//                            TMapJSONAttribut(QStringLiteral("name"))))
//     };
#define FW_OBJECT(Class, Parent, ...)                                                              \
public:                                                                                            \
    static const TClassInfo& ClassInfo() {                                                         \
        using Self [[maybe_unused]] = Class;                                                       \
        static const TClassInfo info(QStringLiteral(#Class), &Parent::ClassInfo(),                 \
                                     &TClassInfo::make<Class>, TRttiField::list(__VA_ARGS__));     \
        return info;                                                                               \
    }                                                                                              \
    const TClassInfo& ClassType() const override {                                                 \
        return ClassInfo();                                                                        \
    }                                                                                              \
    static std::unique_ptr<Class> Create() {                                                       \
        return TObj::CreateAs<Class>();                                                            \
    }

#define FW_FIELD(Name, ...)                                                                        \
    TRttiField::of<&Self::Name>(QStringLiteral(#Name) __VA_OPT__(, ) __VA_ARGS__)

// Base class of every data object. It has no fields of its own: clearing,
// copying and JSON work on the fields that the object's class registers
// (its own first, then its parent's, up to here).
//
// Object fields are not freed by the object when they are plain pointers;
// a std::unique_ptr field owns its data object.
class TObj : public TPersistent {
public:
    static const TClassInfo& ClassInfo();
    const TClassInfo& ClassType() const override { return ClassInfo(); }
    static std::unique_ptr<TObj> Create() { return CreateAs<TObj>(); }

    void AssignTo(TPersistent& Dest) const override;
    // Numbers to 0, characters to null, texts to empty, nested data objects
    // cleared; every other field keeps its value.
    virtual void Clear();
    // A new JSON object with one member per JSON-mapped field.
    virtual std::unique_ptr<TJSON> ToJson(uint32_t AThreadId) const;
    virtual QString ToJsonString(uint32_t AThreadId) const;
    // Fills the JSON-mapped fields from the members of AJson.
    virtual void FromJson(const TJSON& AJson);
    virtual void FromJsonString(const QString& AJsonString, uint32_t AThreadId);

protected:
    template <typename T>
    static std::unique_ptr<T> CreateAs() {
        return std::unique_ptr<T>(static_cast<T*>(T::ClassInfo().create().release()));
    }
};

// Whether the class, or one of its ancestors, has the name (ASCII letters
// compared without regard to case).
bool ClassNameInChain(const TClassInfo* AClass, const QString& AName);
bool ClassNameInChain(const TPersistent& AObject, const QString& AName);

template <class T>
using TFilterFunc = std::function<bool(T*)>;
// Negative puts Left first, 0 means equal, positive puts Right first.
template <class T>
using TComparison = std::function<int(T*, T*)>;

// A list of data objects that owns them when made owning, with a filtered
// view: while a filter is in force, Count, Items, IndexOf, Sort, Exchange,
// AssignTo, ToJson and FilterBy work on the view (a snapshot taken by
// Filter), while Add, Insert, Remove, Delete, Clear and FromJson work on the
// whole list.
//
// Ownership is fixed at construction: an owning list frees its items in
// Clear, Delete and its destructor; Remove and ClearWithoutOwnObjects hand
// items back unfreed. Items are plain pointers for that reason.
template <class T>
class TObjList : public TObj {
public:
    explicit TObjList(bool AOwnsObjects)
        : FOwnsObjects(AOwnsObjects) {}
    ~TObjList() override {
        DoClearFilter();
        TObjList::Clear();
    }
    TObjList(const TObjList&) = delete;
    TObjList& operator=(const TObjList&) = delete;

    static const TClassInfo& ClassInfo();
    const TClassInfo& ClassType() const override { return ClassInfo(); }

    int Count() const { return static_cast<int>(GetActiveList().size()); }
    T* Items(int Index) const { return GetItem(Index); }
    T* GetItem(int Index) const {
        CheckIndex(Index);
        return GetActiveList()[Index];
    }
    // The object at Index takes Value's fields; Value stays the caller's.
    void SetItem(int Index, const T* Value);
    // The position of the very object in the active list, or -1.
    int IndexOf(const T* AItem) const { return static_cast<int>(GetActiveList().indexOf(AItem)); }

    // Appends to the whole list, which takes the item over when it owns its
    // items; returns its position in the whole list.
    int Add(T* AItem);
    void Insert(int AIndex, T* AItem);
    // Takes the first entry that is the very object out of the whole list
    // without freeing it; returns its former position or -1.
    int Remove(const T* AItem);
    // Removes the entry at Index of the active list (from the view too) and
    // frees it in an owning list, unless the whole list no longer holds it
    // (Remove handed it back to the caller).
    void Delete(int AIndex);
    void Clear() override;
    void ClearWithoutOwnObjects();

    void Filter(const TFilterFunc<T>& AFilterFunc);
    // Sorts the whole list, then shows the first run of matching items.
    void Filter(const TFilterFunc<T>& AFilterFunc, const TComparison<T>& AComparison);
    // A new list, not owning, of the matching items of the active list.
    std::unique_ptr<TObjList<T>> FilterBy(const TFilterFunc<T>& AFilterFunc) const;
    std::unique_ptr<TObjList<T>> FilterBy(const TFilterFunc<T>& AFilterFunc,
                                          const TComparison<T>& AComparison);
    void ClearFilter() { DoClearFilter(); }

    void Sort(const TComparison<T>& AComparison) { SortList(GetActiveList(), AComparison); }
    void Exchange(int AIndex1, int AIndex2);

    // Copies into another list over T, which receives copies of the items
    // when it owns its items and the items themselves when it does not.
    void AssignTo(TPersistent& Dest) const override;
    std::unique_ptr<TJSON> ToJson(uint32_t AThreadId) const override;
    QString ToJsonString(uint32_t AThreadId) const override;
    // Appends one new item per element; in a list that does not own its
    // items, the new items belong to the caller.
    void FromJson(const TJSON& AJson) override;
    void FromJsonString(const QString& AJsonString, uint32_t AThreadId) override;

private:
    void CheckIndex(int Index) const;
    const QList<T*>& GetActiveList() const { return FFiltered ? FFilterList : FList; }
    QList<T*>& GetActiveList() { return FFiltered ? FFilterList : FList; }
    void DoClearFilter() {
        FFilterList.clear();
        FFiltered = false;
    }
    // The entries appended to the view by a walk over the sorted list, with
    // no function all of them, else the first run of those it keeps.
    static void TakeFirstRun(const QList<T*>& ASource, const TFilterFunc<T>& AFilterFunc,
                             QList<T*>& ATarget);
    static void SortList(QList<T*>& AList, const TComparison<T>& AComparison);

    QList<T*> FList;
    QList<T*> FFilterList;
    const bool FOwnsObjects;
    bool FFiltered = false;
};

// Decides per row whether DataSetToObjList takes it.
using TDataSetRowFilter = std::function<bool(plat::DataSet&)>;

namespace objdetail {

// Merges the adjacent runs [ALow, AMiddle) and [AMiddle, AHigh) of AFrom
// into the same positions of ATo. An entry of the second run goes first only
// when ARightFirst says so for the two entries at the heads of the runs, so
// equal entries keep their order.
template <class P, class RightFirst>
void mergeRuns(const std::vector<P>& AFrom, std::size_t ALow, std::size_t AMiddle,
               std::size_t AHigh, std::vector<P>& ATo, RightFirst ARightFirst) {
    std::size_t left = ALow;
    std::size_t right = AMiddle;
    std::size_t out = ALow;
    while (left < AMiddle && right < AHigh) {
        ATo[out++] = ARightFirst(AFrom[left], AFrom[right]) ? AFrom[right++] : AFrom[left++];
    }
    const auto rest = std::copy(AFrom.begin() + left, AFrom.begin() + AMiddle, ATo.begin() + out);
    std::copy(AFrom.begin() + right, AFrom.begin() + AHigh, rest);
}

[[noreturn]] void filterFailed(const plat::Exception& e);
[[noreturn]] void indexBelow(int index);
[[noreturn]] void indexAbove(int index, int last);
[[noreturn]] void argumentOutOfRange();
[[noreturn]] void assignError(const TPersistent* source, const TPersistent& dest);
[[noreturn]] void toJsonFailed(const plat::Exception& e);
[[noreturn]] void dataSetFailed(const plat::Exception& e);

// A mapped field and the column that fills it, in field walk order.
struct ColumnField {
    const TRttiField* field;
    int column;
};
std::vector<ColumnField> columnFields(const TClassInfo& AClass, const plat::DataSet& ADataSet);
void readRow(TObj& AObject, const std::vector<ColumnField>& AColumns, plat::DataSet& ADataSet);

} // namespace objdetail

// A new object of class T made from the current row of the data set by
// the TMapDbAttribut column names of its fields; the caller owns it.
template <class T>
std::unique_ptr<T> DataSetRowToObj(plat::DataSet& ADataSet) {
    static_assert(std::is_base_of_v<TObj, T>, "rows are read into data objects");
    std::unique_ptr<T> object = T::Create();
    objdetail::readRow(*object, objdetail::columnFields(T::ClassInfo(), ADataSet), ADataSet);
    return object;
}

// A new list with one object per row (that ARowFilter takes, when given),
// in row order; the data set is left at its end. In a list that does not
// own its items the objects belong to the caller. TList may be a class
// derived from TObjList<T> that is made like it.
template <class T, class TList = TObjList<T>>
std::unique_ptr<TList> DataSetToObjList(bool AOwnsObjects, plat::DataSet& ADataSet,
                                        const TDataSetRowFilter& ARowFilter = {}) {
    static_assert(std::is_base_of_v<TObjList<T>, TList>, "the rows go into a list of T");
    auto list = std::make_unique<TList>(AOwnsObjects);
    // The objects of a list that does not own them are freed here on failure.
    auto dropMade = [&] {
        if (!AOwnsObjects) {
            for (int i = 0; i < list->Count(); ++i) {
                delete list->Items(i);
            }
            list->ClearWithoutOwnObjects();
        }
    };
    try {
        // The columns are looked up once: they cannot change during the walk.
        const auto columns = objdetail::columnFields(T::ClassInfo(), ADataSet);
        for (ADataSet.first(); !ADataSet.eof(); ADataSet.next()) {
            if (ARowFilter && !ARowFilter(ADataSet)) {
                continue;
            }
            std::unique_ptr<T> object = T::Create();
            objdetail::readRow(*object, columns, ADataSet);
            list->Add(object.release());
        }
    } catch (const plat::Exception& e) {
        dropMade();
        objdetail::dataSetFailed(e);
    } catch (...) {
        dropMade();
        throw;
    }
    return list;
}

template <class T>
const TClassInfo& TObjList<T>::ClassInfo() {
    static const TClassInfo info(
        QStringLiteral("TObjList<%1>").arg(T::ClassInfo().name()), &TObj::ClassInfo(),
        []() -> std::unique_ptr<TObj> { return std::make_unique<TObjList<T>>(true); });
    return info;
}

template <class T>
void TObjList<T>::CheckIndex(int Index) const {
    if (Index < 0) {
        objdetail::indexBelow(Index);
    }
    const int last = Count() - 1;
    if (Index > last) {
        objdetail::indexAbove(Index, last);
    }
}

template <class T>
void TObjList<T>::SetItem(int Index, const T* Value) {
    CheckIndex(Index);
    GetActiveList()[Index]->Assign(Value);
}

template <class T>
int TObjList<T>::Add(T* AItem) {
    try {
        FList.append(AItem);
    } catch (...) {
        if (FOwnsObjects) {
            delete AItem;
        }
        throw;
    }
    return static_cast<int>(FList.size()) - 1;
}

template <class T>
void TObjList<T>::Insert(int AIndex, T* AItem) {
    if (AIndex < 0 || AIndex > FList.size()) {
        objdetail::argumentOutOfRange();
    }
    FList.insert(AIndex, AItem);
}

template <class T>
int TObjList<T>::Remove(const T* AItem) {
    const auto index = FList.indexOf(AItem);
    if (index >= 0) {
        FList.removeAt(index);
    }
    return static_cast<int>(index);
}

template <class T>
void TObjList<T>::Delete(int AIndex) {
    CheckIndex(AIndex);
    T* item = GetActiveList()[AIndex];
    // While a filter is in force the index is the view's: the item leaves
    // the view as well, so that the view never shows a freed item.
    if (FFiltered) {
        FFilterList.removeAt(AIndex);
    }
    if (FList.removeOne(item) && FOwnsObjects) {
        delete item;
    }
}

template <class T>
void TObjList<T>::Clear() {
    DoClearFilter();
    if (FOwnsObjects) {
        for (auto i = FList.size(); i > 0; --i) {
            delete FList[i - 1];
        }
    }
    FList.clear();
}

template <class T>
void TObjList<T>::ClearWithoutOwnObjects() {
    DoClearFilter();
    FList.clear();
}

template <class T>
void TObjList<T>::SortList(QList<T*>& AList, const TComparison<T>& AComparison) {
    // A stable merge sort, bottom up, on a copy: a comparison that fails
    // half-way leaves the list as it was, with every entry once. The
    // library's sorts may step outside the range when the comparison
    // contradicts itself; every step here is bounded by the run lengths, so
    // such a comparison gives some order of the same entries.
    std::vector<T*> from(AList.cbegin(), AList.cend());
    std::vector<T*> to(from.size());
    const std::size_t count = from.size();
    for (std::size_t width = 1; width < count; width *= 2) {
        for (std::size_t low = 0; low < count; low += 2 * width) {
            const std::size_t middle = std::min(low + width, count);
            const std::size_t high = std::min(middle + width, count);
            objdetail::mergeRuns(from, low, middle, high, to, [&](T* ALeft, T* ARight) {
                return AComparison(ALeft, ARight) > 0;
            });
        }
        from.swap(to);
    }
    AList = QList<T*>(from.cbegin(), from.cend());
}

template <class T>
void TObjList<T>::TakeFirstRun(const QList<T*>& ASource, const TFilterFunc<T>& AFilterFunc,
                               QList<T*>& ATarget) {
    bool started = false;
    for (T* item : ASource) {
        if (!AFilterFunc || AFilterFunc(item)) {
            ATarget.append(item);
            started = true;
        } else if (started) {
            return;
        }
    }
}

template <class T>
void TObjList<T>::Filter(const TFilterFunc<T>& AFilterFunc) {
    DoClearFilter();
    try {
        const auto count = FList.size();
        for (qsizetype i = 0; i < count; ++i) {
            if (i >= FList.size()) {
                objdetail::argumentOutOfRange();
            }
            T* item = FList[i];
            if (!AFilterFunc || AFilterFunc(item)) {
                FFilterList.append(item);
            }
        }
    } catch (const plat::Exception& e) {
        DoClearFilter();
        objdetail::filterFailed(e);
    } catch (...) {
        DoClearFilter();
        throw;
    }
    FFiltered = true;
}

template <class T>
void TObjList<T>::Filter(const TFilterFunc<T>& AFilterFunc, const TComparison<T>& AComparison) {
    SortList(FList, AComparison);
    DoClearFilter();
    try {
        TakeFirstRun(FList, AFilterFunc, FFilterList);
    } catch (const plat::Exception& e) {
        DoClearFilter();
        objdetail::filterFailed(e);
    } catch (...) {
        DoClearFilter();
        throw;
    }
    FFiltered = true;
}

template <class T>
std::unique_ptr<TObjList<T>> TObjList<T>::FilterBy(const TFilterFunc<T>& AFilterFunc) const {
    auto result = std::make_unique<TObjList<T>>(false);
    try {
        for (int i = 0; i < Count(); ++i) {
            T* item = GetItem(i);
            if (!AFilterFunc || AFilterFunc(item)) {
                result->Add(item);
            }
        }
    } catch (const plat::Exception& e) {
        objdetail::filterFailed(e);
    }
    return result;
}

template <class T>
std::unique_ptr<TObjList<T>> TObjList<T>::FilterBy(const TFilterFunc<T>& AFilterFunc,
                                                   const TComparison<T>& AComparison) {
    Sort(AComparison);
    auto result = std::make_unique<TObjList<T>>(false);
    try {
        TakeFirstRun(GetActiveList(), AFilterFunc, result->FList);
    } catch (const plat::Exception& e) {
        objdetail::filterFailed(e);
    }
    return result;
}

template <class T>
void TObjList<T>::Exchange(int AIndex1, int AIndex2) {
    CheckIndex(AIndex1);
    CheckIndex(AIndex2);
    GetActiveList().swapItemsAt(AIndex1, AIndex2);
}

template <class T>
void TObjList<T>::AssignTo(TPersistent& Dest) const {
    auto* target = dynamic_cast<TObjList<T>*>(&Dest);
    if (!target) {
        objdetail::assignError(this, Dest);
    }
    if (target == this) {
        return;
    }
    // The new entries are made before the target lets go of its old items,
    // which the source may share. A target that owns its items gets copies
    // of its own, one that does not gets the items themselves; so no item
    // ends up with two owners or none.
    QList<T*> entries;
    if (target->FOwnsObjects) {
        std::vector<std::unique_ptr<TObj>> copies;
        for (T* item : GetActiveList()) {
            std::unique_ptr<TObj> copy = item->ClassType().create();
            copy->Assign(item);
            copies.push_back(std::move(copy));
        }
        for (auto& copy : copies) {
            entries.append(static_cast<T*>(copy.release()));
        }
    } else {
        entries = GetActiveList();
    }
    target->Clear();
    target->FList = std::move(entries);
}

template <class T>
std::unique_ptr<TJSON> TObjList<T>::ToJson(uint32_t AThreadId) const {
    std::unique_ptr<TJSON> json = JSONCreate(true);
    try {
        for (T* item : GetActiveList()) {
            json->Add(item->ToJson(AThreadId));
        }
    } catch (const plat::Exception& e) {
        objdetail::toJsonFailed(e);
    }
    return json;
}

template <class T>
QString TObjList<T>::ToJsonString(uint32_t AThreadId) const {
    return ToJson(AThreadId)->ToString();
}

template <class T>
void TObjList<T>::FromJson(const TJSON& AJson) {
    const int count = AJson.Count();
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<T> item = T::Create();
        item->FromJson(*AJson.ItemByIndex(i));
        Add(item.release());
    }
    DoClearFilter();
}

template <class T>
void TObjList<T>::FromJsonString(const QString& AJsonString, uint32_t) {
    const std::unique_ptr<TJSON> json = JSONCreate(false);
    json->LoadFromString(AJsonString);
    FromJson(*json);
}
