#include "symbology.h"

#include <zint.h>

namespace report::barcode {
namespace {

// EAN-13 takes 12 digits; libzint adds the check digit, or checks the one given.
QString check(const QString& data) {
    return checkDigits(data, 12);
}

} // namespace

extern const SymbologyInfo kEan13{
    Symbology::Ean13, "EAN13", "EAN-13", [](const QString&) { return BARCODE_EANX; }, false, check};

} // namespace report::barcode
