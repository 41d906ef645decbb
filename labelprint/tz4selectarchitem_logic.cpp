#include "tz4selectarchitem_logic.h"

#include "tz4selectarchitem_sql.h"

#include "framework/app.h"
#include "framework/dbo.h"
#include "platform/threadid.h"

#include <QSet>
#include <QStringView>

#include <vector>

namespace {

// Runs one catalogue query on the main thread's database object and turns
// its rows into a new owning list; the data set goes when this returns,
// also when the mapping fails.
template <class T>
std::unique_ptr<TObjList<T>> OpenCatalogueList(const char* ASql) {
    TDbo_PG* dbo = AppMgr()->GMM()->GetInstance<TDbo_PG>(plat::mainThreadId(), QString());
    const std::unique_ptr<plat::DataSet> dataSet = dbo->RawSqlOpen(QString::fromLatin1(ASql));
    return DataSetToObjList<T>(true, *dataSet);
}

// Upper-casing of the phonetic search: the letters a to z alone.
char16_t UpperLatin(char16_t AChar) {
    return AChar >= u'a' && AChar <= u'z' ? char16_t(AChar - (u'a' - u'A')) : AChar;
}

char16_t SameChar(char16_t AChar) {
    return AChar;
}

// Whether ANeedle (not empty) occurs in AText with each character of AText
// mapped by AMap. The filter runs this up to three times per catalogue item
// on every key release, on texts of a few characters: a plain inline walk
// costs no allocation and much less than a general string search sets up.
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

// The conditions of one filter call: the class id, the search text and the
// chosen items, with a predicate per kind of class choice.
class TArchItemFilter {
public:
    TArchItemFilter(const TObjList<TTz4ArchItem>& ASelectList, int64_t AClassId,
                    const QString& AFieltStr)
        : FClassId(AClassId)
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

    bool AnyClass(const TTz4ArchItem* AItem) const { return Passes(AItem); }
    bool InBigClass(const TTz4ArchItem* AItem) const {
        return AItem->BigClassId() == FClassId && Passes(AItem);
    }
    bool InSmallClass(const TTz4ArchItem* AItem) const {
        return AItem->SmallClassId() == FClassId && Passes(AItem);
    }

private:
    bool Passes(const TTz4ArchItem* AItem) const {
        return MatchesText(AItem) && !FChosen.contains(AItem);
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

    const int64_t FClassId;
    const QString FFieltStr;
    QString FUpperFieltStr;
    QSet<const TTz4ArchItem*> FChosen;
};

// Asks memory early for the items some places ahead of the filter's walk:
// first their objects, then, once those have arrived, their three texts. A
// large catalogue is far bigger than the caches, and without this the text
// tests wait for each object and each text in turn. It follows the walk
// over a copy of the list's order; should the walk leave that order, it
// only stops asking ahead.
class TItemLookAhead {
public:
    // Drops AList's filtered view, which the next filter replaces anyway.
    explicit TItemLookAhead(TObjList<TTz4ArchItem>& AList) {
        AList.ClearFilter();
        FItems.reserve(AList.Count());
        for (int i = 0; i < AList.Count(); ++i) {
            FItems.push_back(AList.Items(i));
        }
    }

    void Visiting(const TTz4ArchItem* AItem) {
        if (FNext >= FItems.size() || FItems[FNext] != AItem) {
            return;
        }
        if (FNext + ObjectsAhead < FItems.size()) {
            const TTz4ArchItem* item = FItems[FNext + ObjectsAhead];
            for (const void* field : {static_cast<const void*>(&item->FItemCode),
                                      static_cast<const void*>(&item->FItemName),
                                      static_cast<const void*>(&item->FPinYin),
                                      static_cast<const void*>(&item->FBigClassId),
                                      static_cast<const void*>(&item->FSmallClassId)}) {
                __builtin_prefetch(field);
            }
        }
        if (FNext + TextsAhead < FItems.size()) {
            const TTz4ArchItem* item = FItems[FNext + TextsAhead];
            for (const QString* text : {&item->FItemCode, &item->FItemName, &item->FPinYin}) {
                __builtin_prefetch(text->constData());
            }
        }
        ++FNext;
    }

private:
    static constexpr size_t TextsAhead = 16;
    static constexpr size_t ObjectsAhead = 2 * TextsAhead;

    std::vector<const TTz4ArchItem*> FItems;
    size_t FNext = 0;
};

} // namespace

std::unique_ptr<TObjList<TTz4ArchItemClass>> Logic_Tz4SelectArchItem_GetArchItemClassList() {
    return OpenCatalogueList<TTz4ArchItemClass>(Tz4ArchItemClassListSql);
}

std::unique_ptr<TObjList<TTz4ArchItem>> Logic_Tz4SelectArchItem_GetArchItemList() {
    return OpenCatalogueList<TTz4ArchItem>(Tz4ArchItemListSql);
}

void Logic_Tz4SelectArchItem_FilterArchByClassId(int AType, TObjList<TTz4ArchItem>& AList,
                                                 const TObjList<TTz4ArchItem>& ASelectList,
                                                 int64_t AClassId, const QString& AFieltStr) {
    bool (TArchItemFilter::*predicate)(const TTz4ArchItem*) const;
    switch (AType) {
    case 0:
        predicate = &TArchItemFilter::AnyClass;
        break;
    case 1:
        predicate = &TArchItemFilter::InBigClass;
        break;
    case 2:
        predicate = &TArchItemFilter::InSmallClass;
        break;
    default:
        return;
    }
    const TArchItemFilter filter(ASelectList, AClassId, AFieltStr);
    if (AFieltStr.isEmpty()) {
        AList.Filter([&](TTz4ArchItem* AItem) { return (filter.*predicate)(AItem); });
        return;
    }
    TItemLookAhead lookAhead(AList);
    AList.Filter([&](TTz4ArchItem* AItem) {
        lookAhead.Visiting(AItem);
        return (filter.*predicate)(AItem);
    });
}
