/*
 * Shows the print list in a table whose model takes each cell's text from the form, and handles
 * the pointer over it. Hovering a line shows the delete and print buttons in that line's last two
 * cells, and a click on them acts on the selected line. A click on the print count opens an editor
 * laid over the cell. SelectItems reconciles the list with a catalogue selection. FData and
 * FSelectList hold the same items in step, and RefreshList must follow every change of FData so
 * that the model's line count matches.
 */
#include "quenby.h"

#include "reportlistview.h"
#include "tz4selectarchitem_view.h"
#include "updown.h"

#include "platform/exception.h"

#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSet>

#include <algorithm>
#include <array>

namespace {

// Column captions in display order; ListView1Data returns the text for the same indexes, and
// colPrintCount, colDelete and colPrint must match these places.
const std::array<const char16_t*, 11> kColumnCaptions{
    u"序号",     u"编号",     u"名称", u"规格", u"条码", u"标准价格",
    u"销售价格", u"打印份数", u"备注", u"删除", u"打印"};

const QString kDeleteText = QStringLiteral("[删除]");
const QString kPrintText = QStringLiteral("[打印]");

} // namespace

TPrintListModel::TPrintListModel(TfrmQuenby& AForm)
    : QAbstractTableModel(&AForm)
    , FForm(AForm) {}

// The model has lines only at the top level, and their count is FLineCount, not FData's count: the
// two agree only after RefreshList.
int TPrintListModel::rowCount(const QModelIndex& AParent) const {
    return AParent.isValid() ? 0 : FLineCount;
}

int TPrintListModel::columnCount(const QModelIndex& AParent) const {
    return AParent.isValid() ? 0 : static_cast<int>(kColumnCaptions.size());
}

// Only display text is given; every text comes from ListView1Data, which reads FData at that row,
// so FLineCount must never exceed FData's count.
QVariant TPrintListModel::data(const QModelIndex& AIndex, int ARole) const {
    if (ARole != Qt::DisplayRole || !AIndex.isValid()) {
        return {};
    }
    return FForm.ListView1Data(AIndex.row(), AIndex.column());
}

QVariant TPrintListModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const {
    if (ARole != Qt::DisplayRole || AOrientation != Qt::Horizontal || ASection < 0 ||
        ASection >= columnCount()) {
        return {};
    }
    return QString::fromUtf16(kColumnCaptions[ASection]);
}

// Lines keep their place, as in a list view that holds only their number: a
// selected line stays selected while it exists.
void TPrintListModel::SetLineCount(int ACount) {
    if (ACount < FLineCount) {
        beginRemoveRows(QModelIndex(), ACount, FLineCount - 1);
        FLineCount = ACount;
        endRemoveRows();
    } else if (ACount > FLineCount) {
        beginInsertRows(QModelIndex(), FLineCount, ACount - 1);
        FLineCount = ACount;
        endInsertRows();
    }
}

// Maps a viewport x to a column by summing section sizes from the scrolled header offset. With
// sizes 40 and 60, x 70 passes 40 and stops at 100, giving column 1. Any point right of all
// sections gives the last column, and a point left of the content gives -1.
int ListViewColumnAt(const QTableView* AListView, int AX) {
    const int x = AX + AListView->horizontalHeader()->offset();
    if (x < 0) {
        return -1;
    }
    const QHeaderView* header = AListView->horizontalHeader();
    const int last = header->count() - 1;
    int start = 0;
    for (int column = 0; column < last; ++column) {
        start += header->sectionSize(column);
        if (x < start) {
            return column;
        }
    }
    return last;
}

