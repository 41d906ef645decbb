// Feeds arbitrary bytes to the label template reader: it must refuse them
// with an error or read a template, without crashing, hanging or reading out
// of bounds. A template it read writes out as a file that reads back to the
// same template.
#include "report/templatefile.h"

#include "platform/exception.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString source = QStringLiteral("fuzz.fr3");
    report::ReportTemplate tpl;
    try {
        tpl = report::templateFromXml(bytes, source);
    } catch (const plat::Exception&) {
        return 0;
    }
    const QByteArray file = report::templateToXml(tpl);
    report::ReportTemplate again;
    try {
        again = report::templateFromXml(file, source);
    } catch (const plat::Exception&) {
        std::abort();
    }
    if (report::templateToXml(again) != file) {
        std::abort();
    }
    return 0;
}
