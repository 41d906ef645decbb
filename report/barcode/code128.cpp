#include "symbology.h"

#include <zint.h>

namespace report::barcode {

// Code 128 takes any Latin-1 text; libzint picks the code sets and adds the
// check character.
extern const SymbologyInfo kCode128{Symbology::Code128,
                                    "Code128",
                                    "Code 128",
                                    [](const QString&) { return BARCODE_CODE128; },
                                    false,
                                    [](const QString&) {
                                        return QString();
                                    }};

} // namespace report::barcode
