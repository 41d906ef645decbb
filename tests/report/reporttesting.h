#pragma once

// Helpers shared by the report and print library tests: the label data set
// as the program builds it, and barcode decoding of rendered pages.
#include "platform/dataset.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace reporttesting {

struct Item {
    QString code;
    QString name;
    QString size;
    QString barcode;
    int64_t salePrice = 0; // ten-thousandths
};

// The nine fields of the program's label data, one record per item.
inline std::unique_ptr<plat::DataSet> labelDataSet(const std::vector<Item>& items) {
    auto ds = std::make_unique<plat::DataSet>();
    for (const char* name : {"编号", "名称", "英文名称", "其他名称", "规格", "条码"}) {
        ds->addFieldDef(QString::fromUtf8(name), plat::FieldType::String, 200);
    }
    ds->addFieldDef(QStringLiteral("标准价格"), plat::FieldType::Currency);
    ds->addFieldDef(QStringLiteral("销售价格"), plat::FieldType::Currency);
    ds->addFieldDef(QStringLiteral("备注"), plat::FieldType::String, 200);
    ds->createDataSet();
    for (const Item& item : items) {
        ds->appendRecord({item.code, item.name, QString(), QString(), item.size, item.barcode,
                          plat::Currency{item.salePrice}, plat::Currency{item.salePrice},
                          QString()});
    }
    ds->first();
    return ds;
}

// Two items of the catalogue, as a sheet of two labels shows them.
inline std::unique_ptr<plat::DataSet> twoItemsDataSet() {
    return labelDataSet({{QStringLiteral("1001"), QStringLiteral("宫保鸡丁"),
                          QStringLiteral("大份"), QStringLiteral("6901234567892"), 125000},
                         {QStringLiteral("1002"), QStringLiteral("鱼香肉丝"),
                          QStringLiteral("小份"), QStringLiteral("6901234567885"), 99900}});
}

inline QString run(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// What zbarimg reads from an image file, one symbol a line ("CODE-128:...").
inline QStringList decodeImage(const QString& path) {
    return run(QStringLiteral("zbarimg"), {QStringLiteral("-q"), path})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Every page of a PDF rendered into dir, and decoded: the symbols of each
// page, in page order. Rendered at 600 dpi, the resolution the library draws
// its PDFs at: its bars lie on that grid, and halving it smooths every other
// bar edge into a half-grey pixel, which zbarimg sometimes fails to read at
// exactly 300 dpi (but reads at 290 or 310).
inline std::vector<QStringList> decodePdfPages(const QString& pdf, const QString& dir) {
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("600"),
                                     QStringLiteral("-png"), pdf, dir + QStringLiteral("/page")});
    std::vector<QStringList> pages;
    const QDir folder(dir);
    for (const QString& png :
         folder.entryList({QStringLiteral("page*.png")}, QDir::Files, QDir::Name)) {
        pages.push_back(decodeImage(folder.filePath(png)));
    }
    return pages;
}

// Every page of a PDF as a grey image at the given resolution.
inline std::vector<QImage> pdfPageImages(const QString& pdf, const QString& dir, int dpi = 150) {
    const QString prefix = dir + QStringLiteral("/img");
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi),
                                     QStringLiteral("-gray"), QStringLiteral("-png"), pdf, prefix});
    std::vector<QImage> pages;
    const QDir folder(dir);
    for (const QString& png :
         folder.entryList({QStringLiteral("img*.png")}, QDir::Files, QDir::Name)) {
        pages.push_back(QImage(folder.filePath(png)).convertToFormat(QImage::Format_Grayscale8));
        QFile::remove(folder.filePath(png));
    }
    return pages;
}

// The share of the inked pixels of a that have no inked pixel of b within
// radius pixels: 0 when b shows everything a shows, up to a pixel's shift.
inline double unmatchedInk(const QImage& a, const QImage& b, int radius = 2) {
    const auto inked = [](const QImage& image, int x, int y) {
        return x >= 0 && y >= 0 && x < image.width() && y < image.height() &&
               image.constScanLine(y)[x] < 128;
    };
    int ink = 0;
    int unmatched = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (!inked(a, x, y)) {
                continue;
            }
            ++ink;
            bool found = false;
            for (int dy = -radius; dy <= radius && !found; ++dy) {
                for (int dx = -radius; dx <= radius && !found; ++dx) {
                    found = inked(b, x + dx, y + dy);
                }
            }
            unmatched += found ? 0 : 1;
        }
    }
    return ink == 0 ? 0 : static_cast<double>(unmatched) / ink;
}

