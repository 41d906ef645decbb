#pragma once

#include "reporttemplate.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

namespace report {

class ReportDataSet;

// One label of a prepared page: its cell in the page's grid, the record it
// was made from (-1 without a master data set) and the value of each object
// of the template, in the template's order.
struct PreparedLabel {
    int cell = 0;
    int record = -1;
    std::vector<QString> values;
};

// The outcome of prepare: the template as it was then, and its pages with
// their labels. Every output paints these pages.
class PreparedReport {
public:
    PreparedReport(std::shared_ptr<const ReportTemplate> tpl,
                   std::vector<std::vector<PreparedLabel>> pages);

    const ReportTemplate& reportTemplate() const { return *m_template; }
    int pageCount() const { return static_cast<int>(m_pages.size()); }
    const std::vector<PreparedLabel>& page(int index) const { return m_pages.at(index); }
    int labelCount() const;

private:
    std::shared_ptr<const ReportTemplate> m_template;
    std::vector<std::vector<PreparedLabel>> m_pages;
};

// Fills the template with the data sets: one label per record of the data
// set the template names (in record order, across then down the grid, then
// a new page), or a single label when it names none. Raises plat::Exception
// naming the object, record and value when a reference cannot be resolved
// or a barcode cannot be encoded, so that no half job gets printed.
PreparedReport prepareReport(const ReportTemplate& tpl, const QList<ReportDataSet*>& dataSets);

// The values of one label from the first record of the data sets, as the
// designer shows it: an object whose references cannot be resolved, or all
// of them when there is no record, shows its expression as written.
std::vector<QString> sampleValues(const ReportTemplate& tpl, const QList<ReportDataSet*>& dataSets);

} // namespace report
