#pragma once

#include "report.h"

#include <QString>

class QIODevice;
class QPrinter;

namespace report {

class PreparedReport;

// Sets printer up for the pages: the paper of the template, the whole sheet
// as drawing area (no printer margins, so that positions on paper match the
// template), and the copies. Raises plat::Exception for a copy count below 1.
void setUpPrinter(QPrinter& printer, const PreparedReport& prepared, int copies);
// Selects the named printer; raises plat::Exception when no printer of that
// name is installed, rather than printing on another one.
void selectPrinter(QPrinter& printer, const QString& name);
// Draws every page on a printer that is set up; raises plat::Exception when
// the printer cannot be opened. A report without pages prints nothing.
void printPages(QPrinter& printer, const PreparedReport& prepared);

// Writes the pages as PDF to device, at the given resolution.
void writePdf(const PreparedReport& prepared, QIODevice& device, int dpi = 600);
// Writes the pages as a PDF file, replacing it in one step.
void exportPdf(const PreparedReport& prepared, const QString& path);

// Writes an .xlsx file, replacing it in one step: a header row with the names
// of the template's text and barcode objects, then one row per label with
// each object's text, in the template's order.
void exportXlsx(const PreparedReport& prepared, const QString& path);

} // namespace report
