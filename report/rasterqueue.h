#pragma once

#include "printjob.h"

#include <QString>

#include <cups/raster.h>

#include <optional>

namespace plat {
class PrintServer;
}

namespace report {

// How a print queue's driver takes a job as CUPS raster.
struct RasterJob {
    // The page header of every page, as CUPS's own rasterisers make it for
    // this job: the queue's driver file with its saved defaults and the
    // job's media and copies marked. It gives the resolution, the printable
    // area (the raster's size and where on the media it starts), the copies
    // where the driver makes them and the driver's settings (darkness, label
    // top, media type ...).
    cups_page_header2_t header{};
    // How often each page goes into the raster in a row: the job's copies
    // where the driver makes no copies itself, as CUPS repeats the pages of a
    // document for such a driver; else 1.
    int pageRepeats = 1;
};

// The raster job for copies of a document on media (queueMedia) when the
// queue's driver takes 1-bit black CUPS raster at one resolution across and
// along (the thermal label drivers, the black and white laser drivers) for
// that media; nothing when it takes other input or another raster, its
// driver file does not know the media, or the queue has no driver file:
// such a queue gets PDF. Asks the print server for the queue's driver file;
// raises plat::Exception naming the printer and the reason when the server
// cannot hand it out.
std::optional<RasterJob> rasterJob(plat::PrintServer& server, const QString& printer,
                                   const QueueMedia& media, int copies);

} // namespace report
