#pragma once

#include "tz4selectarchitem_logic.h"

#include <QAbstractTableModel>
#include <QDialog>

#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTableView;
class QTreeWidget;

// Shows the modal dialog in which the operator picks sale items: a tree of
// the item classes, a search field, the items that can still be chosen and
// below them the chosen ones; a double click moves an item between the two.
// The lists stay the caller's. ASelectList (a list that does not own its
// items) is changed in place: after the dialog it holds the items left in
// the lower list, the earlier ones in their order, then the added ones in
// the order of adding, whether the dialog ended with OK or not. AAllList
// keeps the filtered view of the dialog's last refresh.
//
// True when the dialog was closed with "确定". Without a class list it fails
// with "传入的类别列表为空！", without a list of all items with
// "传入的品项列表为空！", both before the dialog shows.
bool ShowSelectArchItem(const TObjList<TTz4ArchItemClass>* AClassList,
                        TObjList<TTz4ArchItem>* AAllList, TObjList<TTz4ArchItem>& ASelectList);

// The rows of an item list as the selection dialog's list views show them,
// formatted when a view asks for a row: its number counted from 1, code,
// name, size, barcode, standard and sale price. It shows as many rows as it
// was last told; nothing is copied from the list.
class TArchItemListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TArchItemListModel(QObject* AParent = nullptr);

    void SetItems(const TObjList<TTz4ArchItem>* AItems);
    // Takes a new row count (at most the list's count) and has the views
    // drop their rows and draw again.
    void SetRowCount(int ACount);

    int rowCount(const QModelIndex& AParent = QModelIndex()) const override;
    int columnCount(const QModelIndex& AParent = QModelIndex()) const override;
    QVariant data(const QModelIndex& AIndex, int ARole = Qt::DisplayRole) const override;
    QVariant headerData(int ASection, Qt::Orientation AOrientation,
                        int ARole = Qt::DisplayRole) const override;

private:
    const TObjList<TTz4ArchItem>* FItems = nullptr;
    int FRowCount = 0;
};

// A price as the list views show it: two decimals, rounded half away from
// zero, with the user's decimal separator and no grouping.
QString ArchItemPriceText(plat::Currency APrice);

class TfrmTz4SelectArchItem : public QDialog {
    Q_OBJECT
public:
    explicit TfrmTz4SelectArchItem(QWidget* AParent = nullptr);

    // The hidden Label1 reads "<chosen items>-<items in the upper list>".
    void RefreInfo();

    void TreeView_ItemClassClick();
    void Edit_FilterKeyUp();
    void ListView_UnSelectDblClick();
    void ListView_SelectDblClick();

    QWidget* Panel1;
    QTreeWidget* TreeView_ItemClass;
    QSplitter* Splitter1;
    QWidget* Panel2;
    QWidget* Panel3;
    QLabel* Label2;
    QLineEdit* Edit_Filter;
    QSplitter* Splitter2;
    QWidget* Panel4;
    QTableView* ListView_UnSelect;
    QWidget* Panel5;
    QTableView* ListView_Select;
    QWidget* Panel6;
    QLabel* Label1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
    // Escape does not close the dialog: neither button is a cancel button.
    void keyPressEvent(QKeyEvent* AEvent) override;

private:
    friend bool ShowSelectArchItem(const TObjList<TTz4ArchItemClass>* AClassList,
                                   TObjList<TTz4ArchItem>* AAllList,
                                   TObjList<TTz4ArchItem>& ASelectList);

    void InitUI();
    void BuildClassTree();
    void RefreshUnSelect();
    void RefreshSelect();
    void RefreshLists();

    const TObjList<TTz4ArchItemClass>* FClassList = nullptr;
    TObjList<TTz4ArchItem>* FAllList = nullptr;
    TObjList<TTz4ArchItem>* FSelectList = nullptr;
    int FLastClassType = 0; // 0 all classes, 1 a big class, 2 a small class
    int64_t FLastClassId = 0;
    TArchItemListModel* FUnSelectModel;
    TArchItemListModel* FSelectModel;
};
