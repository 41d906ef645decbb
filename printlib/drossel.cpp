// The library's exports. Each one copies the caller's values, runs the print
// manager dialog with its action and hands a failure back as a message that
// the caller frees through VellumEx_FreeMessage; nothing is thrown across.
#include "printview.h"

#include "report/ui/designer/designerwindow.h"
#include "report/ui/reportprint.h"
#include "report/ui/waitcursor.h"

#include "platform/exception.h"
#include "platform/printexports.h"
#include "platform/variantvalue.h"

#include <QApplication>

#define DROSSEL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

void setFailure(PvVariant* failure, const QString& message) {
    if (failure) {
        pv_make_text(failure, reinterpret_cast<const uint16_t*>(message.utf16()),
                     static_cast<int32_t>(message.size()));
    }
}

void runExport(void* application, const PvVariant& title, const PvVariant& templateFile,
               const PvVariant& printerName, const PvVariant& copies, const PvVariant& dataSetList,
               PvVariant* failure, const TPrintViewAction& action) {
    if (failure) {
        *failure = pv_empty();
    }
    try {
        // The host owns the application object; windows need it to exist.
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
            throw plat::Exception(QStringLiteral("打印库需要宿主程序的应用程序对象(QApplication)"));
        }
        const plat::Variant ownTitle(title);
        const plat::Variant ownTemplate(templateFile);
        const plat::Variant ownPrinter(printerName);
        const plat::Variant ownCopies(copies);
        const plat::Variant ownList(dataSetList);
        RunPrintView(application, ownTitle.raw(), ownTemplate.raw(), ownPrinter.raw(),
                     ownCopies.raw(), ownList.raw(), action);
    } catch (const plat::Exception& e) {
        setFailure(failure, e.message());
    } catch (const std::exception& e) {
        setFailure(failure, QString::fromUtf8(e.what()));
    } catch (...) {
        setFailure(failure, QStringLiteral("打印库发生未知错误"));
    }
}

} // namespace

DROSSEL_EXPORT void VellumEx(void* application, PvVariant title, PvVariant templateFile,
                             PvVariant printerName, PvVariant copies, PvVariant dataSetList,
                             PvVariant* failure) {
    runExport(application, title, templateFile, printerName, copies, dataSetList, failure,
              [](TfrmPrintView& form) {
                  const report::WaitCursorLifted lifted;
                  form.exec();
              });
}

DROSSEL_EXPORT void VellumEx_Design(void* application, PvVariant title, PvVariant templateFile,
                                    PvVariant printerName, PvVariant copies, PvVariant dataSetList,
                                    PvVariant* failure) {
    runExport(application, title, templateFile, printerName, copies, dataSetList, failure,
              [](TfrmPrintView& form) {
                  // The designer opens even when the pages cannot be prepared (a
                  // barcode value its symbology refuses, a field that is gone):
                  // it is where the operator puts that right, and it says why.
                  QString failure;
                  try {
                      form.Report1.prepareReport();
                  } catch (const plat::Exception& e) {
                      failure = e.message();
                  }
                  report::designReport(form.Report1, &form, failure);
              });
}

DROSSEL_EXPORT void VellumEx_Preview(void* application, PvVariant title, PvVariant templateFile,
                                     PvVariant printerName, PvVariant copies, PvVariant dataSetList,
                                     PvVariant* failure) {
    runExport(application, title, templateFile, printerName, copies, dataSetList, failure,
              [](TfrmPrintView& form) {
                  form.Report1.prepareReport();
                  report::showReport(form.Report1, &form);
              });
}

DROSSEL_EXPORT void VellumEx_Print(void* application, PvVariant title, PvVariant templateFile,
                                   PvVariant printerName, PvVariant copies, PvVariant dataSetList,
                                   PvVariant* failure) {
    runExport(application, title, templateFile, printerName, copies, dataSetList, failure,
              [](TfrmPrintView& form) {
                  form.Report1.prepareReport();
                  report::printReport(form.Report1, &form);
              });
}

DROSSEL_EXPORT void VellumEx_FreeMessage(PvVariant* message) {
    pv_free(message);
}

// The exports must keep the calling convention the program expects.
static_assert(std::is_same_v<decltype(&VellumEx), PrintExportProc>);
static_assert(std::is_same_v<decltype(&VellumEx_Design), PrintExportProc>);
static_assert(std::is_same_v<decltype(&VellumEx_Preview), PrintExportProc>);
static_assert(std::is_same_v<decltype(&VellumEx_Print), PrintExportProc>);
static_assert(std::is_same_v<decltype(&VellumEx_FreeMessage), PrintExportFreeMessageProc>);
