#include "report/output.h"
#include "report/paint.h"
#include "report/prepare.h"
#include "report/reportdataset.h"
#include "report/reportobjects.h"
#include "reporttesting.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using namespace report;

namespace {

constexpr double kDpi = 300;
constexpr double kPerMm = kDpi / 25.4;
// The resolution the library's PDFs are drawn at.
constexpr double kPrintDpi = 600;

QImage blankLabel(double dpi) {
    QImage image(qRound(60 * dpi / 25.4), qRound(40 * dpi / 25.4), QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    return image;
}

// An object drawn as the screen and the label printers' raster draw it.
QImage draw(const ReportObject& object, const QString& value, double dpi = kDpi) {
    QImage image = blankLabel(dpi);
    QPainter painter(&image);
    PaintContext context;
    context.unitsPerMm = dpi / 25.4;
    object.paint(painter, context, value);
    painter.end();
    return image;
}

// The smallest rectangle, in mm, around every pixel that is not white.
QRectF ink(const QImage& image) {
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(line[x]) < 200) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0) {
        return {};
    }
    return QRectF(left / kPerMm, top / kPerMm, (right - left + 1) / kPerMm,
                  (bottom - top + 1) / kPerMm);
}

bool inside(const QRectF& inner, const QRectF& outer) {
    return outer.adjusted(-0.1, -0.1, 0.1, 0.1).contains(inner);
}

// Draws an object into a PDF of 60 x 40 mm pages, as printing does: a page
// for each of its values.
void writePdf(const ReportObject& object, const QStringList& values, const QString& pdf,
              double dpi = kDpi) {
    QPdfWriter writer(pdf);
    writer.setResolution(qRound(dpi));
    writer.setPageSize(QPageSize(QSizeF(60, 40), QPageSize::Millimeter));
    writer.setPageMargins(QMarginsF());
    QPainter painter(&writer);
    PaintContext context;
    context.unitsPerMm = dpi / 25.4;
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0) {
            writer.newPage();
        }
        object.paint(painter, context, values[i]);
    }
}

// The text an object leaves on a PDF page, as pdftotext reads it back,
// without the breaks between lines.
QString drawnText(const ReportObject& object, const QString& value) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("label.pdf"));
    writePdf(object, {value}, pdf);
    return reporttesting::run(
               QStringLiteral("pdftotext"),
               {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")})
        .remove(QRegularExpression(QStringLiteral("\\s")));
}

// What pdftotext, reading in content order, and MuPDF read from the PDF
// page of an object, without the breaks between lines.
std::pair<QString, QString> extractedTexts(const ReportObject& object, const QString& value) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("label.pdf"));
    writePdf(object, {value}, pdf);
    const QRegularExpression space(QStringLiteral("\\s"));
    return {reporttesting::run(QStringLiteral("pdftotext"),
                               {QStringLiteral("-raw"), QStringLiteral("-enc"),
                                QStringLiteral("UTF-8"), pdf, QStringLiteral("-")})
                .remove(space),
            reporttesting::run(QStringLiteral("mutool"),
                               {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-F"),
                                QStringLiteral("txt"), pdf})
                .remove(space)};
}

// The printed page of an object: its PDF at the resolution every print
// draws at, read back at dpi, in grey.
QImage printed(const ReportObject& object, const QString& value, double dpi = kDpi) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("label.pdf"));
    writePdf(object, {value}, pdf, kPrintDpi);
    const std::vector<QImage> pages = reporttesting::pdfPageImages(pdf, dir.path(), qRound(dpi));
    return pages.size() == 1 ? pages.front() : QImage();
}

// The number of pixels of an image that are at least half dark.
int inkOf(const QImage& image) {
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    int ink = 0;
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* line = grey.constScanLine(y);
        ink += static_cast<int>(
            std::count_if(line, line + grey.width(), [](uchar v) { return v < 128; }));
    }
    return ink;
}