// The widths of the dark and light runs along one row of a grey image, from
// its first dark pixel to its last: bar, space, bar ... .
inline std::vector<int> barRuns(const QImage& grey, int y) {
    const uchar* line = grey.constScanLine(y);
    std::vector<int> runs;
    bool dark = true;
    for (int x = 0; x < grey.width(); ++x) {
        const bool pixelDark = line[x] < 128;
        if (runs.empty() && !pixelDark) {
            continue;
        }
        if (!runs.empty() && pixelDark == dark) {
            ++runs.back();
        } else {
            runs.push_back(1);
            dark = pixelDark;
        }
    }
    if (!runs.empty() && !dark) {
        runs.pop_back();
    }
    return runs;
}

// The runs of barRuns along the row `below` rows under the top of the first
// bars of a grey image with upright bars.
inline std::vector<int> barRunsBelowTop(const QImage& grey, int below) {
    int top = 0;
    while (top < grey.height() && barRuns(grey, top).empty()) {
        ++top;
    }
    return barRuns(grey, top + below);
}

// How far the dark pixels of a grey image reach along a line one pixel wide
// (a row or a column): from the first to the last, in pixels; 0 without any.
inline int inkSpan(const QImage& grey, const QRect& line) {
    int first = -1;
    int last = -1;
    int at = 0;
    for (int y = line.top(); y <= line.bottom(); ++y) {
        for (int x = line.left(); x <= line.right(); ++x, ++at) {
            if (grey.constScanLine(y)[x] < 128) {
                first = first < 0 ? at : first;
                last = at;
            }
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

// Holds when every bar and space of runs is a whole number of modules of
// `module` dots, and the narrowest bar and the narrowest space are one module.
inline ::testing::AssertionResult wholeModules(const std::vector<int>& runs, int module) {
    QStringList shown;
    for (int run : runs) {
        shown << QString::number(run);
    }
    const auto fail = [&](const char* what) {
        return ::testing::AssertionFailure()
               << what << " (module " << module << " dots): " << shown.join(' ').toStdString();
    };
    if (runs.size() < 3) {
        return fail("no bars");
    }
    int narrowBar = runs[0];
    int narrowSpace = runs[1];
    for (size_t i = 0; i < runs.size(); ++i) {
        if (runs[i] % module != 0) {
            return fail("a run is no whole number of modules");
        }
        (i % 2 == 0 ? narrowBar : narrowSpace) =
            std::min(i % 2 == 0 ? narrowBar : narrowSpace, runs[i]);
    }
    if (narrowBar != module || narrowSpace != module) {
        return fail("narrow bar and narrow space differ from one module");
    }
    return ::testing::AssertionSuccess();
}

// Checks one label of the default template as a 203 dpi printer prints it:
// 40 x 30 mm as the label driver file gives it (113 x 85 pt: 319 x 240 dots;
// EPL fills its last byte: 320), upright (its barcode scans below the 14 mm
// line and nothing scans above it), the barcode reads as `symbol`, and every
// bar and space is a whole number of 2-dot modules.
inline void expectDefaultLabelAt203Dpi(const QImage& label, const QString& symbol) {
    ASSERT_TRUE(label.width() == 319 || label.width() == 320) << label.width();
    ASSERT_EQ(label.height(), 240);
    const QImage grey = label.convertToFormat(QImage::Format_Grayscale8);
    QTemporaryDir dir;
    const auto decode = [&](const QImage& image, const QString& name) {
        const QString path = dir.filePath(name);
        image.save(path);
        return decodeImage(path);
    };
    EXPECT_EQ(decode(grey, QStringLiteral("label.png")), QStringList{symbol});
    EXPECT_EQ(decode(grey.copy(0, 110, grey.width(), 130), QStringLiteral("lower.png")),
              QStringList{symbol});
    EXPECT_EQ(decode(grey.copy(0, 0, grey.width(), 110), QStringLiteral("upper.png")),
              QStringList());
    EXPECT_TRUE(wholeModules(barRuns(grey, 140), 2));
}

} // namespace reporttesting
