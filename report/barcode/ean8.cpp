#include "symbology.h"

#include <zint.h>

namespace report::barcode {
namespace {

// EAN-8 takes 7 digits; libzint adds the check digit, or checks the one given.
QString check(const QString& data) {
    return checkDigits(data, 7);
}

// With its check digit the data needs libzint's checking variant: plain EAN
// would read eight digits as a short EAN-13.
int zintSymbology(const QString& data) {
    return data.size() == 8 ? BARCODE_EANX_CHK : BARCODE_EANX;
}

} // namespace

extern const SymbologyInfo kEan8{Symbology::Ean8, "EAN8", "EAN-8", zintSymbology, false, check};

} // namespace report::barcode
