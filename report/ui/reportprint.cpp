#include "reportprint.h"

#include "previewwindow.h"

#include "report/output.h"
#include "report/report.h"

#include "platform/printserver.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>

namespace report {
namespace {

// A long print shows how far it is and can be cancelled. The progress
// window holds the whole application while it shows, so that no click
// starts anything else meanwhile.
bool printWithProgress(const PreparedReport& prepared, const QString& printer, const QString& title,
                       int copies, QWidget* parent) {
    QProgressDialog progress(QStringLiteral("正在发送到打印机[%1]").arg(printer),
                             QStringLiteral("取消"), 0, prepared.pageCount(), parent);
    progress.setObjectName(QStringLiteral("printProgress"));
    progress.setWindowTitle(QStringLiteral("打印"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(1000);
    progress.setValue(0); // starts the clock of the minimum duration
    return printPages(prepared, printer, title, copies, [&progress](int pages) {
        progress.setValue(pages);
        return !progress.wasCanceled();
    });
}

} // namespace

bool printReport(Report& report, QWidget* parent) {
    const PreparedReport& prepared = report.preparedOrNow();
    const PrintOptions& options = report.printOptions;
    if (!options.showDialog) {
        return printWithProgress(prepared, options.printer, options.title, options.copies, parent);
    }
    // The print dialog asks the print server without a bound of its own:
    // a server that does not answer is reported before the dialog opens.
    plat::installedPrinterNames();
    QPrinter choice;
    choice.setCopyCount(options.copies);
    QPrintDialog dialog(&choice, parent);
    dialog.setWindowTitle(QStringLiteral("打印"));
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    if (!choice.outputFileName().isEmpty()) {
        exportPdf(prepared, choice.outputFileName());
        return true;
    }
    return printWithProgress(prepared, choice.printerName(), options.title, choice.copyCount(),
                             parent);
}

void showReport(Report& report, QWidget* parent) {
    report.prepareReport();
    PreviewWindow preview(report, parent);
    preview.exec();
}

} // namespace report
