#pragma once

#include "report/reporttemplate.h"

#include <QDialog>

class QComboBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QLabel;
class QSpinBox;

namespace report {

// Paper, margins and the label grid of a template, and the data set that has
// one label per record. As they are set, a note says which part of the grid
// the page holds; a layout without room for one label cannot be accepted.
class PageDialog : public QDialog {
    Q_OBJECT
public:
    PageDialog(const ReportTemplate& tpl, const QStringList& dataSetNames,
               QWidget* parent = nullptr);

    PageSettings page() const;
    LabelGrid labels() const;
    QString dataSet() const;

private:
    QDoubleSpinBox* length(const char* name, double value, double min);
    void paperChosen();
    void showFit();

    QComboBox* m_paper;
    QDoubleSpinBox* m_paperWidth;
    QDoubleSpinBox* m_paperHeight;
    QComboBox* m_orientation;
    QDoubleSpinBox* m_left;
    QDoubleSpinBox* m_top;
    QDoubleSpinBox* m_right;
    QDoubleSpinBox* m_bottom;
    QDoubleSpinBox* m_labelWidth;
    QDoubleSpinBox* m_labelHeight;
    QSpinBox* m_across;
    QSpinBox* m_down;
    QDoubleSpinBox* m_gapX;
    QDoubleSpinBox* m_gapY;
    QComboBox* m_dataSet;
    QLabel* m_fitNote;
    QDialogButtonBox* m_buttons;
};

} // namespace report
