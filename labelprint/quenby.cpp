#include "quenby.h"

#include "application.h"
#include "messagedialog_view.h"
#include "reportlistview.h"
#include "tz4dbconnectinfo_view.h"
#include "updown.h"

#include "framework/app.h"
#include "platform/exception.h"
#include "platform/printserver.h"

#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kClientWidth = 656;
constexpr int kClientHeight = 419;
constexpr int kBarHeight = 41;
constexpr int kRowHeight = 20;

} // namespace

TfrmQuenby::TfrmQuenby(QWidget* AParent)
    : QMainWindow(AParent) {
    CreateControls();
    // A log that cannot be configured is reported, and the window is set up
    // without one.
    try {
        InitLog();
    } catch (...) {
        HandleCurrentException();
    }
    InitUI();
    FData = std::make_unique<TObjList<TQuenbyItem>>(true);
    FSelectList = std::make_unique<TObjList<TTz4ArchItem>>(false);
}

TfrmQuenby::~TfrmQuenby() {
    // No handler may run on the lists once they are gone.
    Edit_ListViewCell->removeEventFilter(this);
    FData.reset();
    FSelectList.reset();
    FClassList.reset();
    FAllItemList.reset();
}

void TfrmQuenby::CreateControls() {
    QFont font;
    font.setFamilies({QStringLiteral("新宋体"), QStringLiteral("WenQuanYi Micro Hei")});
    font.setPixelSize(12);
    setFont(font);

    auto* client = new QWidget(this);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Panel1 = new QWidget(client);
    Panel1->setFixedHeight(kBarHeight);
    Panel2 = new QWidget(client);
    Panel3 = new QWidget(client);
    Panel3->setFixedHeight(kBarHeight);
    layout->addWidget(Panel1);
    layout->addWidget(Panel2, 1);
    layout->addWidget(Panel3);
    setCentralWidget(client);

    const auto button = [](QWidget* AParent, const QString& ACaption, int ALeft, int ATop) {
        auto* b = new QPushButton(ACaption, AParent);
        b->setGeometry(ALeft, ATop, 75, 25);
        b->setAutoDefault(false);
        return b;
    };
    Btn_SelectItem = button(Panel1, QStringLiteral("选择品项"), 15, 10);
    Label2 = new QLabel(QStringLiteral("打印机"), Panel1);
    Label2->adjustSize();
    ComboBox_Prints = new QComboBox(Panel1);
    Label1 = new QLabel(QStringLiteral("打印份数"), Panel1);
    Label1->adjustSize();
    Edit_PrintCount = new QLineEdit(QStringLiteral("1"), Panel1);
    Edit_PrintCount->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    UpDown_PrintCount = new UpDown(Panel1);
    UpDown_PrintCount->setAssociate(Edit_PrintCount);
    UpDown_PrintCount->setRange(1, kMaxPrintCount);
    UpDown_PrintCount->setPosition(1);
    Btn_SetPrintCount = button(Panel1, QStringLiteral("统一设置"), 575, 10);

    ListView1 = new ReportListView(Panel2);
    Edit_ListViewCell = new QLineEdit(QStringLiteral("1"), Panel2);
    Edit_ListViewCell->setGeometry(168, 96, 97, 20);
    Edit_ListViewCell->hide();
    UpDown_RowPrintCount = new UpDown(Panel2);
    UpDown_RowPrintCount->setGeometry(265, 96, 16, 20);
    UpDown_RowPrintCount->setAssociate(Edit_ListViewCell);
    UpDown_RowPrintCount->setRange(1, kMaxPrintCount);
    UpDown_RowPrintCount->setPosition(1);
    UpDown_RowPrintCount->hide();

    Btn_Save = button(Panel3, QStringLiteral("保存"), 15, 6);
    Btn_Print = button(Panel3, QStringLiteral("打印"), 96, 6);
    Btn_PrintDes = button(Panel3, QStringLiteral("样式设计"), 177, 6);
    Btn_ConnectInfo = button(Panel3, QStringLiteral("配置"), 258, 6);
    Btn_Close = button(Panel3, QStringLiteral("关闭"), 575, 6);

    Timer_Init = new QTimer(this);
    Timer_Init->setInterval(100);

    for (QWidget* panel : {Panel1, Panel2, Panel3}) {
        panel->installEventFilter(this);
    }
    Edit_ListViewCell->installEventFilter(this);

    connect(Btn_SelectItem, &QPushButton::clicked, this,
            Guarded([this] { Btn_SelectItemClick(); }));
    connect(ComboBox_Prints, &QComboBox::activated, this,
            Guarded([this] { ComboBox_PrintsChange(); }));
    connect(Btn_SetPrintCount, &QPushButton::clicked, this,
            Guarded([this] { Btn_SetPrintCountClick(); }));
    connect(Btn_Save, &QPushButton::clicked, this, Guarded([this] { Btn_SaveClick(); }));
    connect(Btn_Print, &QPushButton::clicked, this, Guarded([this] { Btn_PrintClick(); }));
    connect(Btn_PrintDes, &QPushButton::clicked, this, Guarded([this] { Btn_PrintDesClick(); }));
    connect(Btn_ConnectInfo, &QPushButton::clicked, this,
            Guarded([this] { Btn_ConnectInfoClick(); }));
    connect(Btn_Close, &QPushButton::clicked, this, Guarded([this] { Btn_CloseClick(); }));
    connect(Timer_Init, &QTimer::timeout, this, Guarded([this] { Timer_InitTimer(); }));

    resize(kClientWidth, kClientHeight);
    if (const QScreen* s = screen()) {
        move(s->availableGeometry().center() - rect().center());
    }
}

