/*
 * Binds the program to the report print library, one request per call. PrintLibraryDesign and
 * PrintLibraryPrint only choose the export name. PrintLibraryRequest packs the arguments and the
 * named data sets into variants and keeps a wait cursor up for the whole request. CallPrintLibrary
 * loads the library, calls the export and unloads the library again. A failure value that the
 * library reports is turned into an exception only after the library is gone.
 */
#include "printintf.h"

#include "application.h"

#include "platform/datapacket.h"
#include "platform/exception.h"
#include "platform/printexports.h"
#include "platform/sharedlibrary.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

namespace {

// Takes the library's failure message over as text of our own and gives the
// library's value back to it, before the library may be unloaded.
QString takeFailure(const plat::SharedLibrary& library, PvVariant& failure) {
    // A null result means the library reported nothing; CallPrintLibrary throws only when this is
    // no longer null.
    QString message;
    if (failure.type == PV_TEXT) {
        message = plat::variantText(failure);
    } else if (failure.type != PV_EMPTY) {
        message = QStringLiteral("打印库返回了无法识别的错误");
    }
    // The release export is looked up in the same loaded library; if it is absent, the failure
    // value is not handed back.
    auto freeMessage =
        reinterpret_cast<PrintExportFreeMessageProc>(library.resolve(PRINT_EXPORT_FREE_MESSAGE));
    if (freeMessage) {
        freeMessage(&failure);
    }
    return message;
}

} // namespace

TPrintDataSet::TPrintDataSet(const QString& AName, plat::DataSet* ADataSet)
    : rUserName(AName)
    , rDataSet(ADataSet) {
    // ADataSet must not be null, since it is used here at once.
    ADataSet->first();
}

void DataSetToDataPacket(const plat::DataSet& ADataSet, plat::Variant& AData) {
    AData = plat::Variant::fromBytes(plat::writeDataPacket(ADataSet));
}

void PrintDataSetsToVariant(const QList<TPrintDataSet>& ADataSets, plat::Variant& AResult) {
    // The list is indexed from 1. For three data sets the array spans 1..3, and set i lands at
    // index i + 1 as a pair holding its name at 1 and its packet at 2.
    AResult = plat::Variant::array(1, static_cast<int32_t>(ADataSets.size()));
    for (qsizetype i = 0; i < ADataSets.size(); ++i) {
        plat::Variant pair = plat::Variant::array(1, 2);
        pair.setAt(1, plat::Variant::fromText(ADataSets[i].rUserName));
        plat::Variant packet;
        DataSetToDataPacket(*ADataSets[i].rDataSet, packet);
        pair.setAt(2, std::move(packet));
        AResult.setAt(static_cast<int32_t>(i + 1), std::move(pair));
    }
}

void CallPrintLibrary(const plat::Variant& ATitle, const plat::Variant& ATemplateFile,
                      const plat::Variant& APrinterName, const plat::Variant& ACopies,
                      const plat::Variant& ADataSetList, const QString& AFuncName) {
    // Copies of our own, released whatever happens when they go out of scope.
    const plat::Variant title(ATitle);
    const plat::Variant templateFile(ATemplateFile);
    const plat::Variant printerName(APrinterName);
    const plat::Variant copies(ACopies);
    const plat::Variant dataSetList(ADataSetList);

    plat::SharedLibrary library;
    if (!library.load(QString::fromLatin1(kPrintLibraryFile))) {
        throw plat::Exception(QStringLiteral("未能正确加载Kestrin.Dll, 打印功能将不可用"));
    }
    auto proc =
        reinterpret_cast<PrintExportProc>(library.resolve(AFuncName.toLatin1().constData()));
    // An export that the library lacks ends the request quietly, with no exception and no message.
    if (!proc) {
        return; // the library is unloaded by its destructor
    }
    // The failure value starts empty, so a library that writes nothing to it yields no message.
    PvVariant failure = pv_empty();
    proc(QCoreApplication::instance(), title.raw(), templateFile.raw(), printerName.raw(),
         copies.raw(), dataSetList.raw(), &failure);
    const QString message = takeFailure(library, failure);
    // The library is unloaded before the message is thrown, so it is released on the failure path
    // too.
    library.unload();
    if (!message.isNull()) {
        throw plat::Exception(message);
    }
}

void PrintLibraryRequest(const QString& AFuncName, const QString& ATitle,
                         const QString& ATemplateFile, const QString& APrinterName, int ACopies,
                         const QList<TPrintDataSet>& ADataSets) {
    // RestoreDefaultCursor runs on both paths, success and failure. Any exception, whether from
    // building the variants or from the library, is rethrown after the cursor is restored.
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    try {
        plat::Variant dataSetList;
        PrintDataSetsToVariant(ADataSets, dataSetList);
        const plat::Variant copies = plat::Variant::fromInt32(ACopies);
        const plat::Variant printerName = plat::Variant::fromText(APrinterName);
        const plat::Variant templateFile = plat::Variant::fromText(ATemplateFile);
        const plat::Variant title = plat::Variant::fromText(ATitle);
        CallPrintLibrary(title, templateFile, printerName, copies, dataSetList, AFuncName);
    } catch (...) {
        RestoreDefaultCursor();
        throw;
    }
    RestoreDefaultCursor();
}

void PrintLibraryDesign(const QString& ATitle, const QString& ATemplateFile,
                        const QString& APrinterName, int ACopies,
                        const QList<TPrintDataSet>& ADataSets) {
    // Only the export name differs from PrintLibraryPrint; it selects the designer instead of
    // printing, and every other argument passes through unchanged.
    PrintLibraryRequest(QStringLiteral("VellumEx_Design"), ATitle, ATemplateFile, APrinterName,
                        ACopies, ADataSets);
}

void PrintLibraryPrint(const QString& ATitle, const QString& ATemplateFile,
                       const QString& APrinterName, int ACopies,
                       const QList<TPrintDataSet>& ADataSets) {
    PrintLibraryRequest(QStringLiteral("VellumEx_Print"), ATitle, ATemplateFile, APrinterName,
                        ACopies, ADataSets);
}
