#pragma once

#include "report/reporttemplate.h"

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QSpinBox;

namespace report {

// Paper, margins and the label grid of a template, and the data set that has
// one label per record.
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
};

} // namespace report
