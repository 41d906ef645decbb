#include "symbology.h"

#include <zint.h>

namespace report::barcode {

// QR Code carries any text, Chinese included, as UTF-8.
extern const SymbologyInfo kQrCode{Symbology::QrCode,
                                   "QRCode",
                                   "QR Code",
                                   [](const QString&) { return BARCODE_QRCODE; },
                                   true,
                                   [](const QString&) {
                                       return QString();
                                   }};

} // namespace report::barcode
