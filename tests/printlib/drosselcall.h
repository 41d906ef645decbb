#pragma once

// Calls the print library the way the program does: load libDrossel.so from
// the output folder, find the export by name, call it with the five values
// and take a failure's message over before unloading the library.
#include "platform/datapacket.h"
#include "platform/printexports.h"
#include "platform/variantvalue.h"

#include "modaldriver.h"
#include "tests/report/reporttesting.h"

#include <QString>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <optional>
#include <utility>
#include <vector>

namespace drosseltest {

using testsupport::chooseFile;
using testsupport::whenModal;

// The message of a failed call, or nothing when the call succeeded.
inline std::optional<QString> callExport(const char* exportName, const plat::Variant& title,
                                         const plat::Variant& templateFile,
                                         const plat::Variant& printerName,
                                         const plat::Variant& copies,
                                         const plat::Variant& dataSetList) {
    void* library = dlopen(QUENBY_DROSSEL_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        ADD_FAILURE() << "cannot load the library: " << dlerror();
        return QStringLiteral("not loaded");
    }
    auto call = reinterpret_cast<PrintExportProc>(dlsym(library, exportName));
    auto freeMessage =
        reinterpret_cast<PrintExportFreeMessageProc>(dlsym(library, PRINT_EXPORT_FREE_MESSAGE));
    std::optional<QString> message;
    if (!call || !freeMessage) {
        ADD_FAILURE() << "missing export " << exportName;
        message = QStringLiteral("missing export");
    } else {
        PvVariant failure = pv_empty();
        call(nullptr, title.raw(), templateFile.raw(), printerName.raw(), copies.raw(),
             dataSetList.raw(), &failure);
        if (failure.type != PV_EMPTY) {
            message = plat::variantText(failure);
            freeMessage(&failure);
        }
    }
    dlclose(library);
    return message;
}

// One element of the data-set list: [name, value] indexed 1 and 2.
inline plat::Variant element(plat::Variant name, plat::Variant value) {
    plat::Variant pair = plat::Variant::array(1, 2);
    pair.setAt(1, std::move(name));
    pair.setAt(2, std::move(value));
    return pair;
}

// The data-set list: an array from 1 of elements.
inline plat::Variant dataSetList(std::vector<std::pair<plat::Variant, plat::Variant>> pairs) {
    plat::Variant list = plat::Variant::array(1, static_cast<int32_t>(pairs.size()));
    int32_t index = 1;
    for (auto& [name, value] : pairs) {
        list.setAt(index++, element(std::move(name), std::move(value)));
    }
    return list;
}

inline plat::Variant packet(const plat::DataSet& data) {
    return plat::Variant::fromBytes(plat::writeDataPacket(data));
}

inline plat::Variant text(const QString& value) {
    return plat::Variant::fromText(value);
}

inline const QString kDefaultTemplate = QStringLiteral(QUENBY_OUTPUT_DIR "/Quenby.fr3");

// Three labels of the program's label data set, barcodes for Code 128.
inline std::unique_ptr<plat::DataSet> threeItems() {
    return reporttesting::labelDataSet({
        {QStringLiteral("1001"), QStringLiteral("宫保鸡丁"), QStringLiteral("大份"),
         QStringLiteral("6901234567892"), 125000},
        {QStringLiteral("1002"), QStringLiteral("鱼香肉丝"), QStringLiteral("小份"),
         QStringLiteral("6901234567885"), 99900},
        {QStringLiteral("1003"), QStringLiteral("酸梅汤"), QStringLiteral("500ml"),
         QStringLiteral("ABC-778"), 35000},
    });
}

// The data-set list with the label data under the template's name.
inline plat::Variant labelList(const plat::DataSet& data) {
    return dataSetList({{text(QStringLiteral("条码打印")), packet(data)}});
}

} // namespace drosseltest
