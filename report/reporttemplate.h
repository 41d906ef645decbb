#pragma once

#include "reportobjects.h"

#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace report {

// Paper, orientation and margins, all lengths in millimetres.
struct PageSettings {
    QString paper = QStringLiteral("A4"); // a name of paperNames(), or "Custom"
    double paperWidth = 210; // of the paper in portrait; set from the name unless "Custom"
    double paperHeight = 297;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    double marginLeft = 10;
    double marginTop = 10;
    double marginRight = 10;
    double marginBottom = 10;

    // The page as printed, orientation applied.
    QSizeF pageSize() const;
    // The page less its margins, where labels are placed; never negative.
    QSizeF printableSize() const;
    QPageSize qPageSize() const;
    // Fills paperWidth/paperHeight from a named paper size; false for an
    // unknown name.
    bool applyPaperName(const QString& name);
    static QStringList paperNames(); // "A4", "A5", ... and "Custom"
};

// The grid of labels on each page: filled across, then down, then the next page.
struct LabelGrid {
    double labelWidth = 40;
    double labelHeight = 30;
    int across = 1;
    int down = 1;
    double gapX = 0;
    double gapY = 0;
};

// The part of a label grid that a page holds: the grid asked for, cut to the
// columns and rows whose labels fit wholly inside the page's printable area.
// The template keeps the grid as asked for and its labels go where this puts
// them, so that no paper, orientation or margin ever puts a label off the page.
struct GridFit {
    int across = 0;
    int down = 0;

    int perPage() const { return across * down; }
};

GridFit fitGrid(const PageSettings& page, const LabelGrid& grid);

// What the operator is told of a grid that the page does not hold as asked
// for: which part of it fits and will be used, or, when not one label fits,
// the sizes of the label and of the printable area. Empty when it all fits.
QString fitNote(const PageSettings& page, const LabelGrid& grid);

// A label template: page, label grid, the data set the labels are made for
// and the objects of one label, in drawing order.
class ReportTemplate {
public:
    ReportTemplate() = default;
    ReportTemplate(const ReportTemplate& other);
    ReportTemplate& operator=(const ReportTemplate& other);
    ReportTemplate(ReportTemplate&&) noexcept = default;
    ReportTemplate& operator=(ReportTemplate&&) noexcept = default;

    PageSettings page;
    LabelGrid labels;
    // User name of the data set that has one label per record; empty makes
    // a single label from the current record of whatever the objects refer to.
    QString dataSet;
    std::vector<std::unique_ptr<ReportObject>> objects;

    // The labels each page holds (fitGrid): none when not one fits.
    int labelsPerPage() const { return fitGrid(page, labels).perPage(); }
    // Place of a label cell (0 .. labelsPerPage()-1) on the page, in mm:
    // across, then down the part of the grid that fits.
    QRectF labelRect(int cell) const;
    int indexOf(const QString& objectName) const;
    // "Text1", "Text2" ... the first name with this prefix not yet taken.
    QString uniqueObjectName(const QString& prefix) const;
};

// Hands out names for new objects of a template: "Text1", "Text2" ... with
// the prefix asked for, each the first that no object of the template bears
// (letter case ignored) and that was not handed out before. The taken names
// are a set and each prefix keeps its counter, so naming any number of
// objects takes time in proportion to their number.
class ObjectNamer {
public:
    explicit ObjectNamer(const ReportTemplate& tpl);
    QString take(const QString& prefix);

private:
    QSet<QString> m_taken; // case-folded
    QHash<QString, int> m_counters;
};

} // namespace report
