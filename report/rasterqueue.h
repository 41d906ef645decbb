#pragma once

#include <QString>

#include <cups/cups.h>

namespace report {

// The resolution, in dots per inch, at which the driver of a print queue
// takes 1-bit black CUPS raster (the thermal label drivers); 0 when it takes
// other input or the queue has no driver file, and such a queue gets PDF.
// Asks the print server over http (CUPS_HTTP_DEFAULT: the default server)
// for the queue's driver file; raises plat::Exception naming the printer
// when the server cannot hand it out.
int rasterResolution(http_t* http, const QString& printer);

} // namespace report
