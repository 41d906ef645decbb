#include "rasterout.h"

#include "paint.h"
#include "prepare.h"

#include <QPainter>

#include <cups/raster.h>

#include <cmath>
#include <memory>

namespace report {
namespace {

constexpr double kMmPerInch = 25.4;

struct RasterCloser {
    void operator()(cups_raster_t* raster) const { cupsRasterClose(raster); }
};
using RasterPtr = std::unique_ptr<cups_raster_t, RasterCloser>;

ssize_t writeToSink(void* context, unsigned char* buffer, size_t length) {
    const ByteSink& sink = *static_cast<const ByteSink*>(context);
    return sink(reinterpret_cast<const char*>(buffer), static_cast<qsizetype>(length))
               ? static_cast<ssize_t>(length)
               : -1;
}

// The page header of a 1-bit black raster page of bitmap's size at dpi.
cups_page_header2_t pageHeader(const QImage& bitmap, int dpi) {
    cups_page_header2_t header{};
    const double widthPoints = bitmap.width() * 72.0 / dpi;
    const double heightPoints = bitmap.height() * 72.0 / dpi;
    header.HWResolution[0] = header.HWResolution[1] = static_cast<unsigned>(dpi);
    header.PageSize[0] = static_cast<unsigned>(std::lround(widthPoints));
    header.PageSize[1] = static_cast<unsigned>(std::lround(heightPoints));
    header.ImagingBoundingBox[2] = header.PageSize[0];
    header.ImagingBoundingBox[3] = header.PageSize[1];
    header.NumCopies = 1;
    header.cupsWidth = static_cast<unsigned>(bitmap.width());
    header.cupsHeight = static_cast<unsigned>(bitmap.height());
    header.cupsBitsPerColor = 1;
    header.cupsBitsPerPixel = 1;
    header.cupsBytesPerLine = (header.cupsWidth + 7) / 8;
    header.cupsColorOrder = CUPS_ORDER_CHUNKED;
    header.cupsColorSpace = CUPS_CSPACE_K;
    header.cupsNumColors = 1;
    header.cupsPageSize[0] = static_cast<float>(widthPoints);
    header.cupsPageSize[1] = static_cast<float>(heightPoints);
    header.cupsImagingBBox[2] = header.cupsPageSize[0];
    header.cupsImagingBBox[3] = header.cupsPageSize[1];
    return header;
}

} // namespace

QImage pageBitmap(const PreparedReport& prepared, int page, int dpi, PageTurn turn) {
    const QSizeF mm = prepared.reportTemplate().page.pageSize();
    const double dotsPerMm = dpi / kMmPerInch;
    const int dotsPerMeter = qRound(dpi / kMmPerInch * 1000);
    const QSize dots(qRound(mm.width() * dotsPerMm), qRound(mm.height() * dotsPerMm));
    QImage grey(turn == PageTurn::QuarterLeft ? dots.transposed() : dots,
                QImage::Format_Grayscale8);
    grey.setDotsPerMeterX(dotsPerMeter);
    grey.setDotsPerMeterY(dotsPerMeter);
    grey.fill(Qt::white);
    QPainter painter(&grey);
    if (turn == PageTurn::QuarterLeft) {
        // The page's top-left corner at the bottom left: a quarter turn on
        // the dot grid, so every dot keeps its place on the page.
        painter.translate(0, dots.width());
        painter.rotate(-90);
    }
    paintPage(painter, prepared, page, dotsPerMm);
    painter.end();

    // Smoothed edges (text) print where they are at least half dark.
    QImage bitmap(grey.size(), QImage::Format_Mono);
    bitmap.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    bitmap.setDotsPerMeterX(dotsPerMeter);
    bitmap.setDotsPerMeterY(dotsPerMeter);
    bitmap.fill(0);
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* in = grey.constScanLine(y);
        uchar* out = bitmap.scanLine(y);
        for (int x = 0; x < grey.width(); ++x) {
            if (in[x] < 128) {
                out[x / 8] |= static_cast<uchar>(0x80 >> (x % 8));
            }
        }
    }
    return bitmap;
}

bool writeCupsRaster(const PreparedReport& prepared, int dpi, const ByteSink& sink,
                     const PageDone& pageDone, PageTurn turn) {
    RasterPtr raster(
        cupsRasterOpenIO(writeToSink, const_cast<ByteSink*>(&sink), CUPS_RASTER_WRITE_COMPRESSED));
    if (!raster) {
        return false;
    }
    for (int page = 0; page < prepared.pageCount(); ++page) {
        const QImage bitmap = pageBitmap(prepared, page, dpi, turn);
        cups_page_header2_t header = pageHeader(bitmap, dpi);
        if (!cupsRasterWriteHeader2(raster.get(), &header)) {
            return false;
        }
        for (int y = 0; y < bitmap.height(); ++y) {
            if (cupsRasterWritePixels(raster.get(), const_cast<uchar*>(bitmap.constScanLine(y)),
                                      header.cupsBytesPerLine) == 0) {
                return false;
            }
        }
        if (!pageDone(page + 1)) {
            return false;
        }
    }
    return true;
}

} // namespace report
