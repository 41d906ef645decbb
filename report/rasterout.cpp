/*
 * Renders prepared report pages as 1-bit bitmaps at a CUPS page header's resolution and streams
 * them into a byte sink as compressed CUPS raster. writeCupsRaster opens the raster stream over
 * writeToSink, draws each page once with pageBitmap, and writes its header and rows pageRepeats
 * times before calling pageDone. Pages are painted in greyscale first; a threshold then turns them
 * into the mono bitmap whose rows go out unchanged.
 */
#include "rasterout.h"

#include "paint.h"
#include "prepare.h"

#include <QPainter>

#include <cups/raster.h>

#include <memory>

namespace report {
namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kPointsPerInch = 72;

struct RasterCloser {
    void operator()(cups_raster_t* raster) const { cupsRasterClose(raster); }
};
using RasterPtr = std::unique_ptr<cups_raster_t, RasterCloser>;

// Adapts the sink to the raster writer's callback. The whole buffer counts as written when the
// sink takes it, and -1 reports a refusal.
ssize_t writeToSink(void* context, unsigned char* buffer, size_t length) {
    const ByteSink& sink = *static_cast<const ByteSink*>(context);
    return sink(reinterpret_cast<const char*>(buffer), static_cast<qsizetype>(length))
               ? static_cast<ssize_t>(length)
               : -1;
}

} // namespace

QImage pageBitmap(const PreparedReport& prepared, int page, const cups_page_header2_t& header,
                  PageTurn turn) {
    // Only the resolution across is read; rasterJob takes only headers whose two resolutions
    // match.
    const int dpi = static_cast<int>(header.HWResolution[0]);
    const double dotsPerMm = dpi / kMmPerInch;
    const double dotsPerPoint = dpi / kPointsPerInch;
    // At 203 dpi this is 203 / 25.4 ≈ 7.992 dots per mm, stored as 7992 dots per metre.
    const int dotsPerMeter = qRound(dotsPerMm * 1000);
    QImage grey(static_cast<int>(header.cupsWidth), static_cast<int>(header.cupsHeight),
                QImage::Format_Grayscale8);
    grey.setDotsPerMeterX(dotsPerMeter);
    grey.setDotsPerMeterY(dotsPerMeter);
    grey.fill(Qt::white);
    QPainter painter(&grey);
    // The media's top left corner, from the printable area's (the header's
    // box counts from the media's bottom left, in points).
    painter.translate(-qRound(header.cupsImagingBBox[0] * dotsPerPoint),
                      -qRound((header.cupsPageSize[1] - header.cupsImagingBBox[3]) * dotsPerPoint));
    if (turn == PageTurn::QuarterLeft) {
        // The page's top-left corner at the bottom left: a quarter turn on
        // the dot grid, so every dot keeps its place on the page.
        const double pageWidth = prepared.reportTemplate().page.pageSize().width();
        // After the -90 turn, the page's x axis points up, so the origin moves down by the page
        // width in whole dots: a 100 mm page at 203 dpi gives qRound(799.2) = 799.
        painter.translate(0, qRound(pageWidth * dotsPerMm));
        painter.rotate(-90);
    }
    paintPage(painter, prepared, page, dotsPerMm);
    painter.end();

    // Smoothed edges (text) print where they are at least half dark.
    QImage bitmap(grey.size(), QImage::Format_Mono);
    bitmap.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    bitmap.setDotsPerMeterX(dotsPerMeter);
    bitmap.setDotsPerMeterY(dotsPerMeter);
    // Index 0 is white, so the bitmap starts blank and the loop only sets dark dots.
    bitmap.fill(0);
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* in = grey.constScanLine(y);
        uchar* out = bitmap.scanLine(y);
        for (int x = 0; x < grey.width(); ++x) {
            if (in[x] < 128) {
                // Format_Mono packs 8 dots per byte, most significant bit first: x = 10 sets bit
                // 0x20 of byte 1.
                out[x / 8] |= static_cast<uchar>(0x80 >> (x % 8));
            }
        }
    }
    return bitmap;
}

bool writeCupsRaster(const PreparedReport& prepared, const RasterJob& job, const ByteSink& sink,
                     const PageDone& pageDone, PageTurn turn) {
    // The sink's address is writeToSink's context. The raster is closed when this function
    // returns, while the sink is still alive.
    RasterPtr raster(
        cupsRasterOpenIO(writeToSink, const_cast<ByteSink*>(&sink), CUPS_RASTER_WRITE_COMPRESSED));
    if (!raster) {
        return false;
    }
    for (int page = 0; page < prepared.pageCount(); ++page) {
        // Drawn once, however many repeats are written.
        const QImage bitmap = pageBitmap(prepared, page, job.header, turn);
        for (int repeat = 0; repeat < job.pageRepeats; ++repeat) {
            cups_page_header2_t header = job.header;
            if (!cupsRasterWriteHeader2(raster.get(), &header)) {
                return false;
            }
            for (int y = 0; y < bitmap.height(); ++y) {
                if (cupsRasterWritePixels(raster.get(), const_cast<uchar*>(bitmap.constScanLine(y)),
                                          header.cupsBytesPerLine) == 0) {
                    return false;
                }
            }
        }
        // Counts report pages, not repeats: 3 pages at 2 repeats report 1, 2 and 3.
        if (!pageDone(page + 1)) {
            return false;
        }
    }
    return true;
}

} // namespace report
