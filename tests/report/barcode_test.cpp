/*
 * Tests barcode objects and the barcode helpers they rest on. Each symbology is drawn, turned in
 * the four rotations, onto a 300 dpi image and decoded with zbarimg. Module widths are held to
 * whole printer dots within the object's box, and no ink may fall outside it. Data a symbology
 * cannot encode is refused with a reason. An object too narrow for one dot a module reports the
 * least box that fits. Symbology descriptions are looked up by file key and by id.
 */
#include "report/barcode/barcodepainter.h"
#include "report/barcode/symbology.h"
#include "report/paint.h"

#include "reporttesting.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace report;

namespace {

// Draws one barcode object on a white label at 300 dpi and decodes it.
QStringList renderAndDecode(const BarcodeObject& object, const QString& value) {
    // A 60 mm square at 300 dpi is 60 × 11.81 = 708.66, rounded to 709 pixels a side, which is
    // room for every box used below.
    constexpr double dpi = 300;
    const double perMm = dpi / 25.4;
    QImage image(qRound(60 * perMm), qRound(60 * perMm), QImage::Format_RGB32);
    // 300 / 0.0254 gives 11811 dots a metre, so the saved PNG carries the same resolution the
    // symbol was drawn at.
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    PaintContext context;
    context.unitsPerMm = perMm;
    object.paint(painter, context, value);
    painter.end();
    // The directory and the PNG in it are removed when dir is destroyed, which happens only after
    // decodeImage has returned its result.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("code.png"));
    image.save(path);
    return reporttesting::decodeImage(path);
}

} // namespace

TEST(Barcode, EverySymbologyDrawsAScannableSymbol) {
    struct Case {
        Symbology symbology;
        const char* data;
        int rotation;
        const char* decoded;
    };
    const Case cases[] = {
        {Symbology::Code128, "6901234567892", 0, "CODE-128:6901234567892"},
        {Symbology::Code128, "Ab-12/x", 90, "CODE-128:Ab-12/x"},
        {Symbology::Ean13, "690123456789", 0, "EAN-13:6901234567892"}, // check digit added
        {Symbology::Ean13, "6901234567892", 180, "EAN-13:6901234567892"},
        {Symbology::Ean8, "1234567", 0, "EAN-8:12345670"},
        {Symbology::Ean8, "12345670", 270, "EAN-8:12345670"},
        // zbarimg reports UPC-A as the EAN-13 it is part of.
        {Symbology::UpcA, "01234567890", 0, "EAN-13:0012345678905"},
        {Symbology::Code39, "ABC-12", 0, "CODE-39:ABC-12"},
        {Symbology::QrCode, "宫保鸡丁 12.50", 0, "QR-Code:宫保鸡丁 12.50"},
    };
    for (const Case& c : cases) {
        BarcodeObject object;
        object.symbology = c.symbology;
        object.rotation = c.rotation;
        // Turned objects get the box with width and height swapped, so the long side still runs
        // along the symbol's length; a QR Code gets a square box instead.
        object.geometry = c.rotation % 180 == 0 ? QRectF(5, 10, 50, 25) : QRectF(15, 5, 25, 50);
        if (c.symbology == Symbology::QrCode) {
            object.geometry = QRectF(10, 10, 30, 30);
        }
        EXPECT_EQ(renderAndDecode(object, QString::fromUtf8(c.data)),
                  QStringList{QString::fromUtf8(c.decoded)})
            << barcode::symbologyInfo(c.symbology).title << " " << c.data;
    }
}

