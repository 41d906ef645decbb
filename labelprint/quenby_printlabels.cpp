/*
 * Turns the print list's rows into the records of a label data set and hands them to the print
 * library, which prints them or opens the label template for design. The list file's name and the
 * template's name are derived from the program folder. Each row gives as many records as its print
 * count, so a count of 0 gives no label. The template must exist before any record is built.
 */
#include "quenby.h"

#include "labelprint/printintf.h"
#include "platform/exception.h"
#include "platform/programpath.h"

#include <QFileInfo>
#include <QList>

#include <array>

namespace {

const QString kLabelTitle = QStringLiteral("条码打印");

// The text fields hold at most this many bytes in GB18030; the data set
// cuts longer values without splitting a character.
constexpr int kTextSize = 200;

// One field of the label data set: its caption as the template names it, its type, and its size (0
// for currency fields).
struct LabelField {
    const char16_t* name;
    plat::FieldType type;
    int size;
};

// The label data set's fields in the order they are defined. AppendItemRows fills each of them by
// the same caption, so a caption changed here must also change there and in the template.
const std::array<LabelField, 9> kLabelFields{{
    {u"编号", plat::FieldType::String, kTextSize},
    {u"名称", plat::FieldType::String, kTextSize},
    {u"英文名称", plat::FieldType::String, kTextSize},
    {u"其他名称", plat::FieldType::String, kTextSize},
    {u"规格", plat::FieldType::String, kTextSize},
    {u"条码", plat::FieldType::String, kTextSize},
    {u"标准价格", plat::FieldType::Currency, 0},
    {u"销售价格", plat::FieldType::Currency, 0},
    {u"备注", plat::FieldType::String, kTextSize},
}};

} // namespace

// The print list file sits in the program folder under a fixed name.
QString ListFileName() {
    return plat::programDir() + QStringLiteral("/Quenby.json");
}

// The template has the list file's folder and base name with ".fr3", so a list file "Quenby.json"
// gives "Quenby.fr3" beside it.
QString LabelTemplateFileName() {
    const QFileInfo list(ListFileName());
    return list.path() + QLatin1Char('/') + list.completeBaseName() + QStringLiteral(".fr3");
}

plat::DataSet CreateLabelDataSet() {
    plat::DataSet dataSet;
    for (const LabelField& field : kLabelFields) {
        dataSet.addFieldDef(QString::fromUtf16(field.name), field.type, field.size);
    }
    dataSet.createDataSet();
    return dataSet;
}

// Appends one data set record per print copy of the row, so a count of 3 gives three identical
// records and a count of 0 or less gives none. Each record is opened with append and closed with
// post before the next.
void AppendItemRows(plat::DataSet& ADataSet, const TQuenbyItem& AItem) {
    const TTz4ArchItem& item = *AItem.Item();
    const auto setText = [&ADataSet](const char16_t* AName, const QString& AValue) {
        ADataSet.fieldByName(QString::fromUtf16(AName)).setAsString(AValue);
    };
    const auto setPrice = [&ADataSet](const char16_t* AName, plat::Currency AValue) {
        ADataSet.fieldByName(QString::fromUtf16(AName)).setAsCurrency(AValue);
    };
    for (int32_t i = 0; i < AItem.PrintCount(); ++i) {
        ADataSet.append();
        setText(u"编号", item.ItemCode());
        setText(u"名称", item.ItemName());
        setText(u"英文名称", item.ItemEngName());
        setText(u"其他名称", item.ItemOthName());
        setText(u"规格", item.SizeName());
        setText(u"条码", item.Barcode());
        // The label's standard price is the size's standard price and its
        // sale price the price plan's: crosswise to the list's columns.
        setPrice(u"标准价格", item.SalePrice());
        setPrice(u"销售价格", item.Price());
        setText(u"备注", QString());
        ADataSet.post();
    }
}

// AIndex -1 prints every row of AData in list order; any other value prints only that row, which
// must be a valid index.
void PrintLabelRows(const TObjList<TQuenbyItem>& AData, int AIndex, bool ADesign,
                    const QString& APrinterName) {
    // Checked before the data set is built, so a missing template fails with its own name rather
    // than an error from the print library.
    const QString templateFile = LabelTemplateFileName();
    if (!QFileInfo(templateFile).isFile()) {
        throw plat::Exception(QStringLiteral("打印样式文件[%1]不存在").arg(templateFile));
    }
    plat::DataSet labels = CreateLabelDataSet();
    if (AIndex == -1) {
        for (int i = 0; i < AData.Count(); ++i) {
            AppendItemRows(labels, *AData.Items(i));
        }
    } else {
        AppendItemRows(labels, *AData.Items(AIndex));
    }
    // The data set is passed by address and lives only until this function returns, which is after
    // the print or design call ends.
    const QList<TPrintDataSet> dataSets{TPrintDataSet(kLabelTitle, &labels)};
    if (ADesign) {
        PrintLibraryDesign(kLabelTitle, templateFile, APrinterName, 1, dataSets);
    } else {
        PrintLibraryPrint(kLabelTitle, templateFile, APrinterName, 1, dataSets);
    }
}
