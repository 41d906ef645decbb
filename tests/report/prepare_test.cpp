/*
 * Tests prepareReport and sampleValues against label templates built here. The text and barcode
 * helpers give each object a fixed box, Bound wraps a generated label data set under the name
 * "条码打印" in the list that prepareReport takes, and messageOf turns a thrown plat::Exception into
 * its message, or an empty string when preparing succeeds. The tests cover how labels fill the
 * grid and spill onto new pages, what a prepared report keeps after its inputs change, and the
 * exact messages for unresolvable references, bad formats and barcodes that cannot be drawn.
 */
#include "report/prepare.h"
#include "report/reportdataset.h"

#include "platform/exception.h"

#include "reporttesting.h"

#include <gtest/gtest.h>

using namespace report;
using reporttesting::Item;

namespace {

std::unique_ptr<TextObject> text(const QString& name, const QString& expression) {
    auto t = std::make_unique<TextObject>();
    t->name = name;
    t->text = expression;
    t->geometry = QRectF(0, 0, 30, 5);
    return t;
}

// The box sits below the 5 mm high text box, so a template can hold both without overlap.
std::unique_ptr<BarcodeObject> barcode(Symbology symbology, const QString& expression) {
    auto b = std::make_unique<BarcodeObject>();
    b->name = QStringLiteral("条码");
    b->symbology = symbology;
    b->data = expression;
    b->geometry = QRectF(0, 5, 30, 10);
    return b;
}

// A data set "条码打印" with n items named 品1, 品2 ...
struct Bound {
    // Item i gets the name 品i and the price i * 10000, so item 5 shows as ¥5.00 under the format
    // "0.00". The barcode ends in i % 10, so barcodes repeat after ten items.
    explicit Bound(int n) {
        std::vector<Item> items;
        for (int i = 1; i <= n; ++i) {
            items.push_back({QString::number(i), QStringLiteral("品%1").arg(i),
                             QStringLiteral("大"), QStringLiteral("69012345678%1").arg(i % 10),
                             i * 10000});
        }
        data = reporttesting::labelDataSet(items);
        // This name must match the template's dataSet for the master data set to be found.
        reportDataSet.setUserName(QStringLiteral("条码打印"));
        reportDataSet.setDataSet(data.get());
        // The list points at this object's own member, so a Bound must stay where it is for as
        // long as its list is used.
        list.append(&reportDataSet);
    }
    // Declared before reportDataSet, so it is destroyed after the report data set that points at
    // it.
    std::unique_ptr<plat::DataSet> data;
    ReportDataSet reportDataSet;
    QList<ReportDataSet*> list;
};

// An empty result means prepare succeeded, so a test that expects a message fails visibly instead
// of throwing.
QString messageOf(const ReportTemplate& tpl, const QList<ReportDataSet*>& list) {
    try {
        prepareReport(tpl, list);
    } catch (const plat::Exception& e) {
        return e.message();
    }
    return {};
}

} // namespace

