#include "tz4selectarchitem_logic.h"

#include "tz4selectarchitem_sql.h"

#include "framework/app.h"
#include "framework/dbo.h"
#include "platform/threadid.h"

#include <QSet>
#include <QStringView>

#include <algorithm>
#include <vector>

namespace {

// Runs one catalogue query on the main thread's database object and turns
// its rows into a new owning list; the data set goes when this returns,
// also when the mapping fails.
template <class T, class TList = TObjList<T>>
std::unique_ptr<TList> OpenCatalogueList(const char* ASql) {
    TDbo_PG* dbo = AppMgr()->GMM()->GetInstance<TDbo_PG>(plat::mainThreadId(), QString());
    const std::unique_ptr<plat::DataSet> dataSet = dbo->RawSqlOpen(QString::fromLatin1(ASql));
    return DataSetToObjList<T, TList>(true, *dataSet);
}

// Upper-casing of the phonetic search: the letters a to z alone.
char16_t UpperLatin(char16_t AChar) {
    return AChar >= u'a' && AChar <= u'z' ? char16_t(AChar - (u'a' - u'A')) : AChar;
}

char16_t SameChar(char16_t AChar) {
    return AChar;
}

// Whether ANeedle (not empty) occurs in AText with each character of AText
// mapped by AMap. A list without search keys runs this up to three times
// per item on every key release, on texts of a few characters: a plain
// inline walk costs no allocation and much less than a general string
// search sets up.
template <typename TCharMap>
bool Occurs(QStringView AText, QStringView ANeedle, TCharMap AMap) {
    const qsizetype last = AText.size() - ANeedle.size();
    const char16_t first = ANeedle[0].unicode();
    for (qsizetype start = 0; start <= last; ++start) {
        if (AMap(AText[start].unicode()) != first) {
            continue;
        }
        qsizetype i = 1;
        while (i < ANeedle.size() && AMap(AText[start + i].unicode()) == ANeedle[i].unicode()) {
            ++i;
        }
        if (i == ANeedle.size()) {
            return true;
        }
    }
    return false;
}

} // namespace

// What the filter looks at in each item of a list, in the list's order:
// the class ids and the three texts, the phonetic key already upper-cased,
// all texts in one buffer. Each kind is kept in an array of its own, so a
// filter call reads only what it needs, in order, instead of chasing each
// item object and each of its texts.
class TArchItemSearchKeys {
public:
    // Whether the keys were made from AList's whole list (no filter in
    // force) as it is now, as far as its count shows; a list changed
    // otherwise is found out during the next walk.
    bool Fits(const TObjList<TTz4ArchItem>& AList) const {
        return !FStale && static_cast<qsizetype>(FItems.size()) == AList.Count();
    }

    // Takes the keys of AList's whole list (no filter in force).
    void Make(const TObjList<TTz4ArchItem>& AList) {
        const auto count = static_cast<size_t>(AList.Count());
        FItems.clear();
        FBigClassIds.clear();
        FSmallClassIds.clear();
        FTextStarts.clear();
        FTexts.clear();
        FPinYins.clear();
        FItems.reserve(count);
        FBigClassIds.reserve(count);
        FSmallClassIds.reserve(count);
        FTextStarts.reserve(count);
        for (int i = 0; i < AList.Count(); ++i) {
            const TTz4ArchItem* item = AList.Items(i);
            FItems.push_back(item);
            FBigClassIds.push_back(item->BigClassId());
            FSmallClassIds.push_back(item->SmallClassId());
            TTextStarts starts;
            starts.Code = FTexts.size();
            FTexts.append(item->ItemCode());
            starts.Name = FTexts.size();
            FTexts.append(item->ItemName());
            starts.PinYin = FPinYins.size();
            for (const QChar c : item->PinYin()) {
                FPinYins.append(QChar(UpperLatin(c.unicode())));
            }
            FTextStarts.push_back(starts);
        }
        FTexts.squeeze();
        FPinYins.squeeze();
        FStale = false;
    }

    size_t Count() const { return FItems.size(); }

    // Whether the key at AIndex was made from AItem. When not, the list has
    // changed since, and the keys are made again at the next call.
    bool Holds(size_t AIndex, const TTz4ArchItem* AItem) {
        if (AIndex < FItems.size() && FItems[AIndex] == AItem) {
            return true;
        }
        FStale = true;
        return false;
    }

    int64_t BigClassId(size_t AIndex) const { return FBigClassIds[AIndex]; }
    int64_t SmallClassId(size_t AIndex) const { return FSmallClassIds[AIndex]; }

