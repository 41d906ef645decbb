#pragma once

#include "framework/obj.h"

#include <QString>

#include <cstdint>
#include <memory>

// The program's read-only view of the point-of-sale catalogue: item classes
// and sellable items, loaded by the two catalogue queries, and the in-memory
// item filter of the selection dialog.

// One item class; a big (top-level) class has the parent id 0.
class TTz4ArchItemClass : public TObj {
public:
    int64_t FId = 0;
    int64_t FPId = 0;
    QString FCode;
    QString FName;

    int64_t Id() const { return FId; }
    int64_t PId() const { return FPId; }
    const QString& Code() const { return FCode; }
    const QString& Name() const { return FName; }

    FW_OBJECT(TTz4ArchItemClass, TObj, FW_FIELD(FId, TMapDbAttribut(QStringLiteral("id"))),
              FW_FIELD(FPId, TMapDbAttribut(QStringLiteral("pid"))),
              FW_FIELD(FCode, TMapDbAttribut(QStringLiteral("code"))),
              FW_FIELD(FName, TMapDbAttribut(QStringLiteral("name"))))
};

// One sellable item (with its size, price plan and barcode): the catalogue
// can hold several objects with one RealItemId.
class TTz4ArchItem : public TObj {
public:
    int64_t FRealItemId = 0;
    QString FItemCode;
    QString FItemName;
    QString FItemEngName;
    QString FItemOthName;
    int64_t FItemSizeId = 0;
    QString FSizeName;
    QString FUnitName;
    int64_t FBigClassId = 0;
    int64_t FSmallClassId = 0;
    plat::Currency FPrice;
    plat::Currency FSalePrice;
    QString FPinYin;
    QString FBarcode;

    int64_t RealItemId() const { return FRealItemId; }
    const QString& ItemCode() const { return FItemCode; }
    const QString& ItemName() const { return FItemName; }
    const QString& ItemEngName() const { return FItemEngName; }
    const QString& ItemOthName() const { return FItemOthName; }
    // The size the object is sold in, -1 without one: with the barcode and
    // the prices it tells the objects of one item apart in the list file.
    int64_t ItemSizeId() const { return FItemSizeId; }
    const QString& SizeName() const { return FSizeName; }
    const QString& ItemUnit() const { return FUnitName; }
    int64_t BigClassId() const { return FBigClassId; }
    int64_t SmallClassId() const { return FSmallClassId; }
    plat::Currency Price() const { return FPrice; }
    plat::Currency SalePrice() const { return FSalePrice; }
    const QString& PinYin() const { return FPinYin; }
    const QString& Barcode() const { return FBarcode; }

    FW_OBJECT(TTz4ArchItem, TObj,
              FW_FIELD(FRealItemId, TMapDbAttribut(QStringLiteral("realItemId"))),
              FW_FIELD(FItemCode, TMapDbAttribut(QStringLiteral("itemCode"))),
              FW_FIELD(FItemName, TMapDbAttribut(QStringLiteral("itemName"))),
              FW_FIELD(FItemEngName, TMapDbAttribut(QStringLiteral("englishName"))),
              FW_FIELD(FItemOthName, TMapDbAttribut(QStringLiteral("otherName"))),
              FW_FIELD(FItemSizeId, TMapDbAttribut(QStringLiteral("itemSizeId"))),
              FW_FIELD(FSizeName, TMapDbAttribut(QStringLiteral("sizeName"))),
              FW_FIELD(FUnitName, TMapDbAttribut(QStringLiteral("unitName"))),
              FW_FIELD(FBigClassId, TMapDbAttribut(QStringLiteral("bigClassId"))),
              FW_FIELD(FSmallClassId, TMapDbAttribut(QStringLiteral("smallClassId"))),
              FW_FIELD(FPrice, TMapDbAttribut(QStringLiteral("price"))),
              FW_FIELD(FSalePrice, TMapDbAttribut(QStringLiteral("salePrice"))),
              FW_FIELD(FPinYin, TMapDbAttribut(QStringLiteral("pinyin"))),
              FW_FIELD(FBarcode, TMapDbAttribut(QStringLiteral("barcode"))))
};

class TArchItemSearchKeys;

// A list of sellable items that keeps, beside its items, what the item
// filter searches in them: code, name, the phonetic key with a-z
// upper-cased and the class ids, in one compact block. The block is made
// at the first filter call and made again only when the list no longer
// holds the same items in the same order, so the filter neither walks the
// item objects nor upper-cases a text on each call. The items are
// read-only: a change to an item's fields is not seen by the filter.
class TTz4ArchItemList : public TObjList<TTz4ArchItem> {
public:
    explicit TTz4ArchItemList(bool AOwnsObjects);
    ~TTz4ArchItemList() override;

    TArchItemSearchKeys& SearchKeys() { return *FSearchKeys; }

private:
    std::unique_ptr<TArchItemSearchKeys> FSearchKeys;
};

// Every item class, in the class query's order (a new owning list).
std::unique_ptr<TObjList<TTz4ArchItemClass>> Logic_Tz4SelectArchItem_GetArchItemClassList();
// Every sellable item, in the order the server returns them (a new owning list).
std::unique_ptr<TTz4ArchItemList> Logic_Tz4SelectArchItem_GetArchItemList();
// Sets a filtered view on AList: AType 0 every class, 1 the big class
// AClassId, 2 the small class AClassId (any other type leaves AList as it is);
// the items of ASelectList are always left out; a non-empty AFieltStr must
// occur in the code or the name, or (letters a-z ignoring case) in the pinyin.
// On a TTz4ArchItemList the filter works on its search keys.
void Logic_Tz4SelectArchItem_FilterArchByClassId(int AType, TObjList<TTz4ArchItem>& AList,
                                                 const TObjList<TTz4ArchItem>& ASelectList,
                                                 int64_t AClassId, const QString& AFieltStr);