TEST(Barcode, ModulesAreWholeDotsOfTheTargetAndTheSymbolStaysInItsBox) {
    struct Case {
        Symbology symbology;
        const char* data;
        int dpi;
        int rotation;
        int module; // dots: the most whole dots a module can take in the box
        const char* decoded;
    };
    // The default label's barcode box is 38 x 14.5 mm; 6901234567892 takes
    // 143 Code 128 modules with its quiet zones, EAN-13 always 113.
    const Case cases[] = {
        {Symbology::Code128, "6901234567892", 203, 0, 2, "CODE-128:6901234567892"},
        {Symbology::Code128, "6901234567892", 300, 0, 3, "CODE-128:6901234567892"},
        {Symbology::Code128, "6901234567892", 203, 90, 2, "CODE-128:6901234567892"},
        {Symbology::Ean13, "690123456789", 203, 0, 2, "EAN-13:6901234567892"},
        {Symbology::Ean13, "690123456789", 600, 270, 7, "EAN-13:6901234567892"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.data) + " at " + std::to_string(c.dpi) + " dpi, turned " +
                     std::to_string(c.rotation));
        // perMm converts mm to dots. At 203 dpi the 38 mm box is 303.7 dots, and 303.7 / 143 Code
        // 128 modules gives 2 whole dots. At 300 dpi, 448.8 / 143 gives 3. For EAN-13 at 600 dpi,
        // 897.6 / 113 gives 7.
        const double perMm = c.dpi / 25.4;
        QImage image(qRound(60 * perMm), qRound(60 * perMm), QImage::Format_Grayscale8);
        image.setDotsPerMeterX(qRound(c.dpi / 0.0254));
        image.setDotsPerMeterY(qRound(c.dpi / 0.0254));
        image.fill(Qt::white);
        BarcodeObject object;
        object.symbology = c.symbology;
        object.rotation = c.rotation;
        object.geometry =
            c.rotation % 180 == 0 ? QRectF(3.3, 5.7, 38, 14.5) : QRectF(5.7, 3.3, 14.5, 38);
        QPainter painter(&image);
        PaintContext context;
        context.unitsPerMm = perMm;
        object.paint(painter, context, QString::fromUtf8(c.data));
        painter.end();

        // The box in dots, rounded outward by toAlignedRect so a pixel only partly covered by the
        // box still counts as inside. For example, 3.3 mm at 203 dpi starts at dot 26.37, so the
        // box begins at 26.
        const QRect box = QRectF(object.geometry.topLeft() * perMm, object.geometry.size() * perMm)
                              .toAlignedRect();
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Any grey below 128 counts as ink, which catches anti-aliased edges that spill
                // past the box as well as solid bars.
                if (image.constScanLine(y)[x] < 128 && !box.contains(x, y)) {
                    FAIL() << "ink outside the box at " << x << "," << y;
                }
            }
        }
        // Bars upright again, scanned a little below their top.
        const QImage upright = image.transformed(QTransform().rotate(c.rotation));
        // The bar runs measured on the upright image must come in multiples of c.module dots.
        EXPECT_TRUE(
            reporttesting::wholeModules(reporttesting::barRunsBelowTop(upright, 10), c.module));

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("code.png"));
        image.save(path);
        EXPECT_EQ(reporttesting::decodeImage(path), QStringList{QString::fromUtf8(c.decoded)});
    }
}

TEST(Barcode, DataASymbologyCannotTakeIsRefusedWithTheReason) {
    struct Case {
        Symbology symbology;
        QString data;
        const char* reason;
        const char* detail; // libzint's own text, kept behind the reason
    };
    const Case cases[] = {
        {Symbology::Ean13, QStringLiteral("69012345678"), "应为12位数字", ""},
        {Symbology::Ean13, QStringLiteral("6901234567890"), "校验位不正确", "Invalid check digit"},
        {Symbology::Ean13, QStringLiteral("69012345678a"), "只能含数字", ""},
        {Symbology::Ean8, QStringLiteral("12345678"), "校验位不正确", "Invalid check digit"},
        {Symbology::Ean8, QStringLiteral("123456789"), "应为7位数字", ""},
        {Symbology::UpcA, QStringLiteral("0123456789"), "应为11位数字", ""},
        {Symbology::Code128, QStringLiteral("宫保"), "含有该码制不能编码的字符",
         "Invalid character"},
        {Symbology::Code39, QStringLiteral("A_B"), "含有该码制不能编码的字符", "Invalid character"},
        // libzint would take lower-case letters as capitals: the symbol would scan as other data.
        {Symbology::Code39, QStringLiteral("abc-12"), "含有该码制不能编码的字符", "小写字母a"},
        {Symbology::Code39, QStringLiteral("AB-x"), "含有该码制不能编码的字符", "小写字母x"},
        {Symbology::Code39, QString(1000, QLatin1Char('A')), "内容长度不符合该码制的要求",
         "too long"},
        {Symbology::QrCode, QString(), "条码内容为空", ""},
    };
    for (const Case& c : cases) {
        // An empty result means the data is accepted, as the ABC check below shows. Every reason
        // must lead the message. An empty detail always passes contains, so only cases with a
        // detail test the text kept behind the reason.
        const QString error = barcode::encodingError(c.symbology, c.data);
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.reason)))
            << c.data.left(20).toStdString() << " -> " << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.detail)))
            << c.data.left(20).toStdString() << " -> " << error.toStdString();
    }
    EXPECT_TRUE(barcode::encodingError(Symbology::Code39, QStringLiteral("ABC")).isEmpty());

    // The designer shows such a value instead of failing.
    BarcodeObject object;
    object.symbology = Symbology::Ean13;
    object.geometry = QRectF(5, 5, 40, 20);
    // Painting invalid EAN-13 data does not throw; the image holds no readable symbol, so the
    // decoder returns an empty list.
    EXPECT_TRUE(renderAndDecode(object, QStringLiteral("bad")).isEmpty());

    // Nor is a box without width: nothing is drawn, and the reason given.
    QImage image(10, 10, QImage::Format_RGB32);
    QPainter painter(&image);
    QString error;
    // drawBarcode returns false and fills the error text out-parameter rather than drawing, here
    // for a rectangle of zero width.
    EXPECT_FALSE(barcode::drawBarcode(painter, Symbology::Code128, QStringLiteral("123"), true,
                                      QRectF(1, 1, 0, 5), 0, &error));
    EXPECT_EQ(error, QStringLiteral("条码区域没有宽度或高度"));
}