// Keeps the controls on their anchors when a panel changes size: the bar's
// controls right of "选择品项" and the "关闭" button to the right edge, the
// list view to every edge.
void TfrmQuenby::AlignPanel(QWidget* APanel) {
    const int dx = APanel->width() - kClientWidth;
    if (APanel == Panel1) {
        Label2->move(259 + dx, 15);
        ComboBox_Prints->setGeometry(301 + dx, 12, 145, 20);
        Label1->move(453 + dx, 15);
        Edit_PrintCount->setGeometry(507 + dx, 12, 49, 20);
        UpDown_PrintCount->setGeometry(556 + dx, 12, 16, 20);
        Btn_SetPrintCount->move(575 + dx, 10);
    } else if (APanel == Panel2) {
        ListView1->setGeometry(15, 6, APanel->width() - 15, APanel->height() - 12);
    } else {
        Btn_Close->move(575 + dx, 6);
    }
}

void TfrmQuenby::InitLog() {
    InitMainLog();
}

void TfrmQuenby::InitUI() {
    setWindowTitle(QStringLiteral("Tz4条码打印工具"));

    FListModel = new TPrintListModel(*this);
    ListView1->setModel(FListModel);
    ListView1->setShowGrid(false);
    ListView1->verticalHeader()->setMinimumSectionSize(kRowHeight);
    ListView1->verticalHeader()->setDefaultSectionSize(kRowHeight);
    ListView1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    const int widths[] = {50, 100, 150, 50, 50, 100, 100, 100, 100, 50, 50};
    for (int i = 0; i < FListModel->columnCount(); ++i) {
        ListView1->horizontalHeader()->resizeSection(i, widths[i]);
    }

    // Scrolls are seen after the view's own handling of them.
    connect(ListView1->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            Guarded([this] { ListViewWndProc(); }));
    connect(ListView1->verticalScrollBar(), &QScrollBar::valueChanged, this,
            Guarded([this] { ListViewWndProc(); }));
    connect(ListView1, &ReportListView::pointerClicked, this,
            [this](QPoint APos) { Guarded([this, APos] { ListView1Click(APos.x()); })(); });
    connect(ListView1, &ReportListView::pointerMoved, this, [this](QPoint APos) {
        Guarded([this, APos] { ListView1MouseMove(APos.x(), APos.y()); })();
    });

    // A print server that is gone or does not answer is reported, and the
    // window opens without printers.
    try {
        ComboBox_Prints->addItems(plat::installedPrinterNames());
    } catch (...) {
        HandleCurrentException();
    }
    ComboBox_Prints->setCurrentIndex(
        ComboBox_Prints->findText(ReadPrinterName(), Qt::MatchFixedString));
}

void TfrmQuenby::showEvent(QShowEvent* AEvent) {
    QMainWindow::showEvent(AEvent);
    // A window restored from its icon is not shown anew.
    if (!AEvent->spontaneous()) {
        FormShow();
    }
}

