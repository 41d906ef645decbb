#pragma once

#include "platform/dataset.h"
#include "platform/variantvalue.h"

#include <QList>
#include <QString>

// The binding of the report print library: turns named data sets into the
// library's data-set list and runs one request per call, loading the library
// afresh each time and unloading it afterwards.

// A data set under the name by which the label template refers to it.
struct TPrintDataSet {
    QString rUserName;
    plat::DataSet* rDataSet = nullptr; // not owned

    // Sets both fields and moves the data set to its first record.
    TPrintDataSet(const QString& AName, plat::DataSet* ADataSet);
};

// File name of the print library, looked up beside the program first.
inline constexpr const char* kPrintLibraryFile = "libDrossel.so";

void DataSetToDataPacket(const plat::DataSet& ADataSet, plat::Variant& AData);
void PrintDataSetsToVariant(const QList<TPrintDataSet>& ADataSets, plat::Variant& AResult);
void CallPrintLibrary(const plat::Variant& ATitle, const plat::Variant& ATemplateFile,
                      const plat::Variant& APrinterName, const plat::Variant& ACopies,
                      const plat::Variant& ADataSetList, const QString& AFuncName);
void PrintLibraryRequest(const QString& AFuncName, const QString& ATitle,
                         const QString& ATemplateFile, const QString& APrinterName, int ACopies,
                         const QList<TPrintDataSet>& ADataSets);
void PrintLibraryDesign(const QString& ATitle, const QString& ATemplateFile,
                        const QString& APrinterName, int ACopies,
                        const QList<TPrintDataSet>& ADataSets);
void PrintLibraryPrint(const QString& ATitle, const QString& ATemplateFile,
                       const QString& APrinterName, int ACopies,
                       const QList<TPrintDataSet>& ADataSets);
