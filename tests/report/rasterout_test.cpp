#include "report/rasterout.h"

#include "defaultlabels.h"
#include "reporttesting.h"

#include <QByteArray>
#include <QImage>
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

} // namespace

TEST(CupsRaster, EveryLabelIsOneBlackPageAtThePrintersResolution) {
    DefaultLabels labels;
    QByteArray bytes;
    std::vector<int> pagesDone;
    EXPECT_TRUE(writeCupsRaster(
        *labels.report.prepared(), 203,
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
        const cups_page_header2_t& h = pages[i].header;
        // 40 x 30 mm at 203 dpi.
        EXPECT_EQ(h.cupsWidth, 320u);
        EXPECT_EQ(h.cupsHeight, 240u);
        EXPECT_EQ(h.HWResolution[0], 203u);
        EXPECT_EQ(h.HWResolution[1], 203u);
        EXPECT_EQ(h.PageSize[0], 113u);
        EXPECT_EQ(h.PageSize[1], 85u);
        EXPECT_NEAR(h.cupsPageSize[0], 40 * 72 / 25.4, 0.5);
        EXPECT_NEAR(h.cupsPageSize[1], 30 * 72 / 25.4, 0.5);
        EXPECT_EQ(h.cupsBitsPerColor, 1u);
        EXPECT_EQ(h.cupsBitsPerPixel, 1u);
        EXPECT_EQ(h.cupsBytesPerLine, 40u);
        EXPECT_EQ(h.cupsColorSpace, CUPS_CSPACE_K);

        // The page as drawn: the same dots, the barcode scans, its modules
        // are 2 dots each (at most 143 modules in the 38 mm box).
        const QImage& image = pages[i].image;
        EXPECT_EQ(image, pageBitmap(*labels.report.prepared(), static_cast<int>(i), 203)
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
    QByteArray bytes;
    EXPECT_TRUE(writeCupsRaster(
        *labels.report.prepared(), 203,
        [&](const char* data, qsizetype size) {
            bytes.append(data, size);
            return true;
        },
        [](int) { return true; }, PageTurn::QuarterLeft));
    const std::vector<RasterPage> pages = readRaster(bytes);
    ASSERT_EQ(pages.size(), 3u);
    for (size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pages[i].header.cupsWidth, 240u);
        EXPECT_EQ(pages[i].header.cupsHeight, 320u);
        EXPECT_EQ(pages[i].header.PageSize[0], 85u);
        EXPECT_EQ(pages[i].header.PageSize[1], 113u);
        const QImage upright = pageBitmap(*labels.report.prepared(), static_cast<int>(i), 203)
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
        EXPECT_FALSE(
            writeCupsRaster(*labels.report.prepared(), 203, sink, [](int) { return true; }));
        EXPECT_TRUE(refused);
        EXPECT_FALSE(askedAfterRefusal);
    }

    // Stopped after the first page: the second is not drawn.
    QByteArray bytes;
    EXPECT_FALSE(writeCupsRaster(
        *labels.report.prepared(), 203,
        [&](const char* data, qsizetype size) {
            bytes.append(data, size);
            return true;
        },
        [](int pages) { return pages < 1; }));
    EXPECT_EQ(readRaster(bytes).size(), 1u);
}
