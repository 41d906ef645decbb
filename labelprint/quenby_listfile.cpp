#include "quenby.h"

#include "messagedialog_view.h"

#include "framework/json.h"
#include "platform/exception.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

const QString kItemId = QStringLiteral("itemId");
const QString kPrintCount = QStringLiteral("printCount");
// What tells one catalogue object of an item from its others: the size, the
// barcode (a size can have several), the price plan's price (an item can be
// in several plans) and the size's price (sizes that the catalogue names
// alike). They follow the two members above, which are all that a list needs
// and all that files of earlier versions hold.
const QString kItemSizeId = QStringLiteral("itemSizeId");
const QString kBarcode = QStringLiteral("barcode");
const QString kPrice = QStringLiteral("price");
const QString kSalePrice = QStringLiteral("salePrice");

// One row of the list file and what it recorded of its catalogue object; a
// member that the element lacks tells nothing.
struct TListFileEntry {
    int64_t ItemId = 0;
    int32_t PrintCount = 0;
    std::optional<int64_t> ItemSizeId;
    std::optional<QString> Barcode;
    std::optional<plat::Currency> Price;
    std::optional<plat::Currency> SalePrice;
};

template <typename T>
std::optional<T> OptionalMember(const TJSON& AElement, const QString& AName) {
    T value{};
    return AElement.GetValue(AName, value) ? std::optional<T>(value) : std::nullopt;
}

// The rows of the list file in file order; an element without both
// "itemId" and "printCount" names no row. A file that cannot be read fails
// with a message that names it, and so does one that holds no row although
// it is no empty list (an object, a list of numbers, members misspelt by
// hand): read as an empty list, it would go at the next save.
std::vector<TListFileEntry> ReadListFileEntries(const QString& AFileName) {
    try {
        std::unique_ptr<TJSON> doc = JSONCreate(true);
        doc->LoadFromFile(AFileName);
        // An empty file reads as a document without elements: no rows.
        const bool list = doc->ItemType() == jtArray || doc->ItemType() == jtNull;
        std::vector<TListFileEntry> entries;
        for (int i = 0; list && i < doc->Count(); ++i) {
            const std::unique_ptr<TJSON> element = doc->ItemByIndex(i);
            TListFileEntry entry;
            if (!element->GetValue(kItemId, entry.ItemId) ||
                !element->GetValue(kPrintCount, entry.PrintCount)) {
                continue;
            }
            entry.ItemSizeId = OptionalMember<int64_t>(*element, kItemSizeId);
            entry.Barcode = OptionalMember<QString>(*element, kBarcode);
            entry.Price = OptionalMember<plat::Currency>(*element, kPrice);
            entry.SalePrice = OptionalMember<plat::Currency>(*element, kSalePrice);
            entries.push_back(std::move(entry));
        }
        if (!list || (entries.empty() && doc->Count() > 0)) {
            throw plat::Exception(QStringLiteral("文件中没有打印列表的行: 打印列表应是JSON数组, "
                                                 "每行是含有\"itemId\"和\"printCount\"的对象"));
        }
        return entries;
    } catch (const plat::Exception& e) {
        throw plat::Exception(
            QStringLiteral("读取打印列表文件[%1]失败[%2]").arg(AFileName, e.message()));
    }
}

// How closely a catalogue object agrees with what its row recorded: the size
// weighs most, then the barcode, then the plan's price, then the size's
// price, so that a row whose price has changed since keeps its size and
// barcode.
int Agreement(const TTz4ArchItem& AItem, const TListFileEntry& AEntry) {
    int agreement = 0;
    if (AEntry.ItemSizeId == AItem.ItemSizeId()) {
        agreement += 8;
    }
    if (AEntry.Barcode == AItem.Barcode()) {
        agreement += 4;
    }
    if (AEntry.Price == AItem.Price()) {
        agreement += 2;
    }
    if (AEntry.SalePrice == AItem.SalePrice()) {
        agreement += 1;
    }
    return agreement;
}

// The object of the row's item (given in catalogue order) that agrees best
// with the row, the first of them on a tie: for a row that recorded nothing
// of its object, the item's first object.
TTz4ArchItem* RowObject(const QList<TTz4ArchItem*>& AObjects, const TListFileEntry& AEntry) {
    TTz4ArchItem* best = nullptr;
    int bestAgreement = -1;
    for (TTz4ArchItem* item : AObjects) {
        const int agreement = Agreement(*item, AEntry);
        if (agreement > bestAgreement) {
            best = item;
            bestAgreement = agreement;
        }
    }
    return best;
}

