/*
 * Registers the six SymbologyInfo records that are defined in their own files and looks them up.
 * symbologies() builds the list on its first call and returns the same list after that.
 * symbologyInfo searches the list by id and symbologyByKey by template key. checkDigits holds the
 * digit checks shared by the numeric symbologies.
 */
#include "symbology.h"

namespace report::barcode {

extern const SymbologyInfo kEan13;
extern const SymbologyInfo kEan8;
extern const SymbologyInfo kUpcA;
extern const SymbologyInfo kCode128;
extern const SymbologyInfo kCode39;
extern const SymbologyInfo kQrCode;

const std::vector<const SymbologyInfo*>& symbologies() {
    static const std::vector<const SymbologyInfo*> all{&kCode128, &kEan13,  &kEan8,
                                                       &kUpcA,    &kCode39, &kQrCode};
    return all;
}

const SymbologyInfo& symbologyInfo(Symbology id) {
    for (const SymbologyInfo* info : symbologies()) {
        if (info->id == id) {
            return *info;
        }
    }
    // An id not in the list falls back to Code 128 rather than failing.
    return kCode128;
}

const SymbologyInfo* symbologyByKey(const QString& key) {
    for (const SymbologyInfo* info : symbologies()) {
        // Keys match without regard to case, so "ean13" finds EAN-13; an unknown key gives
        // nullptr.
        if (key.compare(QLatin1String(info->key), Qt::CaseInsensitive) == 0) {
            return info;
        }
    }
    return nullptr;
}

QString checkDigits(const QString& data, int withoutCheck) {
    for (QChar c : data) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return QStringLiteral("只能含数字");
        }
    }
    // Example: with withoutCheck 12, only 12 or 13 digits pass; 11 digits return the length
    // message.
    if (data.size() != withoutCheck && data.size() != withoutCheck + 1) {
        return QStringLiteral("应为%1位数字(或含校验位%2位)")
            .arg(withoutCheck)
            .arg(withoutCheck + 1);
    }
    return {};
}

} // namespace report::barcode
