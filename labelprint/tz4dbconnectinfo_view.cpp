/*
 * A modal dialog that edits a database connection record, tests it through the main thread's
 * database object and closes with OK only after the test succeeds. The fields are built in code at
 * fixed places, and resizeEvent stretches the edits and keeps the buttons at the bottom. When
 * auto-testing is asked for, a 100 ms timer started on show runs the test once with the controls
 * disabled and accepts on success. Escape never closes it.
 */
#include "tz4dbconnectinfo_view.h"

#include "application.h"
#include "messagedialog_view.h"

#include "framework/app.h"
#include "platform/exception.h"
#include "platform/threadid.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

#include <utility>

namespace {

// The designed client size; resizeEvent adds any growth beyond it to the edit widths and the
// buttons' top.
constexpr int kClientWidth = 287;
constexpr int kClientHeight = 292;
constexpr int kEditLeft = 85;
constexpr int kEditWidth = 169;
constexpr int kButtonTop = 259;

// The captions of the time-out fields, which their range errors name.
const QString kConnectTimeoutCaption = QStringLiteral("连接超时");
const QString kCommandTimeoutCaption = QStringLiteral("查询超时");

} // namespace

TfrmConnectInfoView::TfrmConnectInfoView(QWidget* AParent)
    : QDialog(AParent) {
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("WenQuanYi Micro Hei")});
    font.setPixelSize(11);
    setFont(font);
    setWindowTitle(QStringLiteral("数据库连接"));
    resize(kClientWidth, kClientHeight);

    // The buttons come first so that the tab order starts on "确定".
    BitBtn1 = new QPushButton(QStringLiteral("确定"), this);
    BitBtn2 = new QPushButton(QStringLiteral("取消"), this);
    BitBtn3 = new QPushButton(QStringLiteral("测试连接"), this);
    // Without auto-default, Enter in an edit does not press a button by itself.
    for (QPushButton* button : {BitBtn1, BitBtn2, BitBtn3}) {
        button->setAutoDefault(false);
        button->resize(75, 25);
    }

    int row = 0;
    auto addRow = [this, &row](QLabel*& label, QLineEdit*& edit, const QString& caption) {
        // Each row is 27 pixels below the last, starting at 27, so the eighth row (row 7) has its
        // edit at 216 and its label 3 pixels lower.
        const int top = 27 + row * 27;
        label = new QLabel(caption, this);
        label->move(29, top + 3);
        label->adjustSize();
        edit = new QLineEdit(this);
        edit->setGeometry(kEditLeft, top, kEditWidth, 21);
        ++row;
    };
    addRow(Label1, Edit_Ip, QStringLiteral("主机名"));
    addRow(Label2, Edit_Port, QStringLiteral("端口号"));
    addRow(Label3, Edit_Db, QStringLiteral("数据库名"));
    addRow(Label4, Edit_User, QStringLiteral("用户名"));
    addRow(Label5, Edit_Pwd, QStringLiteral("密码"));
    addRow(Label6, Edit_LoginTimeout, kConnectTimeoutCaption);
    addRow(Label7, Edit_CmdTimeout, kCommandTimeoutCaption);
    addRow(Label8, Edit_DllFile, QStringLiteral("驱动文件"));
    Edit_Pwd->setEchoMode(QLineEdit::Password);

    setTabOrder(BitBtn1, BitBtn2);
    setTabOrder(BitBtn2, BitBtn3);
    setTabOrder(BitBtn3, Edit_Ip);
    QWidget* previous = Edit_Ip;
    for (QWidget* edit : {Edit_Port, Edit_Db, Edit_User, Edit_Pwd, Edit_LoginTimeout,
                          Edit_CmdTimeout, Edit_DllFile}) {
        setTabOrder(previous, edit);
        previous = edit;
    }

    // The timer is started only by FormShow and stops on its first timeout, so the automatic test
    // runs once per show.
    Timer1 = new QTimer(this);
    Timer1->setInterval(100);

    connect(BitBtn1, &QPushButton::clicked, this, Guarded([this] { BitBtn1Click(); }));
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn3, &QPushButton::clicked, this, Guarded([this] { BitBtn3Click(); }));
    connect(Timer1, &QTimer::timeout, this, Guarded([this] { Timer1Timer(); }));
}

void TfrmConnectInfoView::SetConnectionInfo(const TConnectionInfo& AInfo) {
    Edit_Ip->setText(AInfo.rHost);
    Edit_Port->setText(QString::number(AInfo.rPort));
    Edit_Db->setText(AInfo.rDb);
    Edit_User->setText(AInfo.rUser);
    Edit_Pwd->setText(AInfo.rPwd);
    // The time-outs show as the signed numbers that read back to them: a
    // typed -1 is stored as 4294967295 and shows as -1 again.
    Edit_LoginTimeout->setText(QString::number(static_cast<int32_t>(AInfo.rConnectTimeout)));
    Edit_CmdTimeout->setText(QString::number(static_cast<int32_t>(AInfo.rCommandTimeout)));
    Edit_DllFile->setText(AInfo.rPhysDriverVendorLib);
}