TEST(Prepare, FillsTheGridAcrossThenDownThenANewPage) {
    Bound bound(30);
    // A sheet of 3 x 7 that A4 holds within 10 mm margins left, top and
    // bottom and 5 mm right.
    ReportTemplate tpl;
    tpl.page.marginRight = 5;
    // The horizontal step is 63.5 + 2 = 65.5 and the vertical step is 38.1. Three columns take
    // 194.5 mm of the 195 mm between the margins, and seven rows take 266.7 of 277 mm, so a page
    // holds 21 labels and the 30 records leave 9 for page two.
    tpl.labels = LabelGrid{63.5, 38.1, 3, 7, 2, 0};
    tpl.dataSet = QStringLiteral("条码打印");
    tpl.objects.push_back(text(QStringLiteral("名称"), QStringLiteral("[条码打印.\"名称\"]")));
    auto price = text(QStringLiteral("价格"), QStringLiteral("¥[条码打印.\"销售价格\"]"));
    price->format = QStringLiteral("0.00");
    tpl.objects.push_back(std::move(price));
    // A line has no text, so its value is empty.
    tpl.objects.push_back(std::make_unique<LineObject>());

    const PreparedReport prepared = prepareReport(tpl, bound.list);
    ASSERT_EQ(prepared.pageCount(), 2);
    ASSERT_EQ(prepared.page(0).size(), 21u);
    ASSERT_EQ(prepared.page(1).size(), 9u);
    EXPECT_EQ(prepared.labelCount(), 30);
    const PreparedLabel& fifth = prepared.page(0)[4];
    EXPECT_EQ(fifth.cell, 4);
    // Records count from zero, so record 4 is 品5.
    EXPECT_EQ(fifth.record, 4);
    EXPECT_EQ(fifth.values[0], QStringLiteral("品5"));
    EXPECT_EQ(fifth.values[1], QStringLiteral("¥5.00"));
    EXPECT_TRUE(fifth.values[2].isEmpty());
    // Record 21 starts the second page in cell 0.
    EXPECT_EQ(prepared.page(1)[0].values[0], QStringLiteral("品22"));
    EXPECT_EQ(prepared.page(1)[0].cell, 0);
    // Cell 4 is the second label of the second row.
    EXPECT_EQ(tpl.labelRect(4), QRectF(10 + 65.5, 10 + 38.1, 63.5, 38.1));

    // The template may change after prepare; the pages keep what they were made from.
    tpl.objects.clear();
    // The prepared report holds its own copy of the template.
    EXPECT_EQ(prepared.reportTemplate().objects.size(), 3u);
}

// A4 turned to landscape holds 4 of the 6 rows asked for: the labels that
// do not fit go on to the next page rather than off the paper.
TEST(Prepare, LabelsBeyondTheRowsThatFitGoOnToTheNextPage) {
    Bound bound(18);
    ReportTemplate tpl;
    tpl.page.orientation = QPageLayout::Landscape;
    // Landscape A4 within 10 mm margins leaves 277 x 190 mm. Four rows take 4 * 40 + 3 * 2 = 166
    // mm and a fifth would need 208, while three columns take 184 mm, so each page holds 12
    // labels.
    tpl.labels = LabelGrid{60, 40, 3, 6, 2, 2};
    tpl.dataSet = QStringLiteral("条码打印");
    tpl.objects.push_back(text(QStringLiteral("名称"), QStringLiteral("[条码打印.\"名称\"]")));

    const PreparedReport prepared = prepareReport(tpl, bound.list);
    ASSERT_EQ(prepared.pageCount(), 2);
    ASSERT_EQ(prepared.page(0).size(), 12u);
    EXPECT_EQ(prepared.page(0).back().cell, 11);
    ASSERT_EQ(prepared.page(1).size(), 6u);
    EXPECT_EQ(prepared.page(1)[0].cell, 0);
    EXPECT_EQ(prepared.page(1)[0].values[0], QStringLiteral("品13"));
    EXPECT_EQ(prepared.page(1).back().values[0], QStringLiteral("品18"));
}

TEST(Prepare, ALayoutWithoutRoomForOneLabelIsRefused) {
    Bound bound(2);
    ReportTemplate tpl;
    // The default height of 30 mm and the 190 x 277 mm printable area in the expected message are
    // the template's defaults.
    tpl.labels.labelWidth = 10000;
    tpl.dataSet = QStringLiteral("条码打印");
    tpl.objects.push_back(text(QStringLiteral("名称"), QStringLiteral("[条码打印.\"名称\"]")));
    EXPECT_EQ(messageOf(tpl, bound.list),
              QStringLiteral("标签(10000 x 30 mm)放不进页面的可打印区域(纸张减去页边距后为 190 x "
                             "277 mm), 一个标签也放不下"));
}

