#pragma once

#include "report/reporttemplate.h"

#include <QList>
#include <QObject>
#include <QUndoStack>

#include <functional>

#include <memory>
#include <vector>

namespace report {

// The template being designed, its undo stack and the selected objects.
// Every change goes through a command on the stack; views listen to changed().
class DesignDocument : public QObject {
    Q_OBJECT
public:
    explicit DesignDocument(ReportTemplate tpl, QObject* parent = nullptr);

    const ReportTemplate& content() const { return m_template; }
    QUndoStack* undoStack() { return &m_undo; }

    const QList<ReportObject*>& selection() const { return m_selection; }
    void select(const QList<ReportObject*>& objects);
    ReportObject* current() const {
        return m_selection.size() == 1 ? m_selection.first() : nullptr;
    }

    // Edits, each one undoable.
    void addObjects(std::vector<std::unique_ptr<ReportObject>> objects, const QString& text);
    void deleteSelection();
    // Applies change to a copy of each object and records before and after;
    // a change that changes nothing is no step. Commands with the same merge
    // id in a row (a mouse drag) become one undo step.
    void changeObjects(const QList<ReportObject*>& objects,
                       const std::function<void(ReportObject&)>& change, const QString& text,
                       int mergeId = -1);
    // A merge id no change has had yet, for a run of changes that is to be
    // one undo step.
    int newMergeId() { return ++m_lastMergeId; }
    void changePage(const PageSettings& page, const LabelGrid& labels, const QString& dataSet);

    // Used by the commands only.
    ReportTemplate& mutableContent() { return m_template; }
    void notifyChanged();
    void dropFromSelection(const ReportObject* object);

signals:
    void changed();
    void selectionChanged();

private:
    ReportTemplate m_template;
    QUndoStack m_undo;
    QList<ReportObject*> m_selection;
    int m_lastMergeId = 0;
};

// Copies the properties of from onto to, which must be of the same kind.
void assignObject(ReportObject& to, const ReportObject& from);

} // namespace report
