#pragma once

#include "printjob.h"

#include <QImage>
#include <QtGlobal>

#include <functional>

namespace report {

class PreparedReport;

// Takes the next bytes of an output stream; false when they cannot be taken,
// which ends the output with an error.
using ByteSink = std::function<bool(const char* data, qsizetype size)>;

// How a page goes onto the media: as drawn, or turned a quarter anticlockwise
// (its top along the media's left edge), as the print server turns a
// landscape PDF page onto upright paper.
enum class PageTurn { None, QuarterLeft };

// One page drawn on white at dpi, the size of the page in whole dots (turned
// as asked), as a 1-bit image whose set bits (colour index 1, black) are the
// dots to print.
QImage pageBitmap(const PreparedReport& prepared, int page, int dpi,
                  PageTurn turn = PageTurn::None);

// Writes every page as CUPS raster for a printer of dpi dots per inch: one
// bit of black per dot, page after page into sink, so that a print job can
// take the pages as they are drawn, each turned as asked. pageDone is told
// after each page. Returns false, writing nothing more, when sink refuses
// bytes or pageDone says stop.
bool writeCupsRaster(const PreparedReport& prepared, int dpi, const ByteSink& sink,
                     const PageDone& pageDone, PageTurn turn = PageTurn::None);

} // namespace report
