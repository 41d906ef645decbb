/*
 * The modal dialog for picking sale items. ShowSelectArchItem fills the form with the caller's
 * class list, all-item list and selected list, then builds the class tree and runs the dialog. A
 * click on a class or a key release in the search field records the class kind and id and calls
 * the filter logic on both lists; the upper model then takes its row count from the all-item list.
 * A double click on a list's viewport adds the selected row's item to the selected list, or
 * removes it, and both lists refresh. The two models read their rows straight from the caller's
 * lists, so these lists must hold at least as many items as the model's row count.
 */
#include "tz4selectarchitem_view.h"

#include "application.h"

#include "platform/exception.h"
#include "platform/format.h"

#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <iterator>

namespace {

// The initial client size; the splitter sizes further down are derived from it.
constexpr int kClientWidth = 723;
constexpr int kClientHeight = 486;
constexpr int kRowHeight = 20;

struct TListColumn {
    const char* caption;
    int width;
};
// Captions and initial widths of the seven list columns; the models take their column count from
// this table, and its order must match the switch in data().
const TListColumn ListColumns[] = {
    {"序号", 60}, {"编号", 100},     {"名称", 150},     {"规格", 50},
    {"条码", 50}, {"标准价格", 100}, {"销售价格", 100},
};

// The search text without leading and trailing blanks and control
// characters (everything up to U+0020).
QString TrimBlanks(const QString& AText) {
    qsizetype begin = 0;
    qsizetype end = AText.size();
    // Example: "\t abc \n" keeps "abc"; a text of only blanks yields an empty string.
    while (begin < end && AText[begin].unicode() <= u' ') {
        ++begin;
    }
    while (end > begin && AText[end - 1].unicode() <= u' ') {
        --end;
    }
    return AText.mid(begin, end - begin);
}

// The row of the view's selection, or -1 when no row is selected.
int SelectedRow(const QTableView* AView) {
    const QModelIndexList rows = AView->selectionModel()->selectedRows();
    // With single selection there is at most one selected row.
    return rows.isEmpty() ? -1 : rows.first().row();
}

} // namespace

QString ArchItemPriceText(plat::Currency APrice) {
    // Rounded on the exact amount: a double would turn 12.345 into
    // 12.3449999... and round it down.
    const uint64_t magnitude =
        APrice.value < 0 ? uint64_t(0) - uint64_t(APrice.value) : uint64_t(APrice.value);
    // The amount counts ten-thousandths: 123450 gives (123450 + 50) / 100 = 1235 cents and then
    // "12.35"; -123450 gives "-12.35".
    const uint64_t cents = (magnitude + 50) / 100;
    QString text = QString::number(cents / 100) + QLocale().decimalPoint() +
                   QStringLiteral("%1").arg(cents % 100, 2, 10, QLatin1Char('0'));
    // An amount that rounds to zero cents, such as -49, shows as "0.00" with no minus sign.
    if (APrice.value < 0 && cents != 0) {
        text.prepend(QLatin1Char('-'));
    }
    return text;
}

TArchItemListModel::TArchItemListModel(QObject* AParent)
    : QAbstractTableModel(AParent) {}

void TArchItemListModel::SetItems(const TObjList<TTz4ArchItem>* AItems) {
    beginResetModel();
    // The count drops to zero with a new list, so no row is read until SetRowCount gives a count
    // that fits this list.
    FItems = AItems;
    FRowCount = 0;
    endResetModel();
}

void TArchItemListModel::SetRowCount(int ACount) {
    beginResetModel();
    FRowCount = ACount;
    endResetModel();
}

int TArchItemListModel::rowCount(const QModelIndex& AParent) const {
    return AParent.isValid() ? 0 : FRowCount;
}

int TArchItemListModel::columnCount(const QModelIndex& AParent) const {
    return AParent.isValid() ? 0 : int(std::size(ListColumns));
}

QVariant TArchItemListModel::data(const QModelIndex& AIndex, int ARole) const {
    if (ARole != Qt::DisplayRole || !AIndex.isValid() || !FItems) {
        return {};
    }
    // Relies on the row count never exceeding the list's count.
    const TTz4ArchItem* item = FItems->Items(AIndex.row());
    switch (AIndex.column()) {
    case 0:
        // The number is the view's row plus one, not a value stored in the item.
        return QString::number(AIndex.row() + 1);
    case 1:
        return item->ItemCode();
    case 2:
        return item->ItemName();
    case 3:
        return item->SizeName();
    case 4:
        return item->Barcode();
    case 5:
        return ArchItemPriceText(item->Price());
    case 6:
        return ArchItemPriceText(item->SalePrice());
    }
    return {};
}