// A printer's dot wider than a module merges or drops bars: the object says
// so, with the least box that gives each module a dot, turned as the object
// is; at that size the symbol is drawn one dot a module.
TEST(Barcode, ModulesNarrowerThanADotAreToldWithTheLeastBox) {
    struct Case {
        Symbology symbology;
        int rotation;
        QSizeF box;   // mm
        QSizeF least; // mm; empty: fits
    };
    // 6901234567892 takes 143 Code 128 modules with its quiet zones (17.89
    // mm at 203 dpi), a QR Code of 29 x 29 (3.63 mm).
    const Case cases[] = {
        {Symbology::Code128, 0, {38, 14.5}, {}},
        {Symbology::Code128, 0, {17, 14.5}, {17.89, 14.5}},
        {Symbology::Code128, 90, {14.5, 17}, {14.5, 17.89}},
        {Symbology::QrCode, 0, {3, 10}, {3.63, 10}},
        {Symbology::QrCode, 0, {3, 3}, {3.63, 3.63}},
    };
    // 203 dpi is about 7.99 dots per mm.
    constexpr double kDotsPerMm = 203 / 25.4;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << barcode::symbologyInfo(c.symbology).title << " "
                                          << c.box.width() << " x " << c.box.height());
        BarcodeObject object;
        object.symbology = c.symbology;
        object.rotation = c.rotation;
        object.geometry = QRectF(QPointF(1, 1), c.box);
        QSizeF least;
        // modulesTakeDots returns true when every module gets at least one dot in the current box.
        // When it returns false it fills least, so the expected boolean follows from whether a
        // least size is given.
        ASSERT_EQ(object.modulesTakeDots(QStringLiteral("6901234567892"), kDotsPerMm, &least),
                  c.least.isEmpty());
        if (c.least.isEmpty()) {
            continue;
        }
        // Only a side that is too short grows: the 3 × 10 mm QR box becomes 3.63 × 10, while 3 × 3
        // grows on both sides.
        EXPECT_NEAR(least.width(), c.least.width(), 0.01);
        EXPECT_NEAR(least.height(), c.least.height(), 0.01);
        // Resizing the object to the reported least box must then pass the same check, proving
        // least is really enough and not just an estimate.
        object.geometry.setSize(least);
        EXPECT_TRUE(object.modulesTakeDots(QStringLiteral("6901234567892"), kDotsPerMm, &least));
        // Only Code 128 is checked for bar runs of exactly one dot, drawn on a 30 mm label of 240
        // dots at 203 dpi; QR Codes have no bars to measure this way.
        if (c.symbology == Symbology::Code128) {
            QImage label(qRound(30 * kDotsPerMm), qRound(30 * kDotsPerMm),
                         QImage::Format_Grayscale8);
            label.fill(Qt::white);
            QPainter painter(&label);
            PaintContext context;
            context.unitsPerMm = kDotsPerMm;
            object.paint(painter, context, QStringLiteral("6901234567892"));
            painter.end();
            // Bars upright again, scanned a little below their top.
            const QImage upright = label.transformed(QTransform().rotate(c.rotation));
            EXPECT_TRUE(
                reporttesting::wholeModules(reporttesting::barRunsBelowTop(upright, 10), 1));
        }
    }
}

TEST(Barcode, SymbologiesAreFoundByTheirFileKey) {
    // Every registered description must round-trip through both its key and its id, and the id
    // lookup must return the same object, not a copy.
    for (const barcode::SymbologyInfo* info : barcode::symbologies()) {
        ASSERT_EQ(barcode::symbologyByKey(QLatin1String(info->key)), info);
        EXPECT_EQ(&barcode::symbologyInfo(info->id), info);
    }
    // The count matches the six symbologies exercised above, and an unknown key gives nullptr
    // rather than a fallback.
    EXPECT_EQ(barcode::symbologies().size(), 6u);
    EXPECT_EQ(barcode::symbologyByKey(QStringLiteral("nope")), nullptr);
}
