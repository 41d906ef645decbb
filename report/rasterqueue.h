#pragma once

#include <QString>

namespace plat {
class PrintServer;
}

namespace report {

// The resolution, in dots per inch, at which the driver of a print queue
// takes 1-bit black CUPS raster (the thermal label drivers); 0 when it takes
// other input or the queue has no driver file, and such a queue gets PDF.
// Asks the print server for the queue's driver file; raises plat::Exception
// naming the printer and the reason when the server cannot hand it out.
int rasterResolution(plat::PrintServer& server, const QString& printer);

} // namespace report
