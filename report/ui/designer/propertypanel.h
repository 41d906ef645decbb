#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QFormLayout;
class QLineEdit;

namespace report {

class DesignDocument;
class ReportObject;

// The properties of the one selected object; every edit is an undoable change.
class PropertyPanel : public QWidget {
    Q_OBJECT
public:
    explicit PropertyPanel(DesignDocument& doc, QWidget* parent = nullptr);

    // Takes the value still being typed in a box, as leaving the box would,
    // so that it is a step before the template is saved or a step undone.
    void finishEditing();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The changes a spin box makes in a row merge into one undo step while
    // they are one run: the steps of its arrows, wheel and arrow keys, or
    // the keys of one typed value. Turning from the one to the other, Enter
    // or leaving the box starts a new run.
    struct Run {
        QDoubleSpinBox* box = nullptr;
        bool typed = false;
        int mergeId = -1;
    };

    void refresh();
    // Applies change to the selected object as one undoable step; the
    // changes of one run of box, when given, become one.
    void edit(const QString& what, const std::function<void(ReportObject&)>& change,
              QDoubleSpinBox* box = nullptr);
    // The merge id of the run that box's change belongs to.
    int runOf(QDoubleSpinBox* box);
    QDoubleSpinBox* millimetres(const char* name, double min);
    void setRowShown(QWidget* field, bool shown);

    DesignDocument& m_doc;
    QFormLayout* m_form;
    QLineEdit* m_name;
    QDoubleSpinBox* m_x;
    QDoubleSpinBox* m_y;
    QDoubleSpinBox* m_width;
    QDoubleSpinBox* m_height;
    QLineEdit* m_text;
    QFontComboBox* m_font;
    QDoubleSpinBox* m_fontSize;
    QCheckBox* m_bold;
    QCheckBox* m_italic;
    QComboBox* m_hAlign;
    QComboBox* m_vAlign;
    QCheckBox* m_wordWrap;
    QCheckBox* m_shrink;
    QDoubleSpinBox* m_minSize;
    QComboBox* m_rotation;
    QComboBox* m_format;
    QComboBox* m_symbology;
    QCheckBox* m_showText;
    QDoubleSpinBox* m_lineWidth;
    bool m_filling = false;
    Run m_run;
};

} // namespace report
