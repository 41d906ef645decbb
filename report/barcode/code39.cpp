#include "symbology.h"

#include <zint.h>

namespace report::barcode {

// Code 39: digits, capital letters and "-. $/+%"; libzint refuses the rest.
extern const SymbologyInfo kCode39{Symbology::Code39,
                                   "Code39",
                                   "Code 39",
                                   [](const QString&) { return BARCODE_CODE39; },
                                   false,
                                   [](const QString&) {
                                       return QString();
                                   }};

} // namespace report::barcode