QVariant TArchItemListModel::headerData(int ASection, Qt::Orientation AOrientation,
                                        int ARole) const {
    if (ARole != Qt::DisplayRole || AOrientation != Qt::Horizontal || ASection < 0 ||
        ASection >= int(std::size(ListColumns))) {
        return {};
    }
    return QString::fromUtf8(ListColumns[ASection].caption);
}

TfrmTz4SelectArchItem::TfrmTz4SelectArchItem(QWidget* AParent)
    : QDialog(AParent)
    , FUnSelectModel(new TArchItemListModel(this))
    , FSelectModel(new TArchItemListModel(this)) {
    // The second family is used where the first is not installed.
    QFont font;
    font.setFamilies({QStringLiteral("新宋体"), QStringLiteral("WenQuanYi Micro Hei")});
    font.setPixelSize(12);
    setFont(font);
    resize(kClientWidth, kClientHeight);

    // The class tree on the left, beside the search field and the two lists;
    // the buttons along the bottom.
    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setHandleWidth(5);
    Splitter1->setChildrenCollapsible(false);

    Panel1 = new QWidget(Splitter1);
    TreeView_ItemClass = new QTreeWidget(Panel1);
    auto* panel1Layout = new QVBoxLayout(Panel1);
    panel1Layout->setContentsMargins(3, 3, 3, 3);
    panel1Layout->addWidget(TreeView_ItemClass);

    Panel2 = new QWidget(Splitter1);
    Panel3 = new QWidget(Panel2);
    // This height (35) and Panel6's height (41) are subtracted when the lower list's first height
    // is worked out below.
    Panel3->setFixedHeight(35);
    Label2 = new QLabel(QStringLiteral("搜索:"), Panel3);
    Edit_Filter = new QLineEdit(Panel3);
    auto* panel3Layout = new QHBoxLayout(Panel3);
    panel3Layout->setContentsMargins(6, 6, 6, 6);
    panel3Layout->addWidget(Label2);
    panel3Layout->addWidget(Edit_Filter, 1);

    Splitter2 = new QSplitter(Qt::Vertical, Panel2);
    Splitter2->setHandleWidth(5);
    Splitter2->setChildrenCollapsible(false);
    Panel4 = new QWidget(Splitter2);
    ListView_UnSelect = new QTableView(Panel4);
    auto* panel4Layout = new QVBoxLayout(Panel4);
    panel4Layout->setContentsMargins(0, 0, 0, 0);
    panel4Layout->addWidget(ListView_UnSelect);
    Panel5 = new QWidget(Splitter2);
    ListView_Select = new QTableView(Panel5);
    auto* panel5Layout = new QVBoxLayout(Panel5);
    panel5Layout->setContentsMargins(0, 0, 0, 0);
    panel5Layout->addWidget(ListView_Select);
    // The upper list keeps its height when the window grows; the lower one
    // takes the rest.
    Splitter2->setStretchFactor(0, 0);
    Splitter2->setStretchFactor(1, 1);

    auto* panel2Layout = new QVBoxLayout(Panel2);
    panel2Layout->setContentsMargins(0, 0, 0, 0);
    panel2Layout->setSpacing(0);
    panel2Layout->addWidget(Panel3);
    panel2Layout->addWidget(Splitter2, 1);

    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);

    Panel6 = new QWidget(this);
    Panel6->setFixedHeight(41);
    Label1 = new QLabel(Panel6);
    // Hidden, but RefreInfo still keeps its text up to date.
    Label1->hide();
    BitBtn1 = new QPushButton(QStringLiteral("确定"), Panel6);
    BitBtn2 = new QPushButton(QStringLiteral("关闭"), Panel6);
    auto* panel6Layout = new QHBoxLayout(Panel6);
    panel6Layout->setContentsMargins(8, 8, 8, 8);
    panel6Layout->addWidget(Label1);
    panel6Layout->addStretch(1);
    for (QPushButton* button : {BitBtn1, BitBtn2}) {
        // With auto-default off, neither button becomes the default, so Enter in the search field
        // does not close the dialog.
        button->setAutoDefault(false);
        button->setFixedSize(75, 25);
        panel6Layout->addWidget(button);
    }

    auto* formLayout = new QVBoxLayout(this);
    formLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->setSpacing(0);
    formLayout->addWidget(Splitter1, 1);
    formLayout->addWidget(Panel6);

    // At first the tree is 209 wide and the upper list 205 high; the rest
    // goes to the right side and to the lower list.
    Splitter1->setSizes({209, kClientWidth - 209 - Splitter1->handleWidth()});
    // The lower list starts at 486 - 41 - 35 - 205 - 5 = 200 high.
    Splitter2->setSizes({205, kClientHeight - 41 - 35 - 205 - Splitter2->handleWidth()});

    setTabOrder(TreeView_ItemClass, Edit_Filter);
    setTabOrder(Edit_Filter, ListView_UnSelect);
    setTabOrder(ListView_UnSelect, ListView_Select);
    setTabOrder(ListView_Select, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);

    // Either way the selected list keeps every change made so far; only the return value differs.
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmTz4SelectArchItem::InitUI() {
    setWindowTitle(QStringLiteral("选择品项"));

    Edit_Filter->clear();
    // Lets eventFilter see the field's key releases and input-method commits.
    Edit_Filter->installEventFilter(this);

    TreeView_ItemClass->setHeaderHidden(true);
    TreeView_ItemClass->setIndentation(19);
    TreeView_ItemClass->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(TreeView_ItemClass, &QTreeWidget::itemClicked, this,
            Guarded([this] { TreeView_ItemClassClick(); }));

    auto setUpList = [this](QTableView* view, TArchItemListModel* model,
                            const TObjList<TTz4ArchItem>* items) {
        // FAllList may still be null here; the model only keeps the pointer, and data() returns
        // nothing for a null list.
        model->SetItems(items);
        view->setModel(model);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setShowGrid(true);
        view->setWordWrap(false);
        view->verticalHeader()->hide();
        // The minimum is set as well, so the 20-pixel default is not raised to a larger minimum.
        view->verticalHeader()->setMinimumSectionSize(kRowHeight);
        view->verticalHeader()->setDefaultSectionSize(kRowHeight);
        view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        for (int column = 0; column < int(std::size(ListColumns)); ++column) {
            // Sections exist once the model is set, since the column count does not depend on the
            // rows.
            view->horizontalHeader()->resizeSection(column, ListColumns[column].width);
        }
        // Mouse events reach the viewport, not the view, so the double clicks are filtered there.
        view->viewport()->installEventFilter(this);
    };
    setUpList(ListView_UnSelect, FUnSelectModel, FAllList);
    setUpList(ListView_Select, FSelectModel, FSelectList);
}