    // Marks in AHits (one flag per key) the keys whose code or name holds
    // AText or whose phonetic key holds AUpperText (AText with a-z
    // upper-cased). Each text block is searched at once for the first
    // character, which finds the few places worth a closer look far faster
    // than a search of each item's texts in turn.
    void MarkTextHits(QStringView AText, QStringView AUpperText, std::vector<char>& AHits) const {
        MarkHits(FTexts, &TTextStarts::Code, AText, AHits);
        MarkHits(FPinYins, &TTextStarts::PinYin, AUpperText, AHits);
    }

private:
    // Where a key's texts start: its code and name in FTexts (the name
    // ends where the next key's code starts), its phonetic key in FPinYins
    // (ending where the next key's starts).
    struct TTextStarts {
        qsizetype Code;
        qsizetype Name;
        qsizetype PinYin;
    };
    using TStart = qsizetype TTextStarts::*;

    // Marks the keys that hold ANeedle in ABlock (FTexts or FPinYins, whose
    // key texts begin at AStart).
    void MarkHits(const QString& ABlock, TStart AStart, QStringView ANeedle,
                  std::vector<char>& AHits) const {
        const QStringView all(ABlock);
        size_t key = 0;
        for (qsizetype at = all.indexOf(ANeedle.front()); at >= 0;
             at = all.indexOf(ANeedle.front(), at + 1)) {
            key = KeyHolding(AStart, key, at);
            if (Within(ABlock, AStart, key, at, ANeedle.size()) &&
                std::equal(ANeedle.begin() + 1, ANeedle.end(), all.begin() + at + 1)) {
                AHits[key] = 1;
            }
        }
    }

    // The key whose texts hold the place APlace, searched from AFrom on
    // (whose texts start at or before it) in growing steps, as the places
    // come in order and often close together.
    size_t KeyHolding(TStart AStart, size_t AFrom, qsizetype APlace) const {
        size_t low = AFrom;
        size_t high = FTextStarts.size();
        for (size_t step = 1; low + step < FTextStarts.size(); step *= 2) {
            if (FTextStarts[low + step].*AStart > APlace) {
                high = low + step;
                break;
            }
            low += step;
        }
        const auto after =
            std::upper_bound(FTextStarts.begin() + static_cast<ptrdiff_t>(low),
                             FTextStarts.begin() + static_cast<ptrdiff_t>(high), APlace,
                             [AStart](qsizetype APlace, const TTextStarts& AStarts) {
                                 return APlace < AStarts.*AStart;
                             });
        return static_cast<size_t>(after - FTextStarts.begin()) - 1;
    }

    // Whether ALength characters from APlace lie within one text of the
    // key: in FTexts its code or its name, in FPinYins its phonetic key.
    bool Within(const QString& ABlock, TStart AStart, size_t AKey, qsizetype APlace,
                qsizetype ALength) const {
        const qsizetype end = APlace + ALength;
        const qsizetype keyEnd =
            AKey + 1 < FTextStarts.size() ? FTextStarts[AKey + 1].*AStart : ABlock.size();
        if (AStart == &TTextStarts::Code) {
            const qsizetype name = FTextStarts[AKey].Name;
            return end <= name || (APlace >= name && end <= keyEnd);
        }
        return end <= keyEnd;
    }

    std::vector<const TTz4ArchItem*> FItems;
    std::vector<int64_t> FBigClassIds;
    std::vector<int64_t> FSmallClassIds;
    std::vector<TTextStarts> FTextStarts;
    QString FTexts;   // the code and the name of each key in turn
    QString FPinYins; // the upper-cased phonetic key of each key in turn
    bool FStale = false;
};

TTz4ArchItemList::TTz4ArchItemList(bool AOwnsObjects)
    : TObjList<TTz4ArchItem>(AOwnsObjects)
    , FSearchKeys(std::make_unique<TArchItemSearchKeys>()) {}

TTz4ArchItemList::~TTz4ArchItemList() = default;

