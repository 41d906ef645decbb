/*
 * Checks names against the identifier rule and holds a data set's user name, refusing a blank one.
 */
#include "reportdataset.h"

#include "platform/exception.h"

namespace report {

bool isIdentifier(const QString& name) {
    const QList<uint> codes = name.toUcs4();
    if (codes.isEmpty()) {
        return false;
    }
    for (qsizetype i = 0; i < codes.size(); ++i) {
        const char32_t c = codes[i];
        // Digits are allowed only after the first code point: "a1" passes, "1a" fails.
        const bool ok = c == U'_' || QChar::isLetter(c) || (i > 0 && QChar::isDigit(c));
        if (!ok) {
            return false;
        }
    }
    return true;
}

ReportDataSet::ReportDataSet(QObject* parent)
    : QObject(parent) {}

void ReportDataSet::setUserName(const QString& name) {
    if (name.trimmed().isEmpty()) {
        throw plat::Exception(QStringLiteral("报表数据集的名称不能为空"));
    }
    m_userName = name;
}

} // namespace report
