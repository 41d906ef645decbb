#pragma once

#include "prepare.h"
#include "reporttemplate.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace report {

class ReportDataSet;

struct PrintOptions {
    QString printer; // as given; an installed printer's name unless showDialog
    int copies = 1;
    bool showDialog = false; // ask for the printer with the print dialog first
    QString title;           // the job's name in the print queue
};

// A report: its template (with the file it came from), the data sets it is
// filled with, its print options and its last prepared pages.
class Report {
public:
    Report();

    ReportTemplate& content() { return m_template; }
    const ReportTemplate& content() const { return m_template; }
    // The file the template was loaded from; saving in the designer writes here.
    const QString& fileName() const { return m_fileName; }

    // The data sets the template can refer to; the report owns none of them.
    // Its prepared pages are made from them when drawn: they stay, unchanged,
    // as long as those are used.
    QList<ReportDataSet*>& dataSets() { return m_dataSets; }
    const QList<ReportDataSet*>& dataSets() const { return m_dataSets; }

    PrintOptions printOptions;

    // Replaces the template with the file's; raises plat::Exception when the
    // file is missing, unreadable or not a template, leaving the report as it was.
    void loadFromFile(const QString& path);
    // Writes the template to its file atomically; raises plat::Exception.
    void save();

    // Prepares the pages again from the template and the data sets.
    void prepareReport();
    // The pages of the last prepare, or null before the first.
    const PreparedReport* prepared() const { return m_prepared ? &*m_prepared : nullptr; }
    // The last prepared pages, prepared now if there are none yet.
    const PreparedReport& preparedOrNow();

private:
    ReportTemplate m_template;
    QString m_fileName;
    QList<ReportDataSet*> m_dataSets;
    std::optional<PreparedReport> m_prepared;
};

} // namespace report