// The rectangle around the ink of a grey image between the columns first
// and last (pixels).
QRect inkBetween(const QImage& image, int first, int last) {
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = std::max(0, first); x <= std::min(last, image.width() - 1); ++x) {
            if (image.constScanLine(y)[x] < 128) {
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

} // namespace

TEST(PaintText, ShrinkToFitShowsALongNameWholeAndKeepsItsAlignment) {
    TextObject text;
    text.geometry = QRectF(10, 10, 30, 6);
    text.fontSize = 14;
    text.minFontSize = 4;
    const QString name = QStringLiteral("特级秘制香辣小龙虾盖浇饭套餐");
    for (HAlign align : {HAlign::Left, HAlign::Right}) {
        text.hAlign = align;
        // Too long: the text is cut at the box's far edge.
        text.shrinkToFit = false;
        const QRectF cut = ink(draw(text, name));
        EXPECT_NEAR(cut.left(), text.geometry.left(), 0.3);
        EXPECT_NEAR(cut.right(), text.geometry.right(), 0.3);

        // Shrunk: whole, with room left on the far side only.
        text.shrinkToFit = true;
        const QRectF shrunk = ink(draw(text, name));
        EXPECT_TRUE(inside(shrunk, text.geometry));
        if (align == HAlign::Left) {
            EXPECT_NEAR(shrunk.left(), text.geometry.left(), 0.3);
            EXPECT_LT(shrunk.right(), text.geometry.right() - 0.3);
        } else {
            EXPECT_NEAR(shrunk.right(), text.geometry.right(), 0.3);
            EXPECT_GT(shrunk.left(), text.geometry.left() + 0.3);
        }
    }
    // A text that fits keeps its size.
    const QRectF shortText = ink(draw(text, QStringLiteral("饭")));
    text.shrinkToFit = false;
    EXPECT_EQ(ink(draw(text, QStringLiteral("饭"))), shortText);
}

TEST(PaintText, ANameTooLongEvenAtTheSmallestSizeEndsInAnEllipsis) {
    const QString name = QStringLiteral("特级秘制香辣小龙虾盖浇饭套餐配冰镇酸梅汤及时令水果拼盘"
                                        "外加老火靓汤一例与手工甜品双拼再送精美小菜三碟每份限量"
                                        "供应售完即止尾字");
    TextObject text;
    text.shrinkToFit = true;
    text.fontSize = 11;
    text.minFontSize = 6;
    for (bool wordWrap : {true, false}) {
        text.wordWrap = wordWrap;
        text.geometry = QRectF(1.5, 1, 37, wordWrap ? 6.5 : 5);
        const QString drawn = drawnText(text, name);
        EXPECT_TRUE(drawn.endsWith(QChar(0x2026))) << wordWrap << " " << drawn.toStdString();
        EXPECT_FALSE(drawn.contains(QStringLiteral("尾字"))) << wordWrap;
        // All that is shown is the start of the name, and as much as fits.
        const QString start = drawn.chopped(1);
        EXPECT_TRUE(name.startsWith(start)) << wordWrap << " " << drawn.toStdString();
        EXPECT_GT(start.size(), wordWrap ? 20 : 10) << wordWrap;
        EXPECT_TRUE(inside(ink(draw(text, name)), text.geometry)) << wordWrap;
    }
    // A name that fits at the smallest size shows whole, without a mark.
    text.geometry = QRectF(1.5, 1, 37, 6.5);
    text.wordWrap = true;
    EXPECT_EQ(drawnText(text, name.left(24)), name.left(24));
}

TEST(PaintText, CharactersBeyondTheBasicHanBlockPrintAsThemselves) {
    // 𩽾𩾌 (U+29F7E, U+29F8C) lie in an extension block that the label's font
    // lacks; Qt draws them from the installed font that covers them.
    const QString rare = QStringLiteral("𩽾𩾌");
    const QString covering = QStringLiteral("BabelStone Han");
    ASSERT_TRUE(QFontDatabase::families().contains(covering))
        << "no font covers the CJK extension blocks: install fonts-babelstone-han";

    TextObject text;
    text.geometry = QRectF(5, 5, 50, 15);
    text.fontSize = 24;
    const QImage label = printed(text, rare + QStringLiteral("鱼"));
    TextObject reference = text;
    reference.fontFamily = covering;
    const QImage glyphs = printed(reference, rare);
    ASSERT_FALSE(label.isNull());
    ASSERT_FALSE(glyphs.isNull());

    // The two characters as the covering font draws them, found at the same
    // place on the label (the line's height may differ, so not its top).
    const QRect place = inkBetween(glyphs, 0, glyphs.width() - 1);
    const QImage expected = glyphs.copy(place);
    const QImage drawn = label.copy(inkBetween(label, place.left() - 2, place.right() + 2));
    ASSERT_FALSE(expected.isNull());
    ASSERT_FALSE(drawn.isNull()) << "nothing drawn where the characters belong";
    EXPECT_LT(reporttesting::unmatchedInk(expected, drawn), 0.05);
    EXPECT_LT(reporttesting::unmatchedInk(drawn, expected), 0.05);
}

namespace {

// Bold text in the default template's font, which has one face only, and in
// a font whose bold face covers only Latin: its Chinese comes from a font
// without a bold face.
struct BoldCase {
    const char* family;
    const char* value;
};
constexpr BoldCase kBoldCases[] = {
    {"WenQuanYi Micro Hei", "¥105.30"},  {"WenQuanYi Micro Hei", "Shop"},
    {"WenQuanYi Micro Hei", "宫保鸡丁"}, {"DejaVu Sans", "宫保鸡丁"},
    {"DejaVu Sans", "Shop宫保鸡丁"},
};

void expectFontsOfTheBoldCases() {
    ASSERT_EQ(QFontDatabase::styles(QStringLiteral("WenQuanYi Micro Hei")),
              QStringList{QStringLiteral("Regular")});
    const QString latin = QStringLiteral("DejaVu Sans");
    ASSERT_TRUE(QFontDatabase::styles(latin).contains(QStringLiteral("Bold")))
        << "no DejaVu Sans with a bold face: install fonts-dejavu-core";
    ASSERT_FALSE(QFontDatabase::writingSystems(latin).contains(QFontDatabase::SimplifiedChinese));
}

} // namespace

TEST(PaintText, BoldPrintsAsTheScreenDrawsItWhereACharactersFontHasNoBoldFace) {
    ASSERT_NO_FATAL_FAILURE(expectFontsOfTheBoldCases());
    TextObject text;
    text.geometry = QRectF(2, 2, 56, 12);
    text.fontSize = 11;
    // The ink of the text in bold over its ink in regular.
    const auto boldness = [&](const auto& ink) {
        text.bold = false;
        const double regular = ink();
        text.bold = true;
        return ink() / regular;
    };
    for (const BoldCase& c : kBoldCases) {
        SCOPED_TRACE(std::string(c.family) + " " + c.value);
        text.fontFamily = QString::fromUtf8(c.family);
        const QString value = QString::fromUtf8(c.value);
        // Printed: the PDF as every print draws it, read back at its resolution.
        const double printedBoldness =
            boldness([&] { return inkOf(printed(text, value, kPrintDpi)); });
        EXPECT_GT(printedBoldness, 1.3);
        // Drawn by the raster engine of the screen at 100 %, of the thermal
        // printers' pages at 203 dpi, and with glyphs over 64 pixels (a
        // zoomed preview, a 600 dpi label printer), above which Qt makes no
        // bold of its own.
        for (int dpi : {96, 203, 600}) {
            EXPECT_NEAR(boldness([&] { return inkOf(draw(text, value, dpi)); }), printedBoldness,
                        0.1 * printedBoldness)
                << dpi << " dpi";
        }
        // At the same resolution, the print has the ink of the drawing.
        const int drawnInk = inkOf(draw(text, value, kPrintDpi));
        EXPECT_NEAR(inkOf(printed(text, value, kPrintDpi)), drawnInk, 0.05 * drawnInk);
    }
}

// The print (the PDF at 600 dpi) has the glyphs the screen draws, upright
// and italic, within a pixel: where Qt emboldens them itself (11 points at
// 300 dpi: under 64 pixels), and where they are emboldened here (at 600
// dpi), on the screen by their stroked outlines, also turned.
TEST(PaintText, BoldPrintsInTheShapeTheScreenDrawsIt) {
    ASSERT_NO_FATAL_FAILURE(expectFontsOfTheBoldCases());
    TextObject text;
    text.geometry = QRectF(2, 2, 36, 36);
    text.fontSize = 11;
    text.bold = true;
    const struct {
        int rotation;
        int dpi;
    } screens[] = {{0, 300}, {0, 600}, {90, 600}};
    for (const BoldCase& c : kBoldCases) {
        text.fontFamily = QString::fromUtf8(c.family);
        const QString value = QString::fromUtf8(c.value);
        for (bool italic : {false, true}) {
            text.italic = italic;
            for (const auto& screen : screens) {
                SCOPED_TRACE(std::string(c.family) + " " + c.value + (italic ? " italic " : " ") +
                             std::to_string(screen.rotation) + "° " + std::to_string(screen.dpi) +
                             " dpi");
                text.rotation = screen.rotation;
                const QImage drawn =
                    draw(text, value, screen.dpi).convertToFormat(QImage::Format_Grayscale8);
                const QImage print = printed(text, value, screen.dpi);
                ASSERT_FALSE(print.isNull());
                EXPECT_LT(reporttesting::unmatchedInk(drawn, print, 1), 0.02);
                EXPECT_LT(reporttesting::unmatchedInk(print, drawn, 1), 0.02);
            }
        }
    }
}

TEST(PaintText, BoldTextInAPdfIsReadOnceByTextExtractors) {
    ASSERT_NO_FATAL_FAILURE(expectFontsOfTheBoldCases());
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("mutool")).isEmpty())
        << "no MuPDF to read the PDF with: install mupdf-tools";
    TextObject text;
    text.geometry = QRectF(2, 2, 56, 12);
    text.fontSize = 11;
    text.bold = true;
    for (const BoldCase& c : kBoldCases) {
        text.fontFamily = QString::fromUtf8(c.family);
        const QString value = QString::fromUtf8(c.value);
        const auto [poppler, mupdf] = extractedTexts(text, value);
        EXPECT_EQ(poppler, value) << c.family;
        EXPECT_EQ(mupdf, value) << c.family;
    }
}

