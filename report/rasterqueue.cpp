#include "rasterqueue.h"

#include "platform/exception.h"
#include "platform/printserver.h"

#include <QFile>

#include <cups/ppd.h>

#include <cmath>
#include <ctime>
#include <memory>

// CUPS marks its PPD interface deprecated, but the label drivers it ships are
// PPD drivers, and their PPD file is the one place that states which input
// they take and how the page header for them is made.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace report {
namespace {

struct PpdCloser {
    void operator()(ppd_file_t* ppd) const { ppdClose(ppd); }
};

// Options of a job, freed with it.
struct JobOptions {
    int count = 0;
    cups_option_t* options = nullptr;
    ~JobOptions() { cupsFreeOptions(count, options); }
};

// Whether a filter line of the PPD (cupsFilter or cupsFilter2) takes CUPS
// raster: its first word is the input type.
bool takesRaster(const char* filter) {
    return QByteArray(filter).startsWith("application/vnd.cups-raster ");
}

// Whether the program's pages fit the header: media of the job's size, one
// bit of black per dot, at one resolution across and along, which is what
// pageBitmap draws.
bool fitsPages(const cups_page_header2_t& header, const QSizeF& mediaMm) {
    const double mmPerPoint = 25.4 / 72;
    return std::abs(header.cupsPageSize[0] * mmPerPoint - mediaMm.width()) <= kMediaToleranceMm &&
           std::abs(header.cupsPageSize[1] * mmPerPoint - mediaMm.height()) <= kMediaToleranceMm &&
           header.cupsBitsPerColor == 1 && header.cupsBitsPerPixel == 1 &&
           header.cupsColorSpace == CUPS_CSPACE_K && header.cupsColorOrder == CUPS_ORDER_CHUNKED &&
           header.HWResolution[0] > 0 && header.HWResolution[0] == header.HWResolution[1] &&
           header.cupsWidth > 0 && header.cupsHeight > 0;
}

} // namespace

std::optional<RasterJob> rasterJob(plat::PrintServer& server, const QString& printer,
                                   const QueueMedia& media, int copies) {
    char path[1024] = "";
    time_t modified = 0;
    const http_status_t status =
        cupsGetPPD3(server.http(), printer.toUtf8().constData(), &modified, path, sizeof path);
    if (status == HTTP_STATUS_NOT_FOUND) {
        return std::nullopt;
    }
    if (status != HTTP_STATUS_OK) {
        throw plat::Exception(
            QStringLiteral("无法读取打印机[%1]的驱动信息: %2").arg(printer, server.lastError()));
    }
    const std::unique_ptr<ppd_file_t, PpdCloser> ppd(ppdOpenFile(path));
    QFile::remove(QFile::decodeName(path));
    if (!ppd) {
        throw plat::Exception(
            QStringLiteral("无法读取打印机[%1]的驱动信息: 驱动文件无法解读").arg(printer));
    }
    bool raster = false;
    for (int i = 0; i < ppd->num_filters && !raster; ++i) {
        raster = takesRaster(ppd->filters[i]);
    }
    if (!raster) {
        return std::nullopt;
    }
    // As the rasteriser and the driver of a CUPS job do: the queue's saved
    // defaults, then the job's options over them.
    JobOptions options;
    options.count =
        cupsAddOption(CUPS_MEDIA, media.name.constData(), options.count, &options.options);
    options.count = cupsAddOption(CUPS_COPIES, QByteArray::number(copies).constData(),
                                  options.count, &options.options);
    ppdMarkDefaults(ppd.get());
    cupsMarkOptions(ppd.get(), options.count, options.options);
    RasterJob result;
    if (cupsRasterInterpretPPD(&result.header, ppd.get(), options.count, options.options,
                               nullptr) != 0 ||
        !fitsPages(result.header, media.sizeMm)) {
        return std::nullopt;
    }
    // A driver that makes copies itself takes their number in the header; for
    // any other CUPS repeats each page as often, one after the other.
    if (ppd->manual_copies) {
        result.pageRepeats = copies;
    } else {
        result.header.NumCopies = static_cast<unsigned>(copies);
    }
    return result;
}

} // namespace report
