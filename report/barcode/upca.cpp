#include "symbology.h"

#include <zint.h>

namespace report::barcode {
namespace {

// UPC-A takes 11 digits; libzint adds the check digit, or checks the one given.
QString check(const QString& data) {
    return checkDigits(data, 11);
}

} // namespace

extern const SymbologyInfo kUpcA{
    Symbology::UpcA, "UPCA", "UPC-A", [](const QString&) { return BARCODE_UPCA; }, false, check};

} // namespace report::barcode
