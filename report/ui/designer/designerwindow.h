#pragma once

#include "designcanvas.h"

#include <QDialog>

class QAction;
class QActionGroup;
class QLabel;
class QUndoStack;
class QVBoxLayout;

namespace report {

class DataPanel;
class DesignDocument;
class PropertyPanel;
class Report;

// The modal label designer over a report: it edits a copy of the report's
// template and writes it back to the template's file on Save. Closing with
// unsaved changes asks whether to save them.
class DesignerWindow : public QDialog {
    Q_OBJECT
public:
    DesignerWindow(Report& report, QWidget* parent = nullptr);
    ~DesignerWindow() override;

    DesignDocument& document() { return *m_doc; }
    DesignCanvas* canvas() const { return m_canvas; }

    // Takes the value still being typed in the property panel and writes the
    // template to its file; a failure is shown and false returned, with the
    // designer and its changes kept.
    bool save();
    // Shows, above the label, why the report could not be prepared over its
    // data, so that the operator sees what to put right.
    void showPrepareFailure(const QString& message);

    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QAction* addAction(const QString& text, const char* name, const QKeySequence& key,
                       const std::function<void()>& slot);
    void buildToolBars(QVBoxLayout* layout);
    // Writes the template as it stands to its file, as save() does.
    bool writeTemplate();
    // True when the window may close: no unsaved change, or the operator
    // saved or discarded them.
    bool maybeSave();
    void insertField(const QString& reference);
    void copySelection();
    void paste();
    void align(int edge);
    void zoomToFit();
    void editPage();
    void preview();
    void updateTitle();

    Report& m_report;
    std::unique_ptr<DesignDocument> m_doc;
    DesignCanvas* m_canvas;
    CanvasView* m_view;
    DataPanel* m_data;
    PropertyPanel* m_properties;
    QLabel* m_prepareFailure;
    QActionGroup* m_tools;
    bool m_closing = false;
    bool m_shown = false;
};

// Opens the designer over the report modally and returns when it closes;
// prepareFailure, when not empty, is why the report could not be prepared
// before, and the designer shows it.
void designReport(Report& report, QWidget* parent, const QString& prepareFailure = QString());

} // namespace report