// A PDF of labels holds the emboldening of each glyph once and refers to it
// after: each further label with bold text adds to the file at most twice
// what one with regular text adds, not the glyphs' outlines anew.
TEST(PaintText, EachFurtherBoldLabelAddsLittleToAPdf) {
    ASSERT_NO_FATAL_FAILURE(expectFontsOfTheBoldCases());
    TextObject text;
    text.geometry = QRectF(2, 2, 56, 12);
    text.fontSize = 11;
    // A price for each label, as a shop's labels have.
    const auto labels = [](int count) {
        QStringList values;
        for (int i = 0; i < count; ++i) {
            values << QStringLiteral("宫保鸡丁Shop ¥%1.50").arg(100 + i);
        }
        return values;
    };
    const auto size = [&](int count) {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("labels.pdf"));
        writePdf(text, labels(count), pdf, kPrintDpi);
        return QFileInfo(pdf).size();
    };
    for (const char* family : {"WenQuanYi Micro Hei", "DejaVu Sans"}) {
        SCOPED_TRACE(family);
        text.fontFamily = QString::fromUtf8(family);
        const auto added = [&](bool bold) {
            text.bold = bold;
            return (size(60) - size(20)) / 40.0;
        };
        const double regular = added(false);
        const double bold = added(true);
        EXPECT_LT(bold, 2 * regular) << bold << " bytes a label, regular " << regular;
    }
}

