/*
 * Lists each data set that has an underlying set as a top-level node that cannot be dragged, with
 * its fields as draggable children. Each child stores a field reference string under a custom item
 * role. A double click emits that reference through fieldChosen. A drag packs it into mime data
 * under kFieldMime and also as plain text, which the design canvas accepts on drop. Top-level
 * nodes hold no reference, so both paths ignore them.
 */
#include "datapanel.h"

#include "designcanvas.h"

#include "report/expression.h"
#include "report/reportdataset.h"

#include <QMimeData>

namespace report {
namespace {

// Role under which each field item keeps its reference; data-set nodes leave it unset, so reading
// it there yields an empty string.
constexpr int kReferenceRole = Qt::UserRole;

} // namespace

DataPanel::DataPanel(const QList<ReportDataSet*>& dataSets, QWidget* parent)
    : QTreeWidget(parent) {
    setObjectName(QStringLiteral("dataPanel"));
    setHeaderLabel(QStringLiteral("数据"));
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    for (const ReportDataSet* ds : dataSets) {
        if (!ds || !ds->dataSet()) {
            continue;
        }
        auto* top = new QTreeWidgetItem(this, {ds->userName()});
        top->setFlags(Qt::ItemIsEnabled);
        for (const plat::FieldDef& field : ds->dataSet()->fieldDefs()) {
            auto* item = new QTreeWidgetItem(top, {field.name});
            item->setData(0, kReferenceRole, fieldReference(ds->userName(), field.name));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
        }
    }
    expandAll();
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        const QString reference = item->data(0, kReferenceRole).toString();
        if (!reference.isEmpty()) {
            emit fieldChosen(reference);
        }
    });
}

QStringList DataPanel::mimeTypes() const {
    return {QLatin1String(kFieldMime)};
}

QMimeData* DataPanel::mimeData(const QList<QTreeWidgetItem*>& items) const {
    if (items.isEmpty()) {
        return nullptr;
    }
    // Only the first dragged item counts; a data-set node gives an empty reference and so no drag
    // starts.
    const QString reference = items.first()->data(0, kReferenceRole).toString();
    if (reference.isEmpty()) {
        return nullptr;
    }
    auto* mime = new QMimeData;
    mime->setData(QLatin1String(kFieldMime), reference.toUtf8());
    mime->setText(reference);
    return mime;
}

} // namespace report
