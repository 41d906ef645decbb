#pragma once

#include "framework/dbo.h"
#include "framework/obj.h"
#include "labelprint/tz4selectarchitem_logic.h"
#include "platform/dataset.h"

#include <QString>

#include <cstdint>

// The program's settings in Quenby.config: the database connection (section
// "Db", the password stored protected), the printer (section "Printer") and
// the log (section "Log", read only).

// The client library is always the program's folder + libpq.so.5; it is
// never stored.
TConnectionInfo ReadConnectionInfo();
void WriteConnectionInfo(const TConnectionInfo& AInfo);
QString ReadPrinterName();
void WritePrinterName(const QString& APrinterName);
// The main thread's log as section "Log" describes it (the folder is always
// inside the program's folder).
void InitMainLog();

// One row of the print list: a catalogue item and how many labels to print
// for it. The item belongs to the loaded catalogue, never to the row.
class TQuenbyItem : public TObj {
public:
    TTz4ArchItem* FItem = nullptr;
    int32_t FPrintCount = 0;

    TTz4ArchItem* Item() const { return FItem; }
    void SetItem(TTz4ArchItem* AItem) { FItem = AItem; }
    int32_t PrintCount() const { return FPrintCount; }
    void SetPrintCount(int32_t ACount) { FPrintCount = ACount; }

    FW_OBJECT(TQuenbyItem, TObj, FW_FIELD(FItem), FW_FIELD(FPrintCount))
};

// The saved print list beside the program: its folder + "Quenby.json".
QString ListFileName();
// The label template beside the program: the list file's name with ".fr3".
QString LabelTemplateFileName();

// The label data: nine named fields, created empty.
plat::DataSet CreateLabelDataSet();
// Appends one record per label of the row (none for a count of 0 or below).
void AppendItemRows(plat::DataSet& ADataSet, const TQuenbyItem& AItem);
// One label print request over the rows (AIndex -1) or the row AIndex:
// ADesign opens the label template in the designer over the same data,
// otherwise the labels are printed on APrinterName (empty: the library asks).
// Fails before anything is loaded when the label template is missing.
void PrintLabelRows(const TObjList<TQuenbyItem>& AData, int AIndex, bool ADesign,
                    const QString& APrinterName);
