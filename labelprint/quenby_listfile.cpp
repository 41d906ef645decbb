#include "quenby.h"

#include "messagedialog_view.h"

#include "framework/json.h"
#include "platform/exception.h"

#include <QFileInfo>
#include <QHash>

#include <algorithm>

namespace {

const QString kItemId = QStringLiteral("itemId");
const QString kPrintCount = QStringLiteral("printCount");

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
        std::unique_ptr<TJSON> element = JSONCreate(false);
        element->Add(kItemId, row.Item()->RealItemId());
        element->Add(kPrintCount, row.PrintCount());
        doc->Add(std::move(element));
    }
    doc->SaveToFile(AFileName);
    ShowMessageDialog(QStringLiteral("提示"), QStringLiteral("保存成功"), 64, QString());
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
    std::unique_ptr<TJSON> doc = JSONCreate(true);
    doc->LoadFromFile(AFileName);

    // The first item of each id in catalogue order: several objects of the
    // catalogue can share one id (one per price plan or barcode).
    QHash<int64_t, TTz4ArchItem*> byId;
    if (FAllItemList) {
        for (int i = 0; i < FAllItemList->Count(); ++i) {
            TTz4ArchItem* item = FAllItemList->Items(i);
            if (!byId.contains(item->RealItemId())) {
                byId.insert(item->RealItemId(), item);
            }
        }
    }
    for (int i = 0; i < doc->Count(); ++i) {
        const std::unique_ptr<TJSON> element = doc->ItemByIndex(i);
        int64_t itemId = 0;
        int32_t printCount = 0;
        // An element without both members names no row.
        if (!element->GetValue(kItemId, itemId) || !element->GetValue(kPrintCount, printCount)) {
            continue;
        }
        TTz4ArchItem* item = byId.value(itemId);
        if (!item) {
            continue; // no longer sellable
        }
        auto row = TQuenbyItem::Create();
        row->SetItem(item);
        row->SetPrintCount(std::min(printCount, kMaxPrintCount));
        FSelectList->Add(item);
        FData->Add(row.release());
    }
}
