#pragma once

#include "platform/dataset.h"

#include <QObject>
#include <QString>

namespace report {

// Whether a name is an identifier: a letter of any script or "_" first, then
// letters, digits and "_" only.
bool isIdentifier(const QString& name);

// A data set as the report sees it: under the user name that templates use
// in their references, over a data set that someone else owns.
class ReportDataSet : public QObject {
    Q_OBJECT
public:
    explicit ReportDataSet(QObject* parent = nullptr);

    const QString& userName() const noexcept { return m_userName; }
    // A blank user name raises plat::Exception.
    void setUserName(const QString& name);
    const plat::DataSet* dataSet() const noexcept { return m_dataSet; }
    void setDataSet(const plat::DataSet* dataSet) noexcept { m_dataSet = dataSet; }

private:
    QString m_userName;
    const plat::DataSet* m_dataSet = nullptr;
};

} // namespace report
