#pragma once

#include "report/reportobjects.h"

#include <QString>

#include <vector>

namespace report::barcode {

// One barcode symbology: how templates name it, how the designer shows it,
// the libzint symbology that encodes it, and the checks libzint leaves to us.
struct SymbologyInfo {
    Symbology id;
    const char* key;   // name in template files
    const char* title; // name shown to the operator
    // The libzint symbology that encodes this data.
    int (*zintSymbology)(const QString& data);
    bool twoDimensional;
    // The reason the data cannot be encoded, or an empty text; checks what
    // libzint would silently accept (a wrong length it would pad, letters it
    // would change).
    QString (*check)(const QString& data);
};

// Every symbology, in the order the designer offers them.
const std::vector<const SymbologyInfo*>& symbologies();
const SymbologyInfo& symbologyInfo(Symbology id);
const SymbologyInfo* symbologyByKey(const QString& key);

// Shared by the symbologies of digits only: empty when data is made of
// digits only and has one of the two lengths (without and with check digit).
QString checkDigits(const QString& data, int withoutCheck);

} // namespace report::barcode