// Columns 5 and 6 show the plan's price and the size's price, and column 8 shows the item's unit.
// The delete and print columns show text only on the line that the pointer last marked.
QString TfrmQuenby::ListView1Data(int AItem, int AColumn) const {
    const TQuenbyItem& row = *FData->Items(AItem);
    const TTz4ArchItem& item = *row.Item();
    switch (AColumn) {
    case 0:
        return QString::number(AItem + 1);
    case 1:
        return item.ItemCode();
    case 2:
        return item.ItemName();
    case 3:
        return item.SizeName();
    case 4:
        return item.Barcode();
    case 5:
        return ArchItemPriceText(item.Price());
    case 6:
        return ArchItemPriceText(item.SalePrice());
    case colPrintCount:
        return QString::number(row.PrintCount());
    case 8:
        return item.ItemUnit();
    case colDelete:
        return AItem == FListViewButtonItemIndex ? FListViewDeleteButtonText : QString();
    case colPrint:
        return AItem == FListViewButtonItemIndex ? FListViewPrintButtonText : QString();
    default:
        return QString();
    }
}

// The view allows one selected line, so the first selected row is the only one; -1 means none.
int TfrmQuenby::SelectedRow() const {
    const QModelIndexList rows = ListView1->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// Acts on the selected line, not the line under the point. The view selects the pressed line
// before it reports the click, so the two are the same for presses on a line.
void TfrmQuenby::ListView1Click(int AX) {
    const int row = SelectedRow();
    if (row < 0) {
        return;
    }
    switch (ListViewColumnAt(ListView1, AX)) {
    case colDelete:
        DeleteRow(row);
        break;
    case colPrint:
        PrintRow(row);
        break;
    case colPrintCount:
        ShowCellEditor(colPrintCount, true);
        break;
    default:
        break;
    }
}

// Marks the hovered line for the button texts. A point below the lines leaves both texts and the
// marked line as they were.
void TfrmQuenby::ListView1MouseMove(int X, int Y) {
    const int row = ListView1->rowAt(Y);
    if (row < 0) {
        return;
    }
    const int column = ListViewColumnAt(ListView1, X);
    const bool inCell = ListView1->visualRect(FListModel->index(row, column)).contains(X, Y);
    if (inCell && column == colDelete) {
        FListViewButtonItemIndex = row;
        FListViewDeleteButtonText = kDeleteText;
    } else {
        FListViewDeleteButtonText.clear();
    }
    // Only the print cell's text repaints: pointer moves do not, as a rule.
    if (inCell && column == colPrint) {
        FListViewButtonItemIndex = row;
        if (FListViewPrintButtonText.isEmpty()) {
            ListView1->viewport()->update();
        }
        FListViewPrintButtonText = kPrintText;
    } else {
        if (FListViewPrintButtonText == kPrintText) {
            ListView1->viewport()->update();
        }
        FListViewPrintButtonText.clear();
    }
}

// While the editor is shown, moves it back over its cell, keeping the typed text (ASetText false),
// for example after the list scrolls.
void TfrmQuenby::ListViewWndProc() {
    if (Edit_ListViewCell->isVisible()) {
        ShowCellEditor(colPrintCount, false);
    }
}

// Lays the editor over the selected line's cell and the up-down control just right of it with the
// same height. With ASetText, both start from the cell's current text.
void TfrmQuenby::ShowCellEditor(int AColumn, bool ASetText) {
    const int row = SelectedRow();
    if (row < 0) {
        return;
    }
    const QRect cell = ListView1->visualRect(FListModel->index(row, AColumn));
    // Taking the editor into the list only once keeps its focus while it
    // follows a scroll.
    if (Edit_ListViewCell->parentWidget() != ListView1->viewport()) {
        Edit_ListViewCell->setParent(ListView1->viewport());
        UpDown_RowPrintCount->setParent(ListView1->viewport());
    }
    // The column is kept on the editor so that Edit_ListViewCellExit knows which value the text
    // stands for.
    Edit_ListViewCell->setProperty("tag", AColumn);
    Edit_ListViewCell->setGeometry(cell);
    if (ASetText) {
        Edit_ListViewCell->setText(ListView1Data(row, AColumn));
    }
    Edit_ListViewCell->show();
    Edit_ListViewCell->setFocus();
    UpDown_RowPrintCount->setGeometry(cell.left() + cell.width(), cell.top(),
                                      UpDown_RowPrintCount->width(), cell.height());
    if (ASetText) {
        UpDown_RowPrintCount->setPosition(Edit_ListViewCell->text().toInt());
    }
    UpDown_RowPrintCount->show();
}

// Stores the typed count only when the editor was over the print count and the selected line still
// exists; the editor is hidden in every case.
void TfrmQuenby::Edit_ListViewCellExit() {
    const int row = SelectedRow();
    if (Edit_ListViewCell->property("tag").toInt() == colPrintCount && row >= 0 &&
        row < FData->Count()) {
        // Not a whole number gives 0; a typed count keeps within the bound.
        int32_t count = 0;
        try {
            count = plat::StrToInt(Edit_ListViewCell->text());
        } catch (const plat::Exception&) {
        }
        // A count above kMaxPrintCount is cut to it, so a typed 100000 stores kMaxPrintCount.
        FData->Items(row)->SetPrintCount(std::min(count, kMaxPrintCount));
    }
    Edit_ListViewCell->hide();
    UpDown_RowPrintCount->hide();
    ListView1->viewport()->update();
}

// The selection dialog works on a copy of FSelectList, so a cancel leaves the list unchanged.
// After an OK, rows whose item was unselected are dropped, and newly chosen items are added in the
// dialog's order with the count from UpDown_PrintCount. Rows that stay keep their place and count.
void TfrmQuenby::SelectItems() {
    TObjList<TTz4ArchItem> copy(false);
    FSelectList->AssignTo(copy);
    if (!ShowSelectArchItem(FClassList.get(), FAllItemList.get(), copy)) {
        return;
    }
    QSet<const TTz4ArchItem*> chosen;
    for (int i = 0; i < copy.Count(); ++i) {
        chosen.insert(copy.Items(i));
    }
    // Walks backwards, so removing a row does not shift the rows still to be visited.
    for (int i = FData->Count() - 1; i >= 0; --i) {
        TQuenbyItem* row = FData->Items(i);
        if (!chosen.contains(row->Item())) {
            // removed takes ownership of the row and frees it only at the end of the block, after
            // its item has been taken out of FSelectList.
            const std::unique_ptr<TQuenbyItem> removed(row);
            FData->Remove(row);
            FSelectList->Remove(row->Item());
        }
    }
    QSet<const TTz4ArchItem*> listed;
    for (int i = 0; i < FSelectList->Count(); ++i) {
        listed.insert(FSelectList->Items(i));
    }
    const int count = UpDown_PrintCount->position();
    for (int i = 0; i < copy.Count(); ++i) {
        TTz4ArchItem* item = copy.Items(i);
        if (listed.contains(item)) {
            continue;
        }
        auto row = TQuenbyItem::Create();
        row->SetItem(item);
        row->SetPrintCount(count);
        FSelectList->Add(item);
        FData->Add(row.release());
        // Also marked as listed, so an item that appears twice in the copy gives only one row.
        listed.insert(item);
    }
    RefreshList();
}

// The row is freed when the function returns, after it has left both lists and the model has
// shrunk.
void TfrmQuenby::DeleteRow(int AIndex) {
    const std::unique_ptr<TQuenbyItem> row(FData->Items(AIndex));
    FData->Remove(row.get());
    FSelectList->Remove(row->Item());
    RefreshList();
}

void TfrmQuenby::PrintRow(int AIndex) {
    PrintLabels(AIndex, false, ComboBox_Prints->currentText());
}

// Brings the model's line count to FData's count, then repaints, because cell texts can change
// without a model signal.
void TfrmQuenby::RefreshList() {
    FListModel->SetLineCount(FData->Count());
    ListView1->viewport()->update();
}
