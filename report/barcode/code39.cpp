#include "symbology.h"

#include <zint.h>

namespace report::barcode {
namespace {

// Code 39 carries digits, capital letters and "-. $/+%"; libzint refuses the
// rest, but takes lower-case letters as capitals, so that "abc" would scan
// as "ABC": those are refused here.
QString check(const QString& data) {
    for (QChar c : data) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) {
            return QStringLiteral("含有该码制不能编码的字符(小写字母%1; Code 39只能编码大写字母)")
                .arg(c);
        }
    }
    return {};
}

} // namespace

extern const SymbologyInfo kCode39{Symbology::Code39,
                                   "Code39",
                                   "Code 39",
                                   [](const QString&) { return BARCODE_CODE39; },
                                   false,
                                   check};

} // namespace report::barcode
