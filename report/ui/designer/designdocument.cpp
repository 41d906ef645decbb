/*
 * Holds a ReportTemplate and its selection, and performs adds, deletes, object changes and page
 * changes as QUndoCommands pushed on m_undo. Each command's redo and undo edit the template and
 * then call notifyChanged. Adding moves ownership of the objects into the template and selects
 * them. Deleting moves them out together with their indexes so that undo can put them back in
 * place. Object changes keep before and after clones and copy one of them onto the live object,
 * folding successive changes with the same merge id and targets into one step. Commands refer to
 * objects by raw pointer; a pointer stays valid while its unique_ptr moves between the template
 * and a command.
 */
#include "designdocument.h"

#include "report/templatefile.h"

#include <QUndoCommand>

#include <algorithm>

namespace report {
namespace {

// Owns the new objects until the first redo; undo takes back the last m_count objects, which
// relies on them still being at the end of the list.
class AddObjectsCommand : public QUndoCommand {
public:
    AddObjectsCommand(DesignDocument& doc, std::vector<std::unique_ptr<ReportObject>> objects,
                      const QString& text)
        : QUndoCommand(text)
        , m_doc(doc)
        , m_pending(std::move(objects)) {}
    void redo() override {
        QList<ReportObject*> added;
        for (auto& object : m_pending) {
            added << object.get();
            m_doc.mutableContent().objects.push_back(std::move(object));
        }
        m_pending.clear();
        m_count = added.size();
        m_doc.notifyChanged();
        m_doc.select(added);
    }
    void undo() override {
        auto& objects = m_doc.mutableContent().objects;
        for (qsizetype i = 0; i < m_count; ++i) {
            // Dropped from the selection first, so the selection never points at an object that is
            // outside the template.
            m_doc.dropFromSelection(objects.back().get());
            // Inserted at the front to restore the original order for the next redo.
            m_pending.insert(m_pending.begin(), std::move(objects.back()));
            objects.pop_back();
        }
        m_doc.notifyChanged();
    }

private:
    DesignDocument& m_doc;
    std::vector<std::unique_ptr<ReportObject>> m_pending;
    qsizetype m_count = 0;
};

class DeleteObjectsCommand : public QUndoCommand {
public:
    DeleteObjectsCommand(DesignDocument& doc, const QList<ReportObject*>& objects)
        : QUndoCommand(QStringLiteral("删除"))
        , m_doc(doc)
        , m_targets(objects) {}
    void redo() override {
        auto& objects = m_doc.mutableContent().objects;
        // From the back, so that the recorded places stay right for undo.
        for (size_t i = objects.size(); i-- > 0;) {
            if (m_targets.contains(objects[i].get())) {
                m_doc.dropFromSelection(objects[i].get());
                // Inserting at the front keeps m_removed in ascending index order. For example,
                // with 1 and 3 removed from five objects, undo inserts at 1 and then at 3, so each
                // object lands where it was.
                m_removed.insert(m_removed.begin(), {i, std::move(objects[i])});
                objects.erase(objects.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
        m_doc.notifyChanged();
    }
    void undo() override {
        auto& objects = m_doc.mutableContent().objects;
        QList<ReportObject*> restored;
        for (auto& [index, object] : m_removed) {
            restored << object.get();
            objects.insert(objects.begin() + static_cast<std::ptrdiff_t>(index), std::move(object));
        }
        m_removed.clear();
        m_doc.notifyChanged();
        m_doc.select(restored);
    }

private:
    DesignDocument& m_doc;
    // These pointers stay valid between redo and undo because m_removed owns the objects during
    // that time.
    QList<ReportObject*> m_targets;
    std::vector<std::pair<size_t, std::unique_ptr<ReportObject>>> m_removed;
};

class ChangeObjectsCommand : public QUndoCommand {
public:
    ChangeObjectsCommand(DesignDocument& doc, const QList<ReportObject*>& targets,
                         const std::function<void(ReportObject&)>& change, const QString& text,
                         int mergeId)
        : QUndoCommand(text)
        , m_doc(doc)
        , m_targets(targets)
        , m_mergeId(mergeId) {
        for (ReportObject* target : targets) {
            // The change is applied to the after clone only; the live object is untouched until
            // QUndoStack::push runs redo.
            m_before.push_back(target->clone());
            m_after.push_back(target->clone());
            change(*m_after.back());
        }
    }
    // QUndoStack tries to merge only consecutive commands with the same id, and never when the id
    // is -1.
    int id() const override { return m_mergeId; }
    bool mergeWith(const QUndoCommand* other) override {
        // The cast holds only while ChangeObjectsCommand is the only command that uses these merge
        // ids.
        const auto* next = static_cast<const ChangeObjectsCommand*>(other);
        // Targets must match in order as well, so both after lists have the same length.
        if (next->m_targets != m_targets) {
            return false;
        }
        for (size_t i = 0; i < m_after.size(); ++i) {
            // The merged command keeps its own before states and takes the newer after states, so
            // it spans the whole run.
            m_after[i] = next->m_after[i]->clone();
        }
        // A run that ends where it began (up, then down again) is no step:
        // the stack drops it, and with it the unsaved mark it would leave.
        setObsolete(changesNothing());
        return true;
    }
    void redo() override { apply(m_after); }
    void undo() override { apply(m_before); }

    // States are compared through their XML serialization.
    bool changesNothing() const { return xmlOf(m_before) == xmlOf(m_after); }

private:
    static QByteArray xmlOf(const std::vector<std::unique_ptr<ReportObject>>& states) {
        QList<const ReportObject*> objects;
        for (const auto& state : states) {
            objects << state.get();
        }
        return objectsToXml(objects);
    }
    void apply(const std::vector<std::unique_ptr<ReportObject>>& states) {
        for (qsizetype i = 0; i < m_targets.size(); ++i) {
            // Each state is a clone of its target, so assignObject sees the same kind on both
            // sides.
            assignObject(*m_targets[i], *states[static_cast<size_t>(i)]);
        }
        m_doc.notifyChanged();
    }

    DesignDocument& m_doc;
    QList<ReportObject*> m_targets;
    std::vector<std::unique_ptr<ReportObject>> m_before;
    std::vector<std::unique_ptr<ReportObject>> m_after;
    int m_mergeId;
};

class ChangePageCommand : public QUndoCommand {
public:
    struct State {
        PageSettings page;
        LabelGrid labels;
        QString dataSet;
    };
    ChangePageCommand(DesignDocument& doc, State after)
        : QUndoCommand(QStringLiteral("页面设置"))
        , m_doc(doc)
        , m_before{doc.content().page, doc.content().labels, doc.content().dataSet}
        , m_after(std::move(after)) {}
    void redo() override { apply(m_after); }
    void undo() override { apply(m_before); }

private:
    void apply(const State& state) {
        ReportTemplate& tpl = m_doc.mutableContent();
        tpl.page = state.page;
        tpl.labels = state.labels;
        tpl.dataSet = state.dataSet;
        m_doc.notifyChanged();
    }

    DesignDocument& m_doc;
    State m_before;
    State m_after;
};

} // namespace

// Copies the whole object through its concrete type; to must be of the same kind as from.
void assignObject(ReportObject& to, const ReportObject& from) {
    switch (from.kind()) {
    case ObjectKind::Text:
        static_cast<TextObject&>(to) = static_cast<const TextObject&>(from);
        break;
    case ObjectKind::Barcode:
        static_cast<BarcodeObject&>(to) = static_cast<const BarcodeObject&>(from);
        break;
    case ObjectKind::Line:
        static_cast<LineObject&>(to) = static_cast<const LineObject&>(from);
        break;
    case ObjectKind::Rect:
        static_cast<RectObject&>(to) = static_cast<const RectObject&>(from);
        break;
    }
}

DesignDocument::DesignDocument(ReportTemplate tpl, QObject* parent)
    : QObject(parent)
    , m_template(std::move(tpl)) {}

void DesignDocument::select(const QList<ReportObject*>& objects) {
    // QList comparison depends on order, so the same objects in a new order still emit the signal.
    if (objects != m_selection) {
        m_selection = objects;
        emit selectionChanged();
    }
}

void DesignDocument::addObjects(std::vector<std::unique_ptr<ReportObject>> objects,
                                const QString& text) {
    if (!objects.empty()) {
        m_undo.push(new AddObjectsCommand(*this, std::move(objects), text));
    }
}

void DesignDocument::deleteSelection() {
    if (!m_selection.isEmpty()) {
        m_undo.push(new DeleteObjectsCommand(*this, m_selection));
    }
}

void DesignDocument::changeObjects(const QList<ReportObject*>& objects,
                                   const std::function<void(ReportObject&)>& change,
                                   const QString& text, int mergeId) {
    if (objects.isEmpty()) {
        return;
    }
    // Only real changes become undo steps; pushing one that changes nothing
    // would also drop the steps there are to redo.
    auto command = std::make_unique<ChangeObjectsCommand>(*this, objects, change, text, mergeId);
    // A command that is not pushed is freed by its unique_ptr.
    if (!command->changesNothing()) {
        m_undo.push(command.release());
    }
}

void DesignDocument::changePage(const PageSettings& page, const LabelGrid& labels,
                                const QString& dataSet) {
    // No comparison is made with the current page, so every call becomes an undo step.
    m_undo.push(new ChangePageCommand(*this, {page, labels, dataSet}));
}

void DesignDocument::notifyChanged() {
    emit changed();
}

void DesignDocument::dropFromSelection(const ReportObject* object) {
    // The selection holds non-const pointers, hence the cast; the signal is emitted only if the
    // object was selected.
    if (m_selection.removeAll(const_cast<ReportObject*>(object)) > 0) {
        emit selectionChanged();
    }
}

} // namespace report
