#pragma once

#include "report/report.h"

#include "platform/dataset.h"
#include "platform/variant.h"

#include <QDialog>
#include <QList>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QFileDialog;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;

namespace report {
class ReportDataSet;
}

// The print manager dialog: holds the report for one call of an export,
// binds the caller's data to it and offers print, preview, design and the
// spreadsheet export.
class TfrmPrintView : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPrintView(QWidget* parent = nullptr);
    ~TfrmPrintView() override;

    // Prepares the dialog and its report for an action: title line, the
    // report data sets, the template and the print options.
    void BindData(const PvVariant& ATitle, const PvVariant& ATemplateFile,
                  const PvVariant& APrinterName, const PvVariant& ACopies,
                  const PvVariant& ADataSetList);
    // The report data set made for one element of the data-set list, or
    // null when the element is skipped.
    report::ReportDataSet* MakeReportDataSet(const PvVariant& AElement);

    void Action_PrintExecute();
    void Action_PreviewExecute();
    void Action_DesignExecute();
    void Action_Export_ExcelExecute();
    void Action_CloseExecute();

    QFrame* Panel1;
    QLabel* Label1;
    QFrame* Panel2;
    QGroupBox* GroupBox1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QPushButton* BitBtn3;
    QPushButton* BitBtn5;
    QFrame* Panel3;
    QPushButton* BitBtn4;
    QObject* ActionList1;
    QAction* Action_Print;
    QAction* Action_Preview;
    QAction* Action_Design;
    QAction* Action_Export_Excel;
    QAction* Action_Export_Word;
    QAction* Action_Close;
    QFileDialog* SaveDialog1;
    report::Report Report1;

    // The report data sets of the last binding, in list order; the dialog
    // owns them (as its children), not the list.
    QList<report::ReportDataSet*> FDataSetList;

private:
    // Whether a component of the dialog bears the name, letter case ignored.
    bool componentNameTaken(const QString& name) const;
    // Runs a button's handler; its failure is shown and the dialog stays open.
    void runGuarded(const std::function<void()>& handler);

    // The data sets read from the packets; they live as long as the dialog.
    std::vector<std::unique_ptr<plat::DataSet>> m_clientDataSets;
};

using TPrintViewAction = std::function<void(TfrmPrintView&)>;

// Creates the dialog, binds the values to it, performs the action and frees
// the dialog with everything made for the call, also on failure.
void RunPrintView(void* AApp, const PvVariant& ATitle, const PvVariant& ATemplateFile,
                  const PvVariant& APrinterName, const PvVariant& ACopies,
                  const PvVariant& ADataSetList, const TPrintViewAction& AAction);

// The six images of the dialog's actions, 16 by 16 pixels: 0 printer,
// 1 page under a magnifying glass, 2 page of text, 3 spreadsheet, 4 word
// processor, 5 close.
QIcon printViewImage(int index);
