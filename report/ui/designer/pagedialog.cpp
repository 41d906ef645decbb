/*
 * Builds the page dialog from a template's page settings, label grid and data set name. page(),
 * labels() and dataSet() build fresh values from the boxes each time they are called. paperChosen
 * fills in and locks width and height for a named paper, and unlocks them for Custom. showFit
 * redoes the note and the OK button after every change in any box. The constructor runs
 * paperChosen once before showFit is connected, then calls showFit itself.
 */
#include "pagedialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace report {

PageDialog::PageDialog(const ReportTemplate& tpl, const QStringList& dataSetNames, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("pageDialog"));
    setWindowTitle(QStringLiteral("页面设置"));
    const PageSettings& page = tpl.page;
    const LabelGrid& grid = tpl.labels;

    m_paper = new QComboBox;
    m_paper->setObjectName(QStringLiteral("paper"));
    for (const QString& name : PageSettings::paperNames()) {
        // The box shows a translated label for "Custom" only, and keeps the untranslated name as
        // item data, which findData, paperChosen and page() use.
        m_paper->addItem(name == QLatin1String("Custom") ? QStringLiteral("自定义") : name, name);
    }
    // A paper name not in the list gives -1 from findData, so the first entry is shown.
    m_paper->setCurrentIndex(std::max(0, m_paper->findData(page.paper)));
    // Paper and label sizes need at least 1 mm; margins and gaps may be 0.
    m_paperWidth = length("paperWidth", page.paperWidth, 1);
    m_paperHeight = length("paperHeight", page.paperHeight, 1);
    m_orientation = new QComboBox;
    m_orientation->setObjectName(QStringLiteral("orientation"));
    m_orientation->addItems({QStringLiteral("纵向"), QStringLiteral("横向")});
    // Index 1 is landscape and anything else portrait, the same mapping page() reads back.
    m_orientation->setCurrentIndex(page.orientation == QPageLayout::Landscape ? 1 : 0);
    m_left = length("marginLeft", page.marginLeft, 0);
    m_top = length("marginTop", page.marginTop, 0);
    m_right = length("marginRight", page.marginRight, 0);
    m_bottom = length("marginBottom", page.marginBottom, 0);
    m_labelWidth = length("labelWidth", grid.labelWidth, 1);
    m_labelHeight = length("labelHeight", grid.labelHeight, 1);
    // The range is set before the value, so a count outside 1 to 1000 is clamped: a grid with 0
    // across shows 1.
    m_across = new QSpinBox;
    m_across->setObjectName(QStringLiteral("across"));
    m_across->setRange(1, 1000);
    m_across->setValue(grid.across);
    m_down = new QSpinBox;
    m_down->setObjectName(QStringLiteral("down"));
    m_down->setRange(1, 1000);
    m_down->setValue(grid.down);
    m_gapX = length("gapX", grid.gapX, 0);
    m_gapY = length("gapY", grid.gapY, 0);
    m_dataSet = new QComboBox;
    m_dataSet->setObjectName(QStringLiteral("dataSet"));
    // Editable, so a name not among the report's data sets can be typed or kept; setCurrentText
    // shows the template's name either way.
    m_dataSet->setEditable(true);
    m_dataSet->addItems(dataSetNames);
    m_dataSet->setCurrentText(tpl.dataSet);

    auto* paperBox = new QGroupBox(QStringLiteral("纸张"));
    auto* paperForm = new QFormLayout(paperBox);
    paperForm->addRow(QStringLiteral("纸张"), m_paper);
    paperForm->addRow(QStringLiteral("宽 (mm)"), m_paperWidth);
    paperForm->addRow(QStringLiteral("高 (mm)"), m_paperHeight);
    paperForm->addRow(QStringLiteral("方向"), m_orientation);
    paperForm->addRow(QStringLiteral("左边距 (mm)"), m_left);
    paperForm->addRow(QStringLiteral("上边距 (mm)"), m_top);
    paperForm->addRow(QStringLiteral("右边距 (mm)"), m_right);
    paperForm->addRow(QStringLiteral("下边距 (mm)"), m_bottom);
    auto* labelBox = new QGroupBox(QStringLiteral("标签"));
    auto* labelForm = new QFormLayout(labelBox);
    labelForm->addRow(QStringLiteral("标签宽 (mm)"), m_labelWidth);
    labelForm->addRow(QStringLiteral("标签高 (mm)"), m_labelHeight);
    labelForm->addRow(QStringLiteral("每行个数"), m_across);
    labelForm->addRow(QStringLiteral("每页行数"), m_down);
    labelForm->addRow(QStringLiteral("水平间距 (mm)"), m_gapX);
    labelForm->addRow(QStringLiteral("垂直间距 (mm)"), m_gapY);
    labelForm->addRow(QStringLiteral("数据集"), m_dataSet);

    m_fitNote = new QLabel;
    m_fitNote->setObjectName(QStringLiteral("fitNote"));
    m_fitNote->setWordWrap(true);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(paperBox);
    layout->addWidget(labelBox);
    layout->addWidget(m_fitNote);
    layout->addWidget(m_buttons);

    connect(m_paper, &QComboBox::currentIndexChanged, this, &PageDialog::paperChosen);
    // Run before showFit is connected. For a named paper the boxes take its standard size in place
    // of the template's; for Custom the template's size stays.
    paperChosen();
    for (QDoubleSpinBox* box : {m_paperWidth, m_paperHeight, m_left, m_top, m_right, m_bottom,
                                m_labelWidth, m_labelHeight, m_gapX, m_gapY}) {
        connect(box, &QDoubleSpinBox::valueChanged, this, &PageDialog::showFit);
    }
    for (QSpinBox* box : {m_across, m_down}) {
        connect(box, &QSpinBox::valueChanged, this, &PageDialog::showFit);
    }
    for (QComboBox* box : {m_paper, m_orientation}) {
        connect(box, &QComboBox::currentIndexChanged, this, &PageDialog::showFit);
    }
    showFit();
}

