/*
 * Tests reading and writing label templates as files. saveTemplate and loadTemplate must
 * round-trip every property, and templateFromXml must name unnamed objects. Damaged or missing
 * files throw plat::Exception with the file's path in the message. A save that fails part way must
 * leave the existing file as it was. Templates are compared through templateToXml, so two
 * templates count as equal when their XML is equal.
 */
#include "report/templatefile.h"

#include "platform/exception.h"

#include "testservers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>

using namespace report;

namespace {

// Gives each property of the page, the grid and each of the four object kinds a value other than
// its default. The text holds XML-special characters, quotes and a newline, so that its escaping
// must survive the round trip.
ReportTemplate everyProperty() {
    ReportTemplate tpl;
    tpl.page.applyPaperName(QStringLiteral("A4"));
    tpl.page.orientation = QPageLayout::Landscape;
    tpl.page.marginLeft = 7.5;
    tpl.page.marginTop = 12.25;
    // A gapY of 0.1 is not exact in binary and must still load back as 0.1.
    tpl.labels = LabelGrid{63.5, 38.1, 3, 8, 2.5, 0.1};
    tpl.dataSet = QStringLiteral("条码打印");

    auto text = std::make_unique<TextObject>();
    text->name = QStringLiteral("名称");
    text->geometry = QRectF(1.1, 2.2, 30.3, 6.4);
    text->text = QStringLiteral("品名: [条码打印.\"名称\"] <&> \"x\"\n第二行");
    text->fontFamily = QStringLiteral("DejaVu Serif");
    text->fontSize = 10.5;
    text->bold = true;
    text->italic = true;
    text->hAlign = HAlign::Right;
    text->vAlign = VAlign::Bottom;
    text->wordWrap = true;
    text->shrinkToFit = true;
    text->minFontSize = 6.5;
    text->rotation = 270;
    text->format = QStringLiteral("¥#,##0.00");
    tpl.objects.push_back(std::move(text));

    auto code = std::make_unique<BarcodeObject>();
    code->name = QStringLiteral("条码");
    code->geometry = QRectF(0, 10, 40, 15);
    code->symbology = Symbology::Ean8;
    code->data = QStringLiteral("[条码打印.\"条码\"]");
    code->showText = false;
    code->rotation = 90;
    tpl.objects.push_back(std::move(code));

    auto line = std::make_unique<LineObject>();
    line->name = QStringLiteral("线");
    // A negative x and a zero height must load back as saved.
    line->geometry = QRectF(-1, 9, 42, 0);
    line->lineWidth = 0.5;
    tpl.objects.push_back(std::move(line));

    auto rect = std::make_unique<RectObject>();
    rect->name = QStringLiteral("框");
    rect->geometry = QRectF(0, 0, 63.5, 38.1);
    rect->lineWidth = 0.2;
    tpl.objects.push_back(std::move(rect));
    return tpl;
}

} // namespace

TEST(TemplateFile, EveryPropertySurvivesSaveAndLoad) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("label.fr3"));
    const ReportTemplate original = everyProperty();
    saveTemplate(original, path);
    const ReportTemplate loaded = loadTemplate(path);

    // Equal XML would also hold if a property were neither written nor read, so the chosen fields
    // below are checked directly as well.
    EXPECT_EQ(templateToXml(loaded), templateToXml(original));
    EXPECT_EQ(loaded.page.orientation, QPageLayout::Landscape);
    // 297 is the A4 long side, which shows that pageSize applies the landscape orientation.
    EXPECT_DOUBLE_EQ(loaded.page.pageSize().width(), 297);
    EXPECT_DOUBLE_EQ(loaded.labels.gapY, 0.1);
    EXPECT_EQ(loaded.labels.down, 8);
    ASSERT_EQ(loaded.objects.size(), 4u);
    const auto& text = static_cast<const TextObject&>(*loaded.objects[0]);
    EXPECT_EQ(text.text, QStringLiteral("品名: [条码打印.\"名称\"] <&> \"x\"\n第二行"));
    EXPECT_EQ(text.geometry, QRectF(1.1, 2.2, 30.3, 6.4));
    EXPECT_EQ(text.rotation, 270);
    EXPECT_EQ(text.format, QStringLiteral("¥#,##0.00"));
    EXPECT_EQ(text.vAlign, VAlign::Bottom);
    const auto& code = static_cast<const BarcodeObject&>(*loaded.objects[1]);
    EXPECT_EQ(code.symbology, Symbology::Ean8);
    EXPECT_FALSE(code.showText);
    EXPECT_EQ(loaded.objects[2]->kind(), ObjectKind::Line);
    EXPECT_DOUBLE_EQ(loaded.objects[2]->geometry.x(), -1);
}

TEST(TemplateFile, TheDefaultLabelTemplateLoads) {
    const ReportTemplate tpl =
        loadTemplate(testsupport::sourceDir() + QStringLiteral("/report/Quenby.fr3"));
    EXPECT_EQ(tpl.page.pageSize(), QSizeF(40, 30));
    EXPECT_EQ(tpl.labelsPerPage(), 1);
    EXPECT_EQ(tpl.dataSet, QStringLiteral("条码打印"));
    // indexOf gives a negative index for a missing name, so the check comes before it is used as
    // an index.
    ASSERT_GE(tpl.indexOf(QStringLiteral("条码")), 0);
    const auto& code =
        static_cast<const BarcodeObject&>(*tpl.objects[tpl.indexOf(QStringLiteral("条码"))]);
    EXPECT_EQ(code.symbology, Symbology::Code128);
}

