#include "rasterqueue.h"

#include "platform/exception.h"
#include "platform/printserver.h"

#include <QFile>

#include <cups/ppd.h>

#include <ctime>
#include <memory>

// CUPS marks its PPD interface deprecated, but the label drivers it ships are
// PPD drivers, and their PPD file is the one place that states which input
// they take.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace report {
namespace {

struct PpdCloser {
    void operator()(ppd_file_t* ppd) const { ppdClose(ppd); }
};

// Whether a filter line of the PPD (cupsFilter or cupsFilter2) takes CUPS
// raster: its first word is the input type.
bool takesRaster(const char* filter) {
    return QByteArray(filter).startsWith("application/vnd.cups-raster ");
}

} // namespace

int rasterResolution(plat::PrintServer& server, const QString& printer) {
    char path[1024] = "";
    time_t modified = 0;
    const http_status_t status =
        cupsGetPPD3(server.http(), printer.toUtf8().constData(), &modified, path, sizeof path);
    if (status == HTTP_STATUS_NOT_FOUND) {
        return 0;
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
        return 0;
    }
    // The page header the driver expects with the queue's default options,
    // as CUPS's own rasterisers build it.
    ppdMarkDefaults(ppd.get());
    cups_page_header2_t header{};
    if (cupsRasterInterpretPPD(&header, ppd.get(), 0, nullptr, nullptr) != 0 ||
        header.cupsBitsPerColor != 1 || header.cupsColorSpace != CUPS_CSPACE_K ||
        header.HWResolution[0] != header.HWResolution[1]) {
        return 0;
    }
    return static_cast<int>(header.HWResolution[0]);
}

} // namespace report
