#pragma once

#include "printjob.h"
#include "rasterqueue.h"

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

// One page on the media as a raster page of header shows it: drawn on white
// at the header's resolution (turned onto the media as asked), of which the
// printable area that the header gives (cupsWidth x cupsHeight dots from its
// corner) is kept, as CUPS's rasterisers render a page for the driver. The
// area starts at the nearest whole dot, so that every bar stays whole dots.
// A 1-bit image whose set bits (colour index 1, black) are the dots to print.
QImage pageBitmap(const PreparedReport& prepared, int page, const cups_page_header2_t& header,
                  PageTurn turn = PageTurn::None);

// Writes every page as CUPS raster for the job: each page drawn as
// pageBitmap draws it, under the job's header, job.pageRepeats times in a
// row, page after page into sink, so that a print job can take the pages
// as they are drawn. pageDone is told after each page of the report.
// Returns false, writing nothing more, when sink refuses bytes or pageDone
// says stop.
bool writeCupsRaster(const PreparedReport& prepared, const RasterJob& job, const ByteSink& sink,
                     const PageDone& pageDone, PageTurn turn = PageTurn::None);

} // namespace report