void TfrmQuenby::FormShow() {
    Timer_Init->start();
}

void TfrmQuenby::Timer_InitTimer() {
    Timer_Init->stop();
    try {
        Reconnect(true);
    } catch (const plat::EDatabaseError&) {
        close();
    }
}

void TfrmQuenby::Reconnect(bool AAutoTest) {
    QString passwordError;
    TConnectionInfo info = ReadConnectionInfo(&passwordError);
    // Without its stored password the automatic test could only fail with
    // the server's word for a missing password: the operator learns why it is
    // missing and types it again.
    if (!passwordError.isEmpty()) {
        ShowMessageDialog(QStringLiteral("提示"), passwordError, 0x30, QString()); // warning, OK
        AAutoTest = false;
    }
    // A stored time-out that the connection cannot take is named with its
    // range, and the dialog waits for the operator to correct it: it never
    // reaches the driver.
    if (const QString timeoutError = TimeoutRangeError(info); !timeoutError.isEmpty()) {
        ShowMessageDialog(QStringLiteral("提示"), timeoutError, 0x30, QString());
        AAutoTest = false;
    }
    if (!ShowConnectInfo(info, AAutoTest)) {
        throw plat::EDatabaseError(QStringLiteral("退出程序"));
    }
    AppMgr()->ConnectMainThreadDbo<TDbo_PG>(info, QString());
    WriteConnectionInfo(info);
    LoadArchive();
    LoadList(ListFileName());
}

void TfrmQuenby::LoadArchive() {
    // No row may refer to an item of the catalogue about to be freed.
    FData->Clear();
    FSelectList->Clear();
    RefreshList();
    FClassList.reset();
    FClassList = Logic_Tz4SelectArchItem_GetArchItemClassList();
    FAllItemList.reset();
    FAllItemList = Logic_Tz4SelectArchItem_GetArchItemList();
}

void TfrmQuenby::Btn_ConnectInfoClick() {
    // From here a cancel ends the reconnect without a message; a failure
    // goes on to the error box, since it may have emptied the list.
    try {
        Reconnect(false);
    } catch (const plat::EDatabaseError&) {
    }
}

void TfrmQuenby::Btn_CloseClick() {
    close();
}

void TfrmQuenby::Btn_SelectItemClick() {
    SelectItems();
}

void TfrmQuenby::Btn_SetPrintCountClick() {
    const int count = UpDown_PrintCount->position();
    for (int i = 0; i < FData->Count(); ++i) {
        FData->Items(i)->SetPrintCount(count);
    }
    RefreshList();
}

void TfrmQuenby::Btn_SaveClick() {
    SaveList(ListFileName());
}

void TfrmQuenby::Btn_PrintClick() {
    PrintLabels(-1, false, ComboBox_Prints->currentText());
}

void TfrmQuenby::Btn_PrintDesClick() {
    PrintLabels(-1, true, ComboBox_Prints->currentText());
}

void TfrmQuenby::ComboBox_PrintsChange() {
    WritePrinterName(ComboBox_Prints->currentText());
}

void TfrmQuenby::PrintLabels(int AIndex, bool ADesign, const QString& APrinterName) {
    // The request runs the library's windows and its print progress inside
    // this call: a click made meanwhile starts no second request.
    if (FRequestRunning) {
        return;
    }
    FRequestRunning = true;
    const auto done = qScopeGuard([this] {
        // Clicks made while the window could not react are still waiting:
        // they arrive now, while the request still counts as running.
        QCoreApplication::processEvents();
        FRequestRunning = false;
    });
    PrintLabelRows(*FData, AIndex, ADesign, APrinterName);
}

bool TfrmQuenby::eventFilter(QObject* AWatched, QEvent* AEvent) {
    try {
        if (AEvent->type() == QEvent::Resize &&
            (AWatched == Panel1 || AWatched == Panel2 || AWatched == Panel3)) {
            AlignPanel(static_cast<QWidget*>(AWatched));
        } else if (AWatched == Edit_ListViewCell && AEvent->type() == QEvent::FocusOut) {
            // Leaving the window for another one is no exit from the editor.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(AEvent)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
                Edit_ListViewCellExit();
            }
        }
    } catch (...) {
        HandleCurrentException();
    }
    return QMainWindow::eventFilter(AWatched, AEvent);
}
