#include "report/rasterout.h"

#include "defaultlabels.h"
#include "reporttesting.h"

#include <QByteArray>
#include <QImage>
#include <QMarginsF>
#include <QTemporaryDir>
#include <QTransform>

#include <cups/raster.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace report;
using reporttesting::DefaultLabels;

namespace {

// A raster page read back by libcups: its header and its rows as a grey image.
struct RasterPage {
    cups_page_header2_t header;
    QImage image;
};

struct ReadSource {
    const QByteArray* bytes;
    qsizetype at = 0;
};

ssize_t readFrom(void* context, unsigned char* buffer, size_t length) {
    auto* source = static_cast<ReadSource*>(context);
    const auto n =
        std::min<qsizetype>(static_cast<qsizetype>(length), source->bytes->size() - source->at);
    std::memcpy(buffer, source->bytes->constData() + source->at, static_cast<size_t>(n));
    source->at += n;
    return n;
}

std::vector<RasterPage> readRaster(const QByteArray& bytes) {
    ReadSource source{&bytes};
    cups_raster_t* raster = cupsRasterOpenIO(readFrom, &source, CUPS_RASTER_READ);
    std::vector<RasterPage> pages;
    if (!raster) {
        return pages;
    }
    RasterPage page{};
    while (cupsRasterReadHeader2(raster, &page.header)) {
        page.image = QImage(static_cast<int>(page.header.cupsWidth),
                            static_cast<int>(page.header.cupsHeight), QImage::Format_Grayscale8);
        std::vector<unsigned char> row(page.header.cupsBytesPerLine);
        for (int y = 0; y < page.image.height(); ++y) {
            if (cupsRasterReadPixels(raster, row.data(), page.header.cupsBytesPerLine) == 0) {
                break;
            }
            uchar* out = page.image.scanLine(y);
            for (int x = 0; x < page.image.width(); ++x) {
                out[x] = row[x / 8] & (0x80 >> (x % 8)) ? 0 : 255;
            }
        }
        pages.push_back(page);
    }
    cupsRasterClose(raster);
    return pages;
}

// The header of a job on a 203 dpi label driver without margins, for media
// of sizeMm, as CUPS makes it from the driver file: the size in whole points
// (40 x 30 mm is 113 x 85 pt, 319 x 240 dots), the printable area the whole
// media less marginsPt, and a driver's mark (darkness) that must reach every
// page as it is.
RasterJob labelJob(const QSizeF& sizeMm, const QMarginsF& marginsPt = {}) {
    RasterJob job;
    cups_page_header2_t& h = job.header;
    h.HWResolution[0] = h.HWResolution[1] = 203;
    h.PageSize[0] = static_cast<unsigned>(qRound(sizeMm.width() * 72 / 25.4));
    h.PageSize[1] = static_cast<unsigned>(qRound(sizeMm.height() * 72 / 25.4));
    h.cupsPageSize[0] = static_cast<float>(h.PageSize[0]);
    h.cupsPageSize[1] = static_cast<float>(h.PageSize[1]);
    h.cupsImagingBBox[0] = static_cast<float>(marginsPt.left());
    h.cupsImagingBBox[1] = static_cast<float>(marginsPt.bottom());
    h.cupsImagingBBox[2] = h.cupsPageSize[0] - static_cast<float>(marginsPt.right());
    h.cupsImagingBBox[3] = h.cupsPageSize[1] - static_cast<float>(marginsPt.top());
    h.cupsWidth =
        static_cast<unsigned>((h.cupsImagingBBox[2] - h.cupsImagingBBox[0]) * 203 / 72 + 0.5);
    h.cupsHeight =
        static_cast<unsigned>((h.cupsImagingBBox[3] - h.cupsImagingBBox[1]) * 203 / 72 + 0.5);
    h.cupsBitsPerColor = h.cupsBitsPerPixel = 1;
    h.cupsBytesPerLine = (h.cupsWidth + 7) / 8;
    h.cupsColorSpace = CUPS_CSPACE_K;
    h.cupsCompression = 84;
    h.NumCopies = 1;
    return job;
}

std::vector<RasterPage> rasterOf(const PreparedReport& prepared, const RasterJob& job,
                                 PageTurn turn = PageTurn::None) {
    QByteArray bytes;
    EXPECT_TRUE(writeCupsRaster(
        prepared, job,
        [&](const char* data, qsizetype size) {
            bytes.append(data, size);
            return true;
        },
        [](int) { return true; }, turn));
    return readRaster(bytes);
}

} // namespace

