#pragma once

#include "framework/dbo.h"
#include "framework/obj.h"
#include "labelprint/tz4selectarchitem_logic.h"
#include "platform/dataset.h"

#include <QAbstractTableModel>
#include <QMainWindow>
#include <QString>

#include <cstdint>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;
class ReportListView;
class UpDown;

// The program's settings in Quenby.config: the database connection (section
// "Db", the password stored protected), the printer (section "Printer") and
// the log (section "Log", read only).

// The client library is always the program's folder + libpq.so.5; it is
// never stored. A stored password that cannot be unprotected (another user's
// key, damaged text) is read as empty, and why goes to APasswordError.
TConnectionInfo ReadConnectionInfo(QString* APasswordError = nullptr);
void WriteConnectionInfo(const TConnectionInfo& AInfo);
QString ReadPrinterName();
void WritePrinterName(const QString& APrinterName);
// The main thread's log as section "Log" describes it (the folder is always
// inside the program's folder).
void InitMainLog();

// One row of the print list: a catalogue item and how many labels to print
// for it. The item belongs to the loaded catalogue, never to the row.
class TQuenbyItem : public TObj {
public:
    TTz4ArchItem* FItem = nullptr;
    int32_t FPrintCount = 0;

    TTz4ArchItem* Item() const { return FItem; }
    void SetItem(TTz4ArchItem* AItem) { FItem = AItem; }
    int32_t PrintCount() const { return FPrintCount; }
    void SetPrintCount(int32_t ACount) { FPrintCount = ACount; }

    FW_OBJECT(TQuenbyItem, TObj, FW_FIELD(FItem), FW_FIELD(FPrintCount))
};

// The most labels one row asks for: the bound of the count up-downs, kept
// also by a count typed into the count editor or read from the list file, so
// that no row can ask for millions of labels.
inline constexpr int32_t kMaxPrintCount = 500;

// The saved print list beside the program: its folder + "Quenby.json".
QString ListFileName();
// The label template beside the program: the list file's name with ".fr3".
QString LabelTemplateFileName();

// The label data: nine named fields, created empty.
plat::DataSet CreateLabelDataSet();
// Appends one record per label of the row (none for a count of 0 or below).
void AppendItemRows(plat::DataSet& ADataSet, const TQuenbyItem& AItem);
// One label print request over the rows (AIndex -1) or the row AIndex:
// ADesign opens the label template in the designer over the same data,
// otherwise the labels are printed on APrinterName (empty: the library asks).
// Fails before anything is loaded when the label template is missing.
void PrintLabelRows(const TObjList<TQuenbyItem>& AData, int AIndex, bool ADesign,
                    const QString& APrinterName);

// Index of the print list's column under the x coordinate AX of the list
// view's viewport, measured from column 0 also when the view is scrolled; the
// last column reaches to the right without end, and left of column 0 is -1.
int ListViewColumnAt(const QTableView* AListView, int AX);

class TfrmQuenby;

// The print list as its list view shows it: the view keeps only a line
// count, which RefreshList sets, and asks the window for each cell's text
// when the cell is drawn.
class TPrintListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TPrintListModel(TfrmQuenby& AForm);

    int rowCount(const QModelIndex& AParent = QModelIndex()) const override;
    int columnCount(const QModelIndex& AParent = QModelIndex()) const override;
    QVariant data(const QModelIndex& AIndex, int ARole = Qt::DisplayRole) const override;
    QVariant headerData(int ASection, Qt::Orientation AOrientation,
                        int ARole = Qt::DisplayRole) const override;

    void SetLineCount(int ACount);

private:
    TfrmQuenby& FForm;
    int FLineCount = 0;
};

// The program's main window: the print list with its buttons, the printer
// choice, and the start-up step that connects to the point-of-sale database
// and loads the catalogue and the saved list. Closing it ends the program.
class TfrmQuenby : public QMainWindow {
    Q_OBJECT
public:
    // The print list's columns.
    enum { colPrintCount = 7, colDelete = 9, colPrint = 10 };