// A save replaces the list file; one that cannot be read (cut off, damaged,
// edited by hand) or holds no rows may still hold the only record of the
// operator's list, so its bytes are first copied beside it under a name that
// no file has yet.
// Returns that name, or nothing when the file reads (or there is none); when
// no copy can be made the save stops here with the file untouched.
QString KeepUnreadableListFile(const QString& AFileName) {
    if (!QFileInfo(AFileName).isFile()) {
        return QString();
    }
    try {
        ReadListFileEntries(AFileName);
        return QString();
    } catch (const plat::Exception&) {
        // Unreadable: kept below.
    }
    QString copyName = AFileName + QStringLiteral(".bak");
    for (int n = 2; QFileInfo::exists(copyName); ++n) {
        // One pass over the pattern: a "%1" in the folder's name stays as it is.
        copyName = QStringLiteral("%1.%2.bak").arg(AFileName, QString::number(n));
    }
    QFile file(AFileName);
    if (!file.copy(copyName)) {
        throw plat::Exception(QStringLiteral("原打印列表文件[%1]无法读取, 也无法另存为[%2]: %3。"
                                             "打印列表未保存, 原文件保持不变。")
                                  .arg(AFileName, copyName, file.errorString()));
    }
    return copyName;
}

} // namespace

void TfrmQuenby::SaveList(const QString& AFileName) {
    // Without a catalogue the list is empty only because the catalogue could
    // not be read: writing it would wipe out the saved list.
    if (!FClassList || !FAllItemList) {
        throw plat::Exception(
            QStringLiteral("商品资料没有读取成功, 打印列表未保存, "
                           "已保存的列表保持不变。请用\"配置\"重新连接后再保存。"));
    }
    std::unique_ptr<TJSON> doc = JSONCreate(true);
    for (int i = 0; i < FData->Count(); ++i) {
        const TQuenbyItem& row = *FData->Items(i);
        const TTz4ArchItem& item = *row.Item();
        std::unique_ptr<TJSON> element = JSONCreate(false);
        element->Add(kItemId, item.RealItemId());
        element->Add(kPrintCount, row.PrintCount());
        element->Add(kItemSizeId, item.ItemSizeId());
        element->Add(kBarcode, item.Barcode());
        element->Add(kPrice, item.Price());
        element->Add(kSalePrice, item.SalePrice());
        doc->Add(std::move(element));
    }
    const QString kept = KeepUnreadableListFile(AFileName);
    doc->SaveToFile(AFileName);
    ShowMessageDialog(
        QStringLiteral("提示"),
        kept.isEmpty()
            ? QStringLiteral("保存成功")
            : QStringLiteral("保存成功。原打印列表文件[%1]无法读取, 其内容已另存为[%2]。")
                  .arg(AFileName, kept),
        64, QString());
}

void TfrmQuenby::LoadList(const QString& AFileName) {
    FData->Clear();
    FSelectList->Clear();
    // Anything but a file of that name (a folder, say) counts as no list.
    if (QFileInfo(AFileName).isFile()) {
        try {
            ReadListFile(AFileName);
        } catch (...) {
            // A file that cannot be read gives no rows at all.
            FData->Clear();
            FSelectList->Clear();
            RefreshList();
            throw;
        }
    }
    RefreshList();
}

void TfrmQuenby::ReadListFile(const QString& AFileName) {
    const std::vector<TListFileEntry> entries = ReadListFileEntries(AFileName);

    // The objects of each item in catalogue order: several objects of the
    // catalogue can share one id (one per size, price plan or barcode).
    QHash<int64_t, QList<TTz4ArchItem*>> byId;
    if (FAllItemList) {
        for (int i = 0; i < FAllItemList->Count(); ++i) {
            TTz4ArchItem* item = FAllItemList->Items(i);
            byId[item->RealItemId()].append(item);
        }
    }
    for (const TListFileEntry& entry : entries) {
        TTz4ArchItem* item = RowObject(byId.value(entry.ItemId), entry);
        if (!item) {
            continue; // no longer sellable
        }
        auto row = TQuenbyItem::Create();
        row->SetItem(item);
        row->SetPrintCount(std::min(entry.PrintCount, kMaxPrintCount));
        FSelectList->Add(item);
        FData->Add(row.release());
    }
}