// Throws on a port or time-out text that plat::StrToInt rejects, or on a time-out out of range. It
// never throws after anything has been written to AInfo.
void TfrmConnectInfoView::GetConnectionInfo(TConnectionInfo& AInfo) const {
    // Everything is read and checked before anything is stored, so that a
    // wrong text leaves the record as it was.
    TConnectionInfo read;
    read.rHost = Edit_Ip->text();
    read.rPort = static_cast<uint16_t>(plat::StrToInt(Edit_Port->text()));
    read.rDb = Edit_Db->text();
    read.rUser = Edit_User->text();
    read.rPwd = Edit_Pwd->text();
    read.rConnectTimeout = static_cast<uint32_t>(plat::StrToInt(Edit_LoginTimeout->text()));
    read.rCommandTimeout = static_cast<uint32_t>(plat::StrToInt(Edit_CmdTimeout->text()));
    read.rPhysDriverVendorLib = Edit_DllFile->text();
    // A time-out that the connection cannot take would fail every test with
    // the driver's words, or wait without end.
    if (const QString error = TimeoutRangeError(read); !error.isEmpty()) {
        // Every out-of-range time-out is named, one per line.
        throw plat::Exception(error);
    }
    AInfo = read;
}

// The wait cursor is removed whether the test succeeds or throws, and the exception then goes on
// to the caller.
void TfrmConnectInfoView::TestConnect() {
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    try {
        TConnectionInfo info;
        GetConnectionInfo(info);
        AppMgr()
            ->GMM()
            ->GetInstance<TDbo_PG>(plat::mainThreadId(), QString())
            ->TestConnectSvr(info);
    } catch (...) {
        RestoreDefaultCursor();
        throw;
    }
    RestoreDefaultCursor();
}

// Changes only the dialog's own edits and buttons. Pending events are processed after each child,
// whether or not it was changed.
void TfrmConnectInfoView::SetControlsEnabled(bool AEnabled) {
    for (QObject* child : children()) {
        if (auto* widget = qobject_cast<QWidget*>(child);
            widget && (qobject_cast<QLineEdit*>(widget) || qobject_cast<QPushButton*>(widget))) {
            widget->setEnabled(AEnabled);
        }
        QCoreApplication::processEvents();
    }
}

// accept is reached only when the test did not throw, so a failed test leaves the dialog open.
void TfrmConnectInfoView::BitBtn1Click() {
    TestConnect();
    accept();
}

void TfrmConnectInfoView::BitBtn3Click() {
    TestConnect();
    ShowMessageDialog(QStringLiteral("提示"), QStringLiteral("测试连接成功"), 64, QString());
}

// Stopped first, so the timer fires once even though the test waits on the network.
void TfrmConnectInfoView::Timer1Timer() {
    Timer1->stop();
    SetControlsEnabled(false);
    try {
        TestConnect();
    } catch (...) {
        SetControlsEnabled(true);
        throw;
    }
    // The controls stay disabled here because the dialog closes at once.
    accept();
}

void TfrmConnectInfoView::FormShow() {
    if (FStartTestConnect) {
        Timer1->start();
    }
}

void TfrmConnectInfoView::showEvent(QShowEvent* AEvent) {
    QDialog::showEvent(AEvent);
    FormShow();
}

// Escape is taken here so that it never reaches QDialog, which would reject the dialog; only "取消"
// cancels.
void TfrmConnectInfoView::keyPressEvent(QKeyEvent* AEvent) {
    if (AEvent->key() == Qt::Key_Escape) {
        AEvent->accept();
        return;
    }
    QDialog::keyPressEvent(AEvent);
}

void TfrmConnectInfoView::resizeEvent(QResizeEvent* AEvent) {
    QDialog::resizeEvent(AEvent);
    // The edits stretch with the window; the buttons keep to its bottom edge,
    // "测试连接" at the left, "确定" and "取消" at the right.
    const int editWidth = kEditWidth + width() - kClientWidth;
    for (QLineEdit* edit : {Edit_Ip, Edit_Port, Edit_Db, Edit_User, Edit_Pwd, Edit_LoginTimeout,
                            Edit_CmdTimeout, Edit_DllFile}) {
        edit->resize(editWidth, edit->height());
    }
    // At the designed size the buttons sit at 259: "测试连接" at x 8, "取消" at 287−83=204 and "确定" at
    // 204−81=123, which keeps 6 pixels between the two.
    const int top = kButtonTop + height() - kClientHeight;
    BitBtn3->move(8, top);
    BitBtn2->move(width() - 8 - 75, top);
    BitBtn1->move(width() - 8 - 75 - 6 - 75, top);
}

// Each time-out is judged as the signed number that the dialog shows, so a stored 4294967295 is
// read as -1 and gives "连接超时[-1]超出范围". An empty result means both are in range.
QString TimeoutRangeError(const TConnectionInfo& AInfo) {
    const std::pair<QString, uint32_t> timeouts[] = {
        {kConnectTimeoutCaption, AInfo.rConnectTimeout},
        {kCommandTimeoutCaption, AInfo.rCommandTimeout},
    };
    QStringList errors;
    for (const auto& [field, seconds] : timeouts) {
        const auto shown = static_cast<int32_t>(seconds);
        if (shown < 0 || shown > kMaxTimeoutSeconds) {
            errors << QStringLiteral("%1[%2]超出范围,应为0到%3秒")
                          .arg(field)
                          .arg(shown)
                          .arg(kMaxTimeoutSeconds);
        }
    }
    return errors.join(QLatin1Char('\n'));
}

bool ShowConnectInfo(TConnectionInfo& AInfo, bool AAutoTest) {
    TfrmConnectInfoView form;
    // Auto-testing is done only for a record that names both a host and a database.
    form.FStartTestConnect = AAutoTest && !AInfo.rHost.isEmpty() && !AInfo.rDb.isEmpty();
    form.setWindowTitle(QStringLiteral("数据库连接"));
    form.SetConnectionInfo(AInfo);
    CenterOnMainForm(&form);
    // Accepted only after a successful test of the same texts, so the read below passes the same
    // checks and gives the tested record.
    const bool ok = form.exec() == QDialog::Accepted;
    if (ok) {
        form.GetConnectionInfo(AInfo);
    }
    return ok;
}