TEST(TemplateFile, UnnamedObjectsGetTheFirstFreeNamesOfTheirKind) {
    // Named objects anywhere in the file keep their names, letter case
    // ignored, and the unnamed ones of each kind count up around them.
    QByteArray xml = "<LabelTemplate version=\"1\">"
                     "<Line/><Text/><Line name=\"line2\"/><Line/><Rect name=\"LINE3\"/>"
                     "<Text/><Line/><Text name=\"Text1\"/>";
    // So many that naming them must not look through every object per name.
    constexpr int kMany = 10000;
    for (int i = 0; i < kMany; ++i) {
        xml += "<Rect/>";
    }
    xml += "</LabelTemplate>";
    // Trace: LINE3 belongs to a Rect yet still blocks Line3, so the three unnamed Lines become
    // Line1, Line4 and Line5. Text1 is named after both unnamed Texts, yet they still become Text2
    // and Text3. So names are claimed across the whole file, and across kinds, before any unnamed
    // object gets one.
    const ReportTemplate tpl = templateFromXml(xml, QStringLiteral("many.fr3"));

    QStringList names;
    for (const auto& object : tpl.objects) {
        names << object->name;
    }
    EXPECT_EQ(names.mid(0, 8), (QStringList{"Line1", "Text2", "line2", "Line4", "LINE3", "Text3",
                                            "Line5", "Text1"}));
    ASSERT_EQ(names.size(), 8 + kMany);
    EXPECT_EQ(names[8], QStringLiteral("Rect1"));
    // The last of the 10000 unnamed Rects gets Rect10000, since no Rect name is taken.
    EXPECT_EQ(names.last(), QStringLiteral("Rect%1").arg(kMany));
}

TEST(TemplateFile, DamagedFilesGiveAnErrorNamingTheFile) {
    struct Case {
        const char* content;
        const char* expected; // part of the message
    };
    // A too-large version is reported as newer, with its digits kept. Negative and fractional
    // versions count as a missing version. Content after the root element, like empty or non-XML
    // bytes, counts as damage. Parse errors carry a line number, and "第2行" follows from the
    // newline after the root tag.
    const Case cases[] = {
        {"", "已损坏"},
        {"PK\x03\x04 binary", "已损坏"},
        {"<?xml version=\"1.0\"?><Other version=\"1\"/>", "不是报表模板文件"},
        {"<LabelTemplate>", "缺少格式版本"},
        {"<LabelTemplate version=\"2\"/>", "格式版本2"},
        {"<LabelTemplate version=\"99999999999999999999\"/>",
         "格式版本99999999999999999999比本程序支持的版本1新"},
        {"<LabelTemplate version=\"-99999999999999999999\"/>", "缺少格式版本"},
        {"<LabelTemplate version=\"1.5\"/>", "缺少格式版本"},
        {"<LabelTemplate version=\"1\"><Text name=\"a\"", "第1行"},
        {"<LabelTemplate version=\"1\"><Text x=\"abc\"/></LabelTemplate>", "属性x的值[abc]"},
        {"<LabelTemplate version=\"1\"><Labels across=\"0\"/></LabelTemplate>", "属性across"},
        {"<LabelTemplate version=\"1\">\n<Chart/></LabelTemplate>", "第2行: 未知的元素<Chart>"},
        {"<LabelTemplate version=\"1\"><Barcode symbology=\"PDF417\"/></LabelTemplate>",
         "未知的条码类型[PDF417]"},
        {"<LabelTemplate version=\"1\"><Text rotation=\"45\"/></LabelTemplate>", "旋转角度"},
        {"<LabelTemplate version=\"1\"><Page paper=\"A9\"/></LabelTemplate>", "未知的纸张"},
        {"<LabelTemplate version=\"1\"></LabelTemplate><x/>", "已损坏"},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.fr3"));
    // One path is reused, and Truncate makes each case's content replace the previous case's
    // content wholly.
    for (const Case& c : cases) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.content);
        file.close();
        try {
            loadTemplate(path);
            // This is reached only if loadTemplate returns instead of throwing.
            ADD_FAILURE() << "no error for " << c.content;
        } catch (const plat::Exception& e) {
            EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.expected)))
                << c.content << " -> " << e.message().toStdString();
        }
    }
    try {
        // A missing file gets its own exact message with the full path.
        loadTemplate(dir.filePath(QStringLiteral("missing.fr3")));
        ADD_FAILURE() << "no error for a missing file";
    } catch (const plat::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("报表模板文件[%1]不存在")
                                   .arg(dir.filePath(QStringLiteral("missing.fr3"))));
    }
}

TEST(TemplateFile, AFailedSaveKeepsTheOldFile) {
    QTemporaryDir dir;
    // The folder "gone" does not exist, so the save must throw rather than create it.
    EXPECT_THROW(saveTemplate(everyProperty(), dir.filePath(QStringLiteral("gone/label.fr3"))),
                 plat::Exception);

    const QString path = dir.filePath(QStringLiteral("label.fr3"));
    ReportTemplate small;
    saveTemplate(small, path);
    const QByteArray before = templateToXml(small);

    // A file size limit below the new template's size makes the write fail
    // half way, as a full disk would.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit limited = old;
    // The limit lets the small template's size through but not the larger everyProperty XML, so
    // that write stops part way.
    limited.rlim_cur = static_cast<rlim_t>(before.size() + 10);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    try {
        saveTemplate(everyProperty(), path);
        ADD_FAILURE() << "the save did not fail";
    } catch (const plat::Exception& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("无法保存报表模板文件[%1]").arg(path)))
            << e.message().toStdString();
    }
    ::setrlimit(RLIMIT_FSIZE, &old);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file still holds the small template byte for byte, so the failed save did not touch it.
    EXPECT_EQ(file.readAll(), before);
    // Hidden files are counted too, so a leftover temporary file is found even if its name starts
    // with a dot.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1)
        << "a temporary file was left behind";
}
