#pragma once

class QWidget;

namespace report {

class Report;

// Prints the report's last prepared pages (preparing them first if there are
// none) with its print options: on the named printer, or on the printer the
// operator picks in the print dialog when the options ask for it, with a
// progress window that can cancel the print. Returns true once the print
// server holds the job, false when the operator cancelled the dialog or the
// print: nothing is printed then. Failures raise plat::Exception.
bool printReport(Report& report, QWidget* parent);

// Prepares the report and shows its pages in the modal preview window;
// returns when the window is closed.
void showReport(Report& report, QWidget* parent);

} // namespace report
