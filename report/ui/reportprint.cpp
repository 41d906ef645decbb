#include "reportprint.h"

#include "previewwindow.h"
#include "waitcursor.h"

#include "report/output.h"
#include "report/report.h"

#include <QPrintDialog>
#include <QPrinter>

namespace report {

bool printReport(Report& report, QWidget* parent) {
    const PreparedReport& prepared = report.preparedOrNow();
    const PrintOptions& options = report.printOptions;
    QPrinter printer(QPrinter::HighResolution);
    setUpPrinter(printer, prepared, options.copies);
    if (options.showDialog) {
        QPrintDialog dialog(&printer, parent);
        dialog.setWindowTitle(QStringLiteral("打印"));
        bool accepted = false;
        {
            const WaitCursorLifted lifted;
            accepted = dialog.exec() == QDialog::Accepted;
        }
        if (!accepted) {
            return false;
        }
        // The dialog may have touched the paper; the template's paper holds.
        setUpPrinter(printer, prepared, printer.copyCount());
    } else {
        selectPrinter(printer, options.printer);
    }
    printPages(printer, prepared);
    return true;
}

void showReport(Report& report, QWidget* parent) {
    report.prepareReport();
    PreviewWindow preview(report, parent);
    const WaitCursorLifted lifted;
    preview.exec();
}

} // namespace report