// Makes a millimetre box from min to 10000 with one decimal; the value comes after the range, so
// it is clamped into it.
QDoubleSpinBox* PageDialog::length(const char* name, double value, double min) {
    auto* box = new QDoubleSpinBox;
    box->setObjectName(QLatin1String(name));
    box->setRange(min, 10000);
    box->setDecimals(1);
    box->setValue(value);
    return box;
}

// A fresh PageSettings tells whether the chosen name is a known paper. A name it refuses counts as
// custom, just as "Custom" does.
void PageDialog::paperChosen() {
    PageSettings probe;
    const bool custom = !probe.applyPaperName(m_paper->currentData().toString()) ||
                        probe.paper == QLatin1String("Custom");
    if (!custom) {
        m_paperWidth->setValue(probe.paperWidth);
        m_paperHeight->setValue(probe.paperHeight);
    }
    m_paperWidth->setEnabled(custom);
    m_paperHeight->setEnabled(custom);
}

// The note is hidden while fitNote has nothing to say, and OK is enabled only when the grid fits
// at least one label on the page.
void PageDialog::showFit() {
    const PageSettings paper = page();
    const LabelGrid grid = labels();
    m_fitNote->setText(fitNote(paper, grid));
    m_fitNote->setVisible(!m_fitNote->text().isEmpty());
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(fitGrid(paper, grid).perPage() > 0);
}

// applyPaperName runs first, and the boxes' width and height then overwrite its size; for a named
// paper paperChosen has already put its size in those boxes.
PageSettings PageDialog::page() const {
    PageSettings page;
    page.applyPaperName(m_paper->currentData().toString());
    page.paperWidth = m_paperWidth->value();
    page.paperHeight = m_paperHeight->value();
    page.orientation =
        m_orientation->currentIndex() == 1 ? QPageLayout::Landscape : QPageLayout::Portrait;
    page.marginLeft = m_left->value();
    page.marginTop = m_top->value();
    page.marginRight = m_right->value();
    page.marginBottom = m_bottom->value();
    return page;
}

// The values follow the order of LabelGrid's aggregate fields: label width, label height, across,
// down, horizontal gap, vertical gap.
LabelGrid PageDialog::labels() const {
    return LabelGrid{m_labelWidth->value(), m_labelHeight->value(), m_across->value(),
                     m_down->value(),       m_gapX->value(),        m_gapY->value()};
}

// Trimmed, so a name of spaces alone comes back empty.
QString PageDialog::dataSet() const {
    return m_dataSet->currentText().trimmed();
}

} // namespace report