void TfrmTz4SelectArchItem::BuildClassTree() {
    // Raised before any tree node is made.
    if (!FClassList) {
        throw plat::Exception(QStringLiteral("传入的类别列表为空！"));
    }
    // Big classes by id: a small class goes under its big class when that
    // came earlier in the list, else it is left out, so the tree has two
    // levels at most.
    QHash<int64_t, QTreeWidgetItem*> bigClassNodes;
    for (int i = 0; i < FClassList->Count(); ++i) {
        const TTz4ArchItemClass* itemClass = FClassList->Items(i);
        QTreeWidgetItem* node = nullptr;
        // A parent id of 0 marks a big class.
        if (itemClass->PId() == 0) {
            if (bigClassNodes.contains(itemClass->Id())) {
                throw plat::Exception(QStringLiteral("Duplicates not allowed"));
            }
            node = new QTreeWidgetItem(TreeView_ItemClass);
            bigClassNodes.insert(itemClass->Id(), node);
        } else {
            // An unknown parent id gives nullptr, so a small class whose big class has not come
            // yet is skipped.
            QTreeWidgetItem* parent = bigClassNodes.value(itemClass->PId());
            if (!parent) {
                continue;
            }
            node = new QTreeWidgetItem(parent);
        }
        node->setText(0, itemClass->Name());
        // Only the pointer is stored, so the class list must outlive the tree.
        node->setData(0, Qt::UserRole, QVariant::fromValue(itemClass));
    }
}

void TfrmTz4SelectArchItem::TreeView_ItemClassClick() {
    const QList<QTreeWidgetItem*> selected = TreeView_ItemClass->selectedItems();
    if (selected.isEmpty()) {
        return;
    }
    const auto* itemClass =
        selected.first()->data(0, Qt::UserRole).value<const TTz4ArchItemClass*>();
    // Kind 1 for a big class, 2 for a small class; the id narrows the filter to it.
    FLastClassType = itemClass->PId() == 0 ? 1 : 2;
    FLastClassId = itemClass->Id();
    RefreshUnSelect();
}