// paintText lays text out in its box as QPainter::drawText does: the same
// lines, breaks, alignment and cut at the box, to the pixel.
TEST(PaintText, LaysTextOutAsQPainterDrawsIt) {
    const QString longName = QStringLiteral("特级秘制香辣小龙虾盖浇饭套餐 Spicy crayfish rice");
    const struct {
        int flags;
        QString text;
    } cases[] = {
        {Qt::AlignLeft | Qt::AlignTop, QStringLiteral("宫保鸡丁 ¥12.50")},
        {Qt::AlignRight | Qt::AlignBottom, QStringLiteral("宫保鸡丁 ¥12.50")},
        {Qt::AlignCenter, QStringLiteral("宫保鸡丁 ¥12.50")},
        {Qt::AlignCenter | Qt::TextWordWrap, longName},
        {Qt::AlignRight | Qt::AlignVCenter | Qt::TextWordWrap, longName},
        {Qt::AlignLeft | Qt::AlignVCenter, longName},
        {Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("大份\n小份\t中份")},
        {Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap, longName + longName + longName},
    };
    const QRectF box(20.3, 15.6, 180.4, 95.2);
    // A size whose lines are a fraction of a pixel high.
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPointSizeF(13.3);
    font.setHintingPreference(QFont::PreferNoHinting);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " " + std::to_string(c.flags));
        QImage expected = blankLabel(203);
        QImage drawn = expected;
        {
            QPainter painter(&expected);
            painter.setFont(font);
            painter.drawText(box, c.flags, c.text);
        }
        {
            QPainter painter(&drawn);
            paintText(painter, box, c.flags, c.text, font);
        }
        EXPECT_EQ(drawn, expected);
    }
}

TEST(PaintText, RotationTurnsTheTextWithinItsBox) {
    TextObject text;
    text.geometry = QRectF(20, 2, 8, 36); // tall and narrow: room for upright text only when turned
    text.fontSize = 12;
    text.hAlign = HAlign::Center;
    text.vAlign = VAlign::Center;
    for (int rotation : {90, 270}) {
        text.rotation = rotation;
        const QRectF drawn = ink(draw(text, QStringLiteral("宫保鸡丁12.50")));
        EXPECT_TRUE(inside(drawn, text.geometry)) << rotation;
        EXPECT_GT(drawn.height(), drawn.width() * 2) << rotation;
    }
}