TEST(Prepare, PagesMadeInAnyOrderShowTheDataAsItWasPrepared) {
    Bound bound(5);
    // A second data set gives its current record, as it was at prepare.
    Bound shop(3);
    shop.reportDataSet.setUserName(QStringLiteral("门店"));
    // Record 1 of the shop set is 品2, and moving to record 2 after prepare must not change the
    // labels.
    shop.data->moveTo(1);
    bound.list.append(&shop.reportDataSet);
    ReportTemplate tpl;
    tpl.dataSet = QStringLiteral("条码打印");
    tpl.objects.push_back(
        text(QStringLiteral("名称"), QStringLiteral("[条码打印.\"名称\"]@[门店.\"名称\"]")));

    const PreparedReport prepared = prepareReport(tpl, bound.list);
    shop.data->moveTo(2);
    ASSERT_EQ(prepared.pageCount(), 5);
    // Pages are asked for out of order and one of them twice, so each page must depend only on its
    // index. With the default grid each record fills a page of its own.
    for (const int page : {3, 0, 4, 3, 1}) {
        ASSERT_EQ(prepared.page(page).size(), 1u);
        EXPECT_EQ(prepared.page(page)[0].values[0], QStringLiteral("品%1@品2").arg(page + 1));
        EXPECT_EQ(prepared.page(page)[0].record, page);
    }
    // An index one past the last page throws rather than returning an empty page.
    EXPECT_THROW(prepared.page(5), std::out_of_range);
}

TEST(Prepare, EdgesOfTheData) {
    ReportTemplate tpl;
    tpl.objects.push_back(text(QStringLiteral("固定"), QStringLiteral("只有文字")));
    // Without a master data set: one label.
    const PreparedReport single = prepareReport(tpl, {});
    ASSERT_EQ(single.pageCount(), 1);
    EXPECT_EQ(single.page(0)[0].values[0], QStringLiteral("只有文字"));

    // A master data set without records: no page at all.
    Bound none(0);
    tpl.dataSet = QStringLiteral("条码打印");
    // A master set with zero records gives zero pages, not one empty page.
    EXPECT_EQ(prepareReport(tpl, none.list).pageCount(), 0);

    // Names of data sets and fields ignore letter case, as the data set does.
    Bound one(1);
    tpl.dataSet = QStringLiteral("条码打印");
    tpl.objects.push_back(text(QStringLiteral("x"), QStringLiteral("[条码打印.\"名称\"]")));
    EXPECT_EQ(prepareReport(tpl, one.list).page(0)[0].values[1], QStringLiteral("品1"));
}

TEST(Prepare, ReferencesThatCannotBeResolvedNameWhatIsWrong) {
    Bound bound(1);
    struct Case {
        const char* master;
        const char* expression;
        const char* expected;
    };
    const Case cases[] = {
        {"商品", "x", "报表模板的标签数据集[商品]不存在"},
        {"条码打印", "[其他.\"名称\"]",
         "报表对象[t]: 表达式[其他.\"名称\"]引用的数据集[其他]不存在"},
        {"条码打印", "[条码打印.\"单价\"]", "字段[单价]在数据集[条码打印]中不存在"},
        {"条码打印", "[名称]", "表达式[名称]不正确"},
    };
    // Each case checks only that the message contains the expected text, so surrounding context
    // may vary.
    for (const Case& c : cases) {
        ReportTemplate tpl;
        tpl.dataSet = QString::fromUtf8(c.master);
        tpl.objects.push_back(text(QStringLiteral("t"), QString::fromUtf8(c.expression)));
        const QString message = messageOf(tpl, bound.list);
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.expected)))
            << c.expression << " -> " << message.toStdString();
    }
    ReportTemplate badFormat;
    auto t = text(QStringLiteral("价"), QStringLiteral("1"));
    t->format = QStringLiteral("元");
    badFormat.objects.push_back(std::move(t));
    // A format that cannot apply to a value is named in the message.
    EXPECT_TRUE(messageOf(badFormat, {}).contains(QStringLiteral("显示格式[元]")));
}