void TfrmTz4SelectArchItem::Edit_FilterKeyUp() {
    RefreshUnSelect();
}

void TfrmTz4SelectArchItem::RefreshUnSelect() {
    // The filter text is trimmed first, so a search of only blanks counts as empty.
    Logic_Tz4SelectArchItem_FilterArchByClassId(FLastClassType, *FAllList, *FSelectList,
                                                FLastClassId, TrimBlanks(Edit_Filter->text()));
    // The upper list's row count is read only after the filter has run.
    FUnSelectModel->SetRowCount(FAllList->Count());
    RefreInfo();
}

void TfrmTz4SelectArchItem::RefreshSelect() {
    FSelectModel->SetRowCount(FSelectList->Count());
}

void TfrmTz4SelectArchItem::RefreshLists() {
    RefreshUnSelect();
    RefreshSelect();
}

void TfrmTz4SelectArchItem::RefreInfo() {
    Label1->setText(
        plat::format(QStringLiteral("%d-%d"), {FSelectList->Count(), FAllList->Count()}));
}

void TfrmTz4SelectArchItem::ListView_UnSelectDblClick() {
    const int row = SelectedRow(ListView_UnSelect);
    if (row < 0) {
        return;
    }
    // The selected list does not own the item; RefreshLists then filters again with the grown
    // selected list and recounts both views.
    FSelectList->Add(FAllList->Items(row));
    RefreshLists();
}

void TfrmTz4SelectArchItem::ListView_SelectDblClick() {
    const int row = SelectedRow(ListView_Select);
    if (row < 0) {
        return;
    }
    // Removed by pointer, not by row.
    FSelectList->Remove(FSelectList->Items(row));
    RefreshLists();
}

bool TfrmTz4SelectArchItem::eventFilter(QObject* AWatched, QEvent* AEvent) {
    if (AWatched == Edit_Filter) {
        // Every key release in the search field filters again, whatever the key.
        if (AEvent->type() == QEvent::KeyRelease) {
            Guarded([this] { Edit_FilterKeyUp(); })();
        }
        // An input method (how Chinese is typed) keeps the key releases of
        // the keys it takes: the text it hands over counts as one, once the
        // field has taken it.
        if (AEvent->type() == QEvent::InputMethod &&
            !static_cast<QInputMethodEvent*>(AEvent)->commitString().isEmpty()) {
            QTimer::singleShot(0, this, [this] { Guarded([this] { Edit_FilterKeyUp(); })(); });
        }
        // The field always handles its own events as well.
        return false;
    }
    // A double click anywhere in a list acts on its selected row; the view
    // gets no double click of its own, as its rows have just changed.
    if (AEvent->type() == QEvent::MouseButtonDblClick) {
        if (AWatched == ListView_UnSelect->viewport()) {
            Guarded([this] { ListView_UnSelectDblClick(); })();
            // The event is consumed here so the view does not handle it.
            return true;
        }
        if (AWatched == ListView_Select->viewport()) {
            Guarded([this] { ListView_SelectDblClick(); })();
            return true;
        }
    }
    return QDialog::eventFilter(AWatched, AEvent);
}

void TfrmTz4SelectArchItem::keyPressEvent(QKeyEvent* AEvent) {
    // Accepted and dropped, so QDialog never rejects on Escape.
    if (AEvent->key() == Qt::Key_Escape) {
        AEvent->accept();
        return;
    }
    QDialog::keyPressEvent(AEvent);
}

bool ShowSelectArchItem(const TObjList<TTz4ArchItemClass>* AClassList,
                        TObjList<TTz4ArchItem>* AAllList, TObjList<TTz4ArchItem>& ASelectList) {
    TfrmTz4SelectArchItem form;
    form.FClassList = AClassList;
    form.FAllList = AAllList;
    form.FSelectList = &ASelectList;
    form.InitUI();
    // Kind 0 means all classes, so the first refresh is not narrowed to a class.
    form.FLastClassType = 0;
    form.FLastClassId = 0;
    // A null class list fails here before the item list is checked, so with both null the
    // class-list message is raised.
    form.BuildClassTree();
    // The main window reaches here without a list of all items when its
    // item query failed after the class query succeeded.
    if (!AAllList) {
        throw plat::Exception(QStringLiteral("传入的品项列表为空！"));
    }
    // Runs only after the null check, since both refreshes dereference FAllList.
    form.RefreshLists();
    CenterOnMainForm(&form);
    // The dialog is modal; the selected list keeps its changes whatever the result.
    return form.exec() == QDialog::Accepted;
}
