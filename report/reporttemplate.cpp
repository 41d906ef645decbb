/*
 * Implements the page arithmetic, the fitting of the label grid, template copying and object
 * naming. One fixed paper table feeds the page size given to Qt, the paper name check and the list
 * of names, so a paper is either known to all three or to none. fitGrid cuts the grid asked for
 * down to the printable area, and both labelRect and fitNote go through it, so where labels are
 * placed and what the operator is told stay in step. Copying a template clones each object.
 * ObjectNamer is the one source of fresh names, both for uniqueObjectName and for names given
 * while a file is read.
 */
#include "reporttemplate.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace report {
namespace {

struct NamedPaper {
    const char* name;
    QPageSize::PageSizeId id;
};

// Named papers, in the order paperNames() lists them. A name missing here is unknown to
// applyPaperName, and qPageSize treats it as a custom size.
constexpr std::array kPapers{
    NamedPaper{"A4", QPageSize::A4},         NamedPaper{"A5", QPageSize::A5},
    NamedPaper{"A6", QPageSize::A6},         NamedPaper{"B5", QPageSize::B5},
    NamedPaper{"Letter", QPageSize::Letter}, NamedPaper{"Legal", QPageSize::Legal},
};

// How many of `asked` labels of `size` with `gap` between them fit wholly in
// `room`. Lengths are decimal millimetres: a hair of slack lets a label that
// fills the room exactly fit, whatever the binary rounding of its size.
int fitting(double room, double size, double gap, int asked) {
    constexpr double kSlack = 1e-6;
    // A room shorter than one label holds none, whatever count was asked for.
    if (room + kSlack < size) {
        return 0;
    }
    // n labels need n-1 gaps, so one gap is added to the room. Example: room 190, size 40, gap 5
    // gives floor(195/45) = 4 labels, using 4*40+3*5 = 175 mm. A room of exactly 85 gives 90/45 =
    // 2.
    const double count = std::floor((room + gap + kSlack) / (size + gap));
    // The count never exceeds the number asked for, so a grid smaller than the room stays as it
    // was set.
    return static_cast<int>(std::min<double>(asked, count));
}

QString millimetres(double mm) {
    // Six significant digits keep notes short: 190.5 prints as 190.5 and 2/3 prints as 0.666667.
    return QString::number(mm, 'g', 6);
}

} // namespace

QSizeF PageSettings::pageSize() const {
    // paperWidth and paperHeight describe the paper in portrait, so landscape swaps them: A4
    // becomes 297 x 210.
    return orientation == QPageLayout::Landscape ? QSizeF(paperHeight, paperWidth)
                                                 : QSizeF(paperWidth, paperHeight);
}

QSizeF PageSettings::printableSize() const {
    const QSizeF page = pageSize();
    // Clamping to zero means margins of 120 + 100 on a 210 mm page give a width of 0 rather than
    // -10, and fitting then places no label.
    return QSizeF(std::max(0.0, page.width() - marginLeft - marginRight),
                  std::max(0.0, page.height() - marginTop - marginBottom));
}

QPageSize PageSettings::qPageSize() const {
    // A named paper is passed to Qt by its standard id. Any other name becomes an unnamed custom
    // size in portrait millimetres, and ExactMatch stops Qt from snapping it to the nearest
    // standard size.
    for (const NamedPaper& p : kPapers) {
        if (paper == QLatin1String(p.name)) {
            return QPageSize(p.id);
        }
    }
    return QPageSize(QSizeF(paperWidth, paperHeight), QPageSize::Millimeter, QString(),
                     QPageSize::ExactMatch);
}

bool PageSettings::applyPaperName(const QString& name) {
    for (const NamedPaper& p : kPapers) {
        if (name == QLatin1String(p.name)) {
            // Qt's millimetre size of a standard paper is its portrait size, which matches how
            // paperWidth and paperHeight are kept.
            const QSizeF size = QPageSize(p.id).size(QPageSize::Millimeter);
            paper = name;
            paperWidth = size.width();
            paperHeight = size.height();
            return true;
        }
    }
    // "Custom" leaves paperWidth and paperHeight as they are; the caller sets them afterwards, as
    // readPage does.
    if (name == QLatin1String("Custom")) {
        paper = name;
        return true;
    }
    return false;
}

QStringList PageSettings::paperNames() {
    QStringList names;
    for (const NamedPaper& p : kPapers) {
        names << QLatin1String(p.name);
    }
    // "Custom" is listed last, and it is the only accepted name that is not in the table.
    names << QStringLiteral("Custom");
    return names;
}