TEST(CupsRaster, EveryLabelIsOneBlackPageAtThePrintersResolution) {
    DefaultLabels labels;
    const RasterJob job = labelJob({40, 30});
    QByteArray bytes;
    std::vector<int> pagesDone;
    EXPECT_TRUE(writeCupsRaster(
        *labels.report.prepared(), job,
        [&](const char* data, qsizetype size) {
            bytes.append(data, size);
            return true;
        },
        [&](int pages) {
            pagesDone.push_back(pages);
            return true;
        }));
    EXPECT_EQ(pagesDone, (std::vector<int>{1, 2, 3}));

    const std::vector<RasterPage> pages = readRaster(bytes);
    ASSERT_EQ(pages.size(), 3u);
    QTemporaryDir dir;
    for (size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i);
        // The job's header, the driver's marks included.
        const cups_page_header2_t& h = pages[i].header;
        EXPECT_EQ(h.cupsWidth, 319u);
        EXPECT_EQ(h.cupsHeight, 240u);
        EXPECT_EQ(h.HWResolution[0], 203u);
        EXPECT_EQ(h.PageSize[0], 113u);
        EXPECT_EQ(h.PageSize[1], 85u);
        EXPECT_EQ(h.cupsBitsPerPixel, 1u);
        EXPECT_EQ(h.cupsColorSpace, CUPS_CSPACE_K);
        EXPECT_EQ(h.cupsCompression, 84u);

        // The page as drawn: the same dots, the barcode scans, its modules
        // are 2 dots each (at most 143 modules in the 38 mm box).
        const QImage& image = pages[i].image;
        EXPECT_EQ(image, pageBitmap(*labels.report.prepared(), static_cast<int>(i), job.header)
                             .convertToFormat(QImage::Format_Grayscale8));
        const QString png = dir.filePath(QStringLiteral("page%1.png").arg(i));
        image.save(png);
        EXPECT_EQ(reporttesting::decodeImage(png), QStringList{DefaultLabels::decoded()[i]});
        EXPECT_TRUE(reporttesting::wholeModules(reporttesting::barRuns(image, 140), 2));
    }
}

// A page turned onto media of the other shape: its top along the media's
// left edge, the header giving the turned size.
TEST(CupsRaster, ATurnedPageIsTheUprightPageTurnedAQuarterAnticlockwise) {
    DefaultLabels labels;
    const std::vector<RasterPage> pages =
        rasterOf(*labels.report.prepared(), labelJob({30, 40}), PageTurn::QuarterLeft);
    ASSERT_EQ(pages.size(), 3u);
    for (size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pages[i].header.cupsWidth, 240u);
        EXPECT_EQ(pages[i].header.cupsHeight, 319u);
        const QImage upright =
            pageBitmap(*labels.report.prepared(), static_cast<int>(i), labelJob({40, 30}).header)
                .convertToFormat(QImage::Format_Grayscale8);
        // Turned back a quarter clockwise, it is the upright label: the same
        // bars dot for dot, the text as the rasteriser draws it turned.
        const QImage back = pages[i].image.transformed(QTransform().rotate(90));
        reporttesting::expectDefaultLabelAt203Dpi(back, DefaultLabels::decoded()[i]);
        EXPECT_EQ(reporttesting::barRuns(back, 140), reporttesting::barRuns(upright, 140));
        EXPECT_LT(reporttesting::unmatchedInk(back, upright, 1), 0.02);
        EXPECT_LT(reporttesting::unmatchedInk(upright, back, 1), 0.02);
    }
}

// The raster holds the printable area only, from its corner at the nearest
// whole dot, as CUPS's rasterisers render a page for a driver with margins:
// the page as a driver without margins gets it, less the margins.
TEST(CupsRaster, APageIsDrawnOverThePrintableAreaFromItsCornerOnWholeDots) {
    DefaultLabels labels;
    // 2 pt (5.6 dots) left, 3 pt bottom, 4 pt right, 14.9 pt (42 dots) top.
    const RasterJob margins = labelJob({40, 30}, QMarginsF(2, 14.9, 4, 3));
    const std::vector<RasterPage> pages = rasterOf(*labels.report.prepared(), margins);
    ASSERT_EQ(pages.size(), 3u);
    for (size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i);
        const QImage whole =
            pageBitmap(*labels.report.prepared(), static_cast<int>(i), labelJob({40, 30}).header)
                .convertToFormat(QImage::Format_Grayscale8);
        EXPECT_EQ(pages[i].image.size(), QSize(302, 189));
        EXPECT_EQ(pages[i].image, whole.copy(6, 42, 302, 189));
    }
}

// A driver that makes no copies itself gets each page as often as the job
// has copies, one after the other, as CUPS repeats the pages of a document
// for it.
TEST(CupsRaster, EachPageIsRepeatedAsTheJobAsks) {
    DefaultLabels labels;
    RasterJob job = labelJob({40, 30});
    job.pageRepeats = 2;
    const std::vector<RasterPage> pages = rasterOf(*labels.report.prepared(), job);
    ASSERT_EQ(pages.size(), 6u);
    for (size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pages[i].image,
                  pageBitmap(*labels.report.prepared(), static_cast<int>(i / 2), job.header)
                      .convertToFormat(QImage::Format_Grayscale8));
    }
}

TEST(CupsRaster, ARefusingSinkOrAStopEndsTheOutput) {
    DefaultLabels labels;
    // Refused at the start, in the first page's header, in its rows.
    for (qsizetype limit : {0, 100, 4000}) {
        SCOPED_TRACE(limit);
        qsizetype taken = 0;
        bool askedAfterRefusal = false;
        bool refused = false;
        const ByteSink sink = [&](const char*, qsizetype size) {
            askedAfterRefusal = askedAfterRefusal || refused;
            if (taken + size > limit) {
                refused = true;
                return false;
            }
            taken += size;
            return true;
        };
        EXPECT_FALSE(writeCupsRaster(*labels.report.prepared(), labelJob({40, 30}), sink,
                                     [](int) { return true; }));
        EXPECT_TRUE(refused);
        EXPECT_FALSE(askedAfterRefusal);
    }

    // Stopped after the first page: the second is not drawn.
    QByteArray bytes;
    EXPECT_FALSE(writeCupsRaster(
        *labels.report.prepared(), labelJob({40, 30}),
        [&](const char* data, qsizetype size) {
            bytes.append(data, size);
            return true;
        },
        [](int pages) { return pages < 1; }));
    EXPECT_EQ(readRaster(bytes).size(), 1u);
}