TEST(PaintShapes, LinesAndRectanglesStayInTheirGeometry) {
    RectObject rect;
    rect.geometry = QRectF(5, 5, 30, 20);
    rect.lineWidth = 1;
    const QRectF box = ink(draw(rect, {}));
    EXPECT_NEAR(box.left(), 5, 0.05);
    EXPECT_NEAR(box.right(), 35, 0.05);
    EXPECT_NEAR(box.bottom(), 25, 0.05);

    LineObject line;
    line.geometry = QRectF(5, 10, 40, 0);
    line.lineWidth = 0.5;
    const QRectF stroke = ink(draw(line, {}));
    EXPECT_NEAR(stroke.width(), 40, 0.05);
    EXPECT_NEAR(stroke.height(), 0.5, 0.05);
}

namespace {

// A sheet of two labels of 40 x 30 mm side by side, 2 mm apart, both
// filled: each with a thick line and a name that run 10 mm past its right
// edge, into the gap and the neighbour's first 8 mm.
struct TwoAcrossSheet {
    TwoAcrossSheet() {
        data = reporttesting::twoItemsDataSet();
        ds.setUserName(QStringLiteral("条码打印"));
        ds.setDataSet(data.get());
        ReportTemplate tpl;
        tpl.page.paper = QStringLiteral("Custom");
        tpl.page.paperWidth = 82;
        tpl.page.paperHeight = 30;
        tpl.page.marginLeft = tpl.page.marginTop = tpl.page.marginRight = tpl.page.marginBottom = 0;
        tpl.labels = LabelGrid{40, 30, 2, 1, 2, 0};
        tpl.dataSet = QStringLiteral("条码打印");
        auto line = std::make_unique<LineObject>();
        line->geometry = QRectF(30, 22, 20, 0);
        line->lineWidth = 4;
        tpl.objects.push_back(std::move(line));
        auto name = std::make_unique<TextObject>();
        name->geometry = QRectF(30, 2, 20, 12);
        name->fontSize = 20;
        name->bold = true;
        name->text = QStringLiteral("[条码打印.\"名称\"]");
        tpl.objects.push_back(std::move(name));
        prepared.emplace(prepareReport(tpl, {&ds}));
    }

    std::unique_ptr<plat::DataSet> data;
    ReportDataSet ds;
    std::optional<PreparedReport> prepared;
};

} // namespace

TEST(PaintPage, EachLabelsObjectsAreCutAtItsEdge) {
    const TwoAcrossSheet sheet;
    const PreparedReport& prepared = *sheet.prepared;
    ASSERT_EQ(prepared.pageCount(), 1);

    // Printed through the PDF, and drawn as the preview and the label
    // printers' raster pages draw it.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("sheet.pdf"));
    exportPdf(prepared, pdf);
    const std::vector<QImage> printedPages =
        reporttesting::pdfPageImages(pdf, dir.path(), qRound(kDpi));
    ASSERT_EQ(printedPages.size(), 1u);
    QImage drawn(qRound(82 * kPerMm), qRound(30 * kPerMm), QImage::Format_Grayscale8);
    drawn.fill(Qt::white);
    {
        QPainter painter(&drawn);
        paintPage(painter, prepared, 0, kPerMm);
    }

    const auto column = [](double mm) {
        return qRound(mm * kPerMm);
    };
    const std::pair<const char*, QImage> pages[] = {{"printed", printedPages.front()},
                                                    {"drawn", drawn}};
    for (const auto& [name, page] : pages) {
        SCOPED_TRACE(name);
        // The first label's objects up to its edge,
        EXPECT_FALSE(inkBetween(page, column(30.5), column(39.5)).isEmpty());
        EXPECT_FALSE(inkBetween(page, column(39.7), column(39.9)).isEmpty());
        // nothing of them in the gap or in the neighbour,
        EXPECT_TRUE(inkBetween(page, column(40.1), column(71.9)).isEmpty())
            << inkBetween(page, column(40.1), column(71.9)).left() / kPerMm << " mm";
        // whose own objects start where they belong.
        EXPECT_FALSE(inkBetween(page, column(72.5), column(81.5)).isEmpty());
    }
}
