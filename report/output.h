#pragma once

#include "printjob.h"
#include "rasterout.h"
#include "report.h"

#include <QSizeF>
#include <QString>

class QIODevice;

namespace report {

class PreparedReport;

// The resolution PDFs are drawn at (exports, jobs for queues that take PDF).
// The designer and the preview show barcodes in its dots, as wide as a PDF
// of the report prints them.
inline constexpr int kPdfDpi = 600;

// The media a print of the template asks for, in mm, the width across the
// feed: a named paper as its upright sheet (the server turns a landscape
// page onto it), a custom paper as the page is drawn, so that a 40 x 30 mm
// label arrives 40 mm across and 30 mm along the feed.
QSizeF mediaOf(const ReportTemplate& tpl);

// Hands the pages to the named print queue as one job with the job name,
// the copies and the queue's media for the template (queueMedia, before any
// job exists): as CUPS raster when its driver takes 1-bit black raster (the
// thermal label printers, black and white lasers), made as CUPS's own
// rasterisers make it for that queue (rasterJob: its resolution, printable
// area, copies and driver settings), so that every dot arrives as drawn and
// the driver sends what it sends for the same page through CUPS; else as
// PDF. A page goes onto media of the other shape (a landscape page on
// upright paper, a page the queue takes only the other way round) turned, in
// the raster here as the print server turns a PDF. pageDone is told after
// each page; false from it cancels the job, and the result is false. Raises
// plat::Exception for a copy count below 1, for a page that fits no media of
// the queue either way round, and for every failure of the hand-over, naming
// the printer. A report without pages prints nothing.
bool printPages(const PreparedReport& prepared, const QString& printer, const QString& title,
                int copies, const PageDone& pageDone);

// The pages as a PDF document for a print job, at printer resolution.
JobDocument pdfDocument(const PreparedReport& prepared);
// The pages as CUPS raster for a queue whose driver takes it, each turned
// as asked.
JobDocument rasterDocument(const PreparedReport& prepared, const RasterJob& job, PageTurn turn);

// Writes the pages as PDF to device, at the given resolution, page by page:
// pageDone is told after each page and stops the document when it returns
// false (the result is false then). A long document is made in parts of a
// few hundred pages joined into one (PdfJoiner), so that its memory does not
// grow with its pages; it stops, false, at the first part the device
// refuses, whose owner knows why.
bool writePdf(const PreparedReport& prepared, QIODevice& device, int dpi, const PageDone& pageDone);
void writePdf(const PreparedReport& prepared, QIODevice& device, int dpi = kPdfDpi);
// Writes the pages as a PDF file, replacing it in one step.
void exportPdf(const PreparedReport& prepared, const QString& path);

// Writes an .xlsx file, replacing it in one step: a header row with the names
// of the template's text and barcode objects, then one row per label with
// each object's text, in the template's order.
void exportXlsx(const PreparedReport& prepared, const QString& path);

} // namespace report
