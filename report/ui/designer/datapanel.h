#pragma once

#include <QList>
#include <QTreeWidget>

namespace report {

class ReportDataSet;

// The bound data sets and their fields. A double click on a field asks for
// its reference to be inserted; dragging a field carries the reference.
class DataPanel : public QTreeWidget {
    Q_OBJECT
public:
    DataPanel(const QList<ReportDataSet*>& dataSets, QWidget* parent = nullptr);

signals:
    void fieldChosen(const QString& reference);

protected:
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
    QStringList mimeTypes() const override;
};

} // namespace report
