#include "report/output.h"
#include "report/ui/previewwindow.h"

#include "tests/report/defaultlabels.h"
#include "tests/report/reporttesting.h"
#include "zoomsteps.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace report;
using reporttesting::DefaultLabels;

// The preview shows each barcode as wide as it prints, upright or turned a
// quarter, at the opening zoom, zoomed out and zoomed in: within a screen
// pixel of the PDF of the same labels.
TEST(PreviewWindow, DrawsEveryBarcodeAsWideAsItPrints) {
    struct Case {
        const char* what;
        int rotation;
        QRectF geometry; // mm
        // A line along the symbol, through its bars.
        QRectF (*line)(double perMm, const QPointF& origin);
    };
    const Case cases[] = {
        {"upright", 0, QRectF(1, 14.5, 38, 14.5),
         [](double perMm, const QPointF& origin) {
             return QRectF(origin + QPointF(1, 20) * perMm, QSizeF(38 * perMm, 1));
         }},
        {"turned", 90, QRectF(1, 1, 14.5, 28),
         [](double perMm, const QPointF& origin) {
             return QRectF(origin + QPointF(4, 1) * perMm, QSizeF(1, 28 * perMm));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DefaultLabels labels;
        ReportTemplate& tpl = labels.report.content();
        // The barcode alone on the label.
        std::erase_if(tpl.objects,
                      [](const auto& object) { return object->kind() != ObjectKind::Barcode; });
        ASSERT_EQ(tpl.objects.size(), 1u);
        auto& code = static_cast<BarcodeObject&>(*tpl.objects.front());
        code.rotation = c.rotation;
        code.geometry = c.geometry;
        labels.report.prepareReport();

        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("labels.pdf"));
        exportPdf(*labels.report.prepared(), pdf);
        const std::vector<QImage> pages = reporttesting::pdfPageImages(pdf, out.path(), 600);
        ASSERT_EQ(pages.size(), 3u);
        const double dotsPerMm = 600 / 25.4;
        const double printedMm =
            reporttesting::inkSpan(pages[0], c.line(dotsPerMm, QPointF()).toRect()) / dotsPerMm;
        ASSERT_GT(printedMm, 20);

        PreviewWindow preview(labels.report);
        preview.show();
        reporttesting::atThreeZooms(
            &preview, [&] { return preview.zoom(); },
            [&] {
                auto* view = preview.findChild<PageView*>();
                const double k = preview.zoom() * view->logicalDpiX() / 25.4;
                // The page lies in the middle of the view.
                const QPointF page((view->width() - std::ceil(40 * k)) / 2,
                                   (view->height() - std::ceil(30 * k)) / 2);
                const QImage shown =
                    view->grab().toImage().convertToFormat(QImage::Format_Grayscale8);
                EXPECT_NEAR(reporttesting::inkSpan(shown, c.line(k, page).toRect()), printedMm * k,
                            1.0);
            });
    }
}
