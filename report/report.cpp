/*
 * Holds a report's template with its file and caches the pages prepared from the template and the
 * data sets. Loading a file drops the cache, so pages from the old template are not drawn.
 */
#include "report.h"

#include "templatefile.h"

#include "platform/exception.h"

namespace report {

Report::Report() {
    // A new report is one empty A4 page with 10 mm margins.
    m_template.labels.labelWidth = 190;
    m_template.labels.labelHeight = 277;
}

void Report::loadFromFile(const QString& path) {
    m_template = loadTemplate(path);
    m_fileName = path;
    m_prepared.reset();
}

void Report::save() {
    if (m_fileName.isEmpty()) {
        throw plat::Exception(QStringLiteral("报表模板没有文件名, 无法保存"));
    }
    saveTemplate(m_template, m_fileName);
}

void Report::prepareReport() {
    // Dropped first, so a prepare that throws leaves no pages at all.
    m_prepared.reset();
    m_prepared.emplace(report::prepareReport(m_template, m_dataSets));
}

const PreparedReport& Report::preparedOrNow() {
    if (!m_prepared) {
        prepareReport();
    }
    return *m_prepared;
}

} // namespace report
