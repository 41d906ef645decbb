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

// The outcome of prepare: the template as it was then, bound to the data
// sets, and the number of labels. Every output paints its pages, each made
// from the data when it is asked for, so that a job of any size holds only
// the page at hand. The data sets must stay as they are while it is used.
class PreparedReport {
public:
    struct Binding;

    PreparedReport(std::shared_ptr<const ReportTemplate> tpl,
                   std::shared_ptr<const Binding> binding, int labels);

    const ReportTemplate& reportTemplate() const { return *m_template; }
    int pageCount() const;
    // The labels of page index, made now. The page made last is kept: the
    // reference holds until another page is asked for. Raises
    // std::out_of_range for a page that does not exist.
    const std::vector<PreparedLabel>& page(int index) const;
    int labelCount() const { return m_labels; }

private:
    std::shared_ptr<const ReportTemplate> m_template;
    std::shared_ptr<const Binding> m_binding;
    int m_labels = 0;
    int m_perPage = 1;
    mutable int m_madePage = -1;
    mutable std::vector<PreparedLabel> m_made;
};

// Fills the template with the data sets: one label per record of the data
// set the template names (in record order, across then down the grid, then
// a new page), or a single label when it names none. Raises plat::Exception
// naming the object, record and value when a reference cannot be resolved
// or a barcode cannot be encoded, so that no half job gets printed: every
// label is checked here, although none is kept; so is a barcode box without
// width or height, naming the object. A page that holds not one label of
// the grid is refused first, naming the sizes (fitNote).
PreparedReport prepareReport(const ReportTemplate& tpl, const QList<ReportDataSet*>& dataSets);

// Raises plat::Exception for the first barcode of the prepared labels whose
// modules would be narrower than one dot of a printer of dpi, naming the
// record, the object, the printer, its resolution and the least box that
// prints it: the printer's 1-bit raster merges or drops such bars, and no
// scanner reads them. For a raster queue, before its job is made.
void checkBarcodeDots(const PreparedReport& prepared, int dpi, const QString& printer);

// The values of one label from the first record of the data sets, as the
// designer shows it: an object whose references cannot be resolved, or all
// of them when there is no record, shows its expression as written.
std::vector<QString> sampleValues(const ReportTemplate& tpl, const QList<ReportDataSet*>& dataSets);

} // namespace report