    explicit TfrmQuenby(QWidget* AParent = nullptr);
    ~TfrmQuenby() override;

    QWidget* Panel1;
    QWidget* Panel2;
    QWidget* Panel3;
    ReportListView* ListView1;
    QLineEdit* Edit_ListViewCell;
    QPushButton* Btn_SelectItem;
    QLineEdit* Edit_PrintCount;
    QLabel* Label1;
    QPushButton* Btn_SetPrintCount;
    UpDown* UpDown_PrintCount;
    UpDown* UpDown_RowPrintCount;
    QPushButton* Btn_Save;
    QPushButton* Btn_Print;
    QPushButton* Btn_Close;
    QTimer* Timer_Init;
    QPushButton* Btn_ConnectInfo;
    QPushButton* Btn_PrintDes;
    QLabel* Label2;
    QComboBox* ComboBox_Prints;

    // The rows in display order, and their items in the same order; both
    // refer to items of FAllItemList.
    std::unique_ptr<TObjList<TQuenbyItem>> FData;
    std::unique_ptr<TObjList<TTz4ArchItem>> FSelectList;
    // The catalogue; unset until the first load, and after a failed one.
    std::unique_ptr<TObjList<TTz4ArchItemClass>> FClassList;
    std::unique_ptr<TObjList<TTz4ArchItem>> FAllItemList;
    // The row whose delete and print cells show their texts under the pointer.
    int FListViewButtonItemIndex = 0;
    QString FListViewDeleteButtonText;
    QString FListViewPrintButtonText;

    void InitLog();
    void InitUI();
    // Asks for the connection (the dialog tests by itself with AAutoTest),
    // connects, writes the settings back and reloads catalogue and list; a
    // cancelled dialog raises EDatabaseError "退出程序".
    void Reconnect(bool AAutoTest);
    // Empties the print list, then replaces the catalogue lists.
    void LoadArchive();

    // The text of a cell of the print list.
    QString ListView1Data(int AItem, int AColumn) const;
    // A click at AX on the list view: deletes, prints or edits the selected
    // row by the column clicked.
    void ListView1Click(int AX);
    void ListView1MouseMove(int X, int Y);
    // Stands in for the list view's hooked window procedure: runs after the
    // view has scrolled and keeps the count editor on its cell.
    void ListViewWndProc();
    void ShowCellEditor(int AColumn, bool ASetText);
    void Edit_ListViewCellExit();
    // The selection dialog over a copy of the chosen items, merged into the
    // rows on OK.
    void SelectItems();
    void DeleteRow(int AIndex);
    void PrintRow(int AIndex);
    void RefreshList();
    void PrintLabels(int AIndex, bool ADesign, const QString& APrinterName);

    // Writes the rows to AFileName and confirms; refuses, leaving the file
    // as it is, while the catalogue is not loaded. A file there that cannot
    // be read or holds no rows is first copied beside it, and the
    // confirmation names the copy.
    void SaveList(const QString& AFileName);
    // Replaces the rows by the file's, each row with the catalogue object of
    // its item that agrees best with what the file recorded of it; a file
    // that cannot be read or holds no rows (other than an empty list) leaves
    // no rows and fails naming the file.
    void LoadList(const QString& AFileName);

    void Timer_InitTimer();
    void Btn_ConnectInfoClick();
    void Btn_CloseClick();
    void Btn_SelectItemClick();
    void Btn_SetPrintCountClick();
    void Btn_SaveClick();
    void Btn_PrintClick();
    void Btn_PrintDesClick();
    void ComboBox_PrintsChange();

protected:
    void showEvent(QShowEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void CreateControls();
    void ReadListFile(const QString& AFileName);
    void FormShow();
    void AlignPanel(QWidget* APanel);
    int SelectedRow() const;

    TPrintListModel* FListModel = nullptr;
    // A print or design request is under way (PrintLabels).
    bool FRequestRunning = false;
};