GridFit fitGrid(const PageSettings& page, const LabelGrid& grid) {
    const QSizeF room = page.printableSize();
    return GridFit{fitting(room.width(), grid.labelWidth, grid.gapX, grid.across),
                   fitting(room.height(), grid.labelHeight, grid.gapY, grid.down)};
}

QString fitNote(const PageSettings& page, const LabelGrid& grid) {
    const GridFit fit = fitGrid(page, grid);
    const QSizeF room = page.printableSize();
    // perPage() is zero as soon as either the columns or the rows that fit are zero.
    if (fit.perPage() == 0) {
        return QStringLiteral("标签(%1 x %2 mm)放不进页面的可打印区域(纸张减去页边距后为 %3 x %4 "
                              "mm), 一个标签也放不下")
            .arg(millimetres(grid.labelWidth), millimetres(grid.labelHeight),
                 millimetres(room.width()), millimetres(room.height()));
    }
    // fitting never exceeds the count asked for, so equal counts mean the whole grid fits and no
    // note is needed.
    if (fit.across == grid.across && fit.down == grid.down) {
        return QString();
    }
    return QStringLiteral("设置的 %1 x %2 个标签中, 页面的可打印区域(%3 x %4 mm)只放得下 %5 x %6 "
                          "个, 每页将打印 %7 个标签")
        .arg(QString::number(grid.across), QString::number(grid.down), millimetres(room.width()),
             millimetres(room.height()), QString::number(fit.across), QString::number(fit.down),
             QString::number(fit.perPage()));
}

ReportTemplate::ReportTemplate(const ReportTemplate& other)
    : page(other.page)
    , labels(other.labels)
    , dataSet(other.dataSet) {
    // Each object is cloned, so the copy owns objects of its own; a unique_ptr cannot be copied
    // member by member.
    objects.reserve(other.objects.size());
    for (const auto& object : other.objects) {
        objects.push_back(object->clone());
    }
}

ReportTemplate& ReportTemplate::operator=(const ReportTemplate& other) {
    if (this != &other) {
        // The copy is built first and only then moved in, so if a clone throws, *this stays
        // untouched.
        ReportTemplate copy(other);
        *this = std::move(copy);
    }
    return *this;
}

QRectF ReportTemplate::labelRect(int cell) const {
    // The max guards the division when no column fits. Example: 3 columns fit, cell 7 is column 1,
    // row 2; with 40 x 30 labels, gaps of 5 and margins of 10 its corner lies at (55, 80).
    const int across = std::max(1, fitGrid(page, labels).across);
    const int column = cell % across;
    const int row = cell / across;
    return QRectF(page.marginLeft + column * (labels.labelWidth + labels.gapX),
                  page.marginTop + row * (labels.labelHeight + labels.gapY), labels.labelWidth,
                  labels.labelHeight);
}

int ReportTemplate::indexOf(const QString& objectName) const {
    for (size_t i = 0; i < objects.size(); ++i) {
        // The match ignores case, as ObjectNamer does, so "text1" finds "Text1". The first match
        // is returned.
        if (objects[i]->name.compare(objectName, Qt::CaseInsensitive) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

QString ReportTemplate::uniqueObjectName(const QString& prefix) const {
    // Each call builds a new namer from every object, so its cost grows with the number of
    // objects.
    return ObjectNamer(*this).take(prefix);
}

ObjectNamer::ObjectNamer(const ReportTemplate& tpl) {
    m_taken.reserve(static_cast<qsizetype>(tpl.objects.size()));
    for (const auto& object : tpl.objects) {
        // Unnamed objects take up no name.
        if (!object->name.isEmpty()) {
            m_taken.insert(object->name.toCaseFolded());
        }
    }
}

QString ObjectNamer::take(const QString& prefix) {
    // The counter for each prefix lives on between calls. If "text1" and "text3" are taken,
    // take("Text") returns Text2 and then Text4. A differently cased prefix such as "TEXT" has its
    // own counter, but the case-folded set still makes it skip TEXT1.
    int& counter = m_counters[prefix];
    for (;;) {
        const QString name = prefix + QString::number(++counter);
        const QString key = name.toCaseFolded();
        if (!m_taken.contains(key)) {
            m_taken.insert(key);
            return name;
        }
    }
}

} // namespace report