TEST(Prepare, ABarcodeThatCannotBeEncodedStopsTheWholeJob) {
    std::vector<Item> items{
        {QStringLiteral("1"), QStringLiteral("甲"), {}, QStringLiteral("6901234567892"), 0},
        {QStringLiteral("2"), QStringLiteral("乙"), {}, QStringLiteral("69012A"), 0}};
    auto data = reporttesting::labelDataSet(items);
    ReportDataSet ds;
    ds.setUserName(QStringLiteral("条码打印"));
    ds.setDataSet(data.get());
    ReportTemplate tpl;
    tpl.dataSet = QStringLiteral("条码打印");
    tpl.objects.push_back(barcode(Symbology::Ean13, QStringLiteral("[条码打印.\"条码\"]")));
    const QString message = messageOf(tpl, {&ds});
    EXPECT_TRUE(message.startsWith(QStringLiteral("第2条记录的条码[69012A]无法按EAN-13编码")))
        << message.toStdString();

    // Code 39 would scan lower-case letters as capitals.
    ReportTemplate lower;
    // Without a master data set the single label counts as record 1.
    lower.objects.push_back(barcode(Symbology::Code39, QStringLiteral("abc-12")));
    EXPECT_EQ(messageOf(lower, {}),
              QStringLiteral("第1条记录的条码[abc-12]无法按Code 39编码(报表对象[条码]): "
                             "含有该码制不能编码的字符(小写字母a; Code 39只能编码大写字母)"));
}

TEST(Prepare, AnOverLongBarcodeValueIsCutInTheMessage) {
    // Written into the template, the value is not held to the data's 200 bytes.
    const QString value = QStringLiteral("6") + QString(99999, QLatin1Char('9'));
    ReportTemplate tpl;
    tpl.objects.push_back(barcode(Symbology::Code128, value));
    const QString message = messageOf(tpl, {});
    EXPECT_TRUE(message.startsWith(
        QStringLiteral("第1条记录的条码[%1…(共100000个字符)]无法按").arg(value.left(40))))
        << message.left(200).toStdString();
    EXPECT_LT(message.size(), 400) << message.left(400).toStdString();
}

TEST(Prepare, SampleValuesShowTheFirstRecordOrTheExpressions) {
    Bound bound(2);
    ReportTemplate tpl;
    tpl.dataSet = QStringLiteral("条码打印");
    tpl.objects.push_back(text(QStringLiteral("a"), QStringLiteral("[条码打印.\"名称\"]")));
    // In samples an unknown field falls back to the expression text instead of throwing.
    tpl.objects.push_back(text(QStringLiteral("b"), QStringLiteral("[条码打印.\"无此字段\"]")));
    auto values = sampleValues(tpl, bound.list);
    EXPECT_EQ(values[0], QStringLiteral("品1"));
    EXPECT_EQ(values[1], QStringLiteral("[条码打印.\"无此字段\"]"));
    // Without any data sets every expression is shown as written.
    values = sampleValues(tpl, {});
    EXPECT_EQ(values[0], QStringLiteral("[条码打印.\"名称\"]"));
}

TEST(Prepare, ABarcodeBoxWithoutWidthOrHeightIsRefusedWithTheObjectNamed) {
    for (const QSizeF& size : {QSizeF(0, 10), QSizeF(30, 0)}) {
        ReportTemplate tpl;
        auto code = barcode(Symbology::Code128, QStringLiteral("6901234567892"));
        // Only the size changes. The box keeps its position, and the message reports both
        // dimensions in mm.
        code->geometry.setSize(size);
        tpl.objects.push_back(std::move(code));
        EXPECT_EQ(messageOf(tpl, {}),
                  QStringLiteral("报表对象[条码]: 条码区域没有宽度或高度(%1 x %2 mm), 画不出条码")
                      .arg(size.width())
                      .arg(size.height()));
    }
}