namespace {

// The conditions of one filter call: the class id, the search text and the
// chosen items. Each item is tested either from its search keys or, in a
// list without them, from its own fields.
class TArchItemFilter {
public:
    TArchItemFilter(int AType, const TObjList<TTz4ArchItem>& ASelectList, int64_t AClassId,
                    const QString& AFieltStr)
        : FType(AType)
        , FClassId(AClassId)
        , FFieltStr(AFieltStr) {
        // Chosen items are looked up by address: one pass over the chosen
        // list here instead of one per item of the catalogue.
        FChosen.reserve(ASelectList.Count());
        for (int i = 0; i < ASelectList.Count(); ++i) {
            FChosen.insert(ASelectList.Items(i));
        }
        for (const QChar c : AFieltStr) {
            FUpperFieltStr.append(QChar(UpperLatin(c.unicode())));
        }
    }

    bool Passes(const TTz4ArchItem* AItem) const {
        return InClass(AItem) && MatchesText(AItem) && !FChosen.contains(AItem);
    }

    // AItem, whose keys are at AIndex and whose texts hold the search text
    // or not (ATextHit).
    bool Passes(const TTz4ArchItem* AItem, const TArchItemSearchKeys& AKeys, size_t AIndex,
                bool ATextHit) const {
        return InClass(AKeys, AIndex) && (FFieltStr.isEmpty() || ATextHit) &&
               !FChosen.contains(AItem);
    }

    const QString& Text() const { return FFieltStr; }
    const QString& UpperText() const { return FUpperFieltStr; }

private:
    bool InClass(const TTz4ArchItem* AItem) const {
        switch (FType) {
        case 1:
            return AItem->BigClassId() == FClassId;
        case 2:
            return AItem->SmallClassId() == FClassId;
        default:
            return true;
        }
    }
    bool InClass(const TArchItemSearchKeys& AKeys, size_t AIndex) const {
        switch (FType) {
        case 1:
            return AKeys.BigClassId(AIndex) == FClassId;
        case 2:
            return AKeys.SmallClassId(AIndex) == FClassId;
        default:
            return true;
        }
    }
    // Code and name must hold the exact text; the phonetic key is searched
    // with a-z upper-cased on both sides.
    bool MatchesText(const TTz4ArchItem* AItem) const {
        if (FFieltStr.isEmpty()) {
            return true;
        }
        return Occurs(AItem->ItemCode(), FFieltStr, SameChar) ||
               Occurs(AItem->ItemName(), FFieltStr, SameChar) ||
               Occurs(AItem->PinYin(), FUpperFieltStr, UpperLatin);
    }

    const int FType;
    const int64_t FClassId;
    const QString FFieltStr;
    QString FUpperFieltStr;
    QSet<const TTz4ArchItem*> FChosen;
};

// The filter over a list that keeps search keys: the keys are walked
// alongside the list, each checked to belong to the item at its place.
void FilterBySearchKeys(TTz4ArchItemList& AList, const TArchItemFilter& AFilter) {
    TArchItemSearchKeys& keys = AList.SearchKeys();
    AList.ClearFilter();
    if (!keys.Fits(AList)) {
        keys.Make(AList);
    }
    std::vector<char> textHits;
    if (!AFilter.Text().isEmpty()) {
        textHits.resize(keys.Count());
        keys.MarkTextHits(AFilter.Text(), AFilter.UpperText(), textHits);
    }
    size_t index = 0;
    AList.Filter([&](TTz4ArchItem* AItem) {
        const size_t at = index++;
        return keys.Holds(at, AItem)
                   ? AFilter.Passes(AItem, keys, at, !textHits.empty() && textHits[at])
                   : AFilter.Passes(AItem);
    });
}

} // namespace

std::unique_ptr<TObjList<TTz4ArchItemClass>> Logic_Tz4SelectArchItem_GetArchItemClassList() {
    return OpenCatalogueList<TTz4ArchItemClass>(Tz4ArchItemClassListSql);
}

std::unique_ptr<TTz4ArchItemList> Logic_Tz4SelectArchItem_GetArchItemList() {
    return OpenCatalogueList<TTz4ArchItem, TTz4ArchItemList>(Tz4ArchItemListSql);
}

void Logic_Tz4SelectArchItem_FilterArchByClassId(int AType, TObjList<TTz4ArchItem>& AList,
                                                 const TObjList<TTz4ArchItem>& ASelectList,
                                                 int64_t AClassId, const QString& AFieltStr) {
    if (AType < 0 || AType > 2) {
        return;
    }
    const TArchItemFilter filter(AType, ASelectList, AClassId, AFieltStr);
    if (auto* catalogue = dynamic_cast<TTz4ArchItemList*>(&AList)) {
        FilterBySearchKeys(*catalogue, filter);
        return;
    }
    AList.Filter([&](TTz4ArchItem* AItem) { return filter.Passes(AItem); });
}
