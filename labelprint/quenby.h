#pragma once

#include "framework/dbo.h"

#include <QString>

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
