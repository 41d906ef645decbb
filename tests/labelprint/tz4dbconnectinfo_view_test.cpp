/*
 * Tests of the connection dialog that ShowConnectInfo opens modally: each GuiScript queues
 * handlers that run in order as each modal window comes up, driving the dialog, its error boxes
 * and its message dialogs. Tests that connect skip themselves through QUENBY_NEED_PG when no
 * PostgreSQL server is at hand. The second argument of ShowConnectInfo starts a connection test as
 * soon as the dialog shows. The tests expect a true result only after OK with a working
 * connection, and the record unchanged after Cancel.
 */
#include "labelprint/tz4dbconnectinfo_view.h"

#include "guiscript.h"
#include "labelprint/messagedialog_view.h"
#include "messageof.h"
#include "platform/exception.h"
#include "testservers.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using testsupport::GuiScript;

namespace {

// The port is narrowed to 16 bits; 5 and 30 are the two time-outs in seconds.
TConnectionInfo infoFor(const testsupport::PgServer& pg, const QString& password) {
    return TConnectionInfo::Create(pg.host, static_cast<uint16_t>(pg.port), pg.database, pg.user,
                                   password, QString(), 5, 30);
}

// Only line edits and push buttons count; other widgets may be disabled without failing.
bool allEditsAndButtonsEnabled(TfrmConnectInfoView* d) {
    for (QWidget* w : d->findChildren<QWidget*>()) {
        if ((qobject_cast<QLineEdit*>(w) || qobject_cast<QPushButton*>(w)) && !w->isEnabled()) {
            return false;
        }
    }
    return true;
}

// Counts the widgets that were disabled while it watched them.
struct DisableWatch : QObject {
    int disabled = 0;
    // Counts each EnabledChange that leaves the widget disabled; returning false still delivers
    // the event to the widget. It is installed only on widgets, which the cast relies on.
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::EnabledChange && !static_cast<QWidget*>(object)->isEnabled()) {
            ++disabled;
        }
        return false;
    }
};

// Replaces the edit's text as the operator does: select all, type.
void typeInto(QLineEdit* AEdit, const QString& AText) {
    // Focus first so the key clicks reach this edit; Ctrl+A then makes the typed text replace the
    // old one instead of adding to it.
    AEdit->setFocus();
    QTest::keyClick(AEdit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(AEdit, AText);
}

} // namespace

TEST(ConnectInfoView, AutomaticTestPassesAndClosesByItself) {
    QUENBY_NEED_PG(pg);
    TConnectionInfo info = infoFor(*pg, pg->password);
    info.rPort = 1; // shown, then typed over before the test runs
    DisableWatch watch;
    GuiScript script;
    script.onModal<TfrmConnectInfoView>([&](TfrmConnectInfoView* d) {
        d->Edit_Port->setText(QString::number(pg->port));
        // One button and one edit are watched, so 2 means each was disabled once.
        d->BitBtn1->installEventFilter(&watch);
        d->Edit_Ip->installEventFilter(&watch);
    });
    script.start();
    EXPECT_TRUE(ShowConnectInfo(info, true));
    EXPECT_EQ(watch.disabled, 2);    // the dialog greyed out while it tested
    EXPECT_EQ(info.rPort, pg->port); // the values of the edits
    EXPECT_EQ(info.rPwd, pg->password);
}

// A wrong password: the automatic test fails once, and the dialog comes back usable and waits
// until Cancel.
TEST(ConnectInfoView, FailedAutomaticTestShowsOneErrorAndReenables) {
    QUENBY_NEED_PG(pg);
    TConnectionInfo info = infoFor(*pg, QStringLiteral("wrong"));
    const TConnectionInfo before = info;
    int errorBoxes = 0;
    GuiScript script;
    script.onModal<QMessageBox>([&](QMessageBox* box) {
        ++errorBoxes;
        EXPECT_TRUE(box->text().startsWith(QStringLiteral("测试打开数据库失败,错误消息:")))
            << box->text().toStdString();
        // The password typed must not appear in the error text.
        EXPECT_FALSE(box->text().contains(QStringLiteral("wrong")));
        box->accept();
    });
    script.onModal<TfrmConnectInfoView>([&](TfrmConnectInfoView* d) {
        EXPECT_TRUE(allEditsAndButtonsEnabled(d));
        EXPECT_FALSE(d->Timer1->isActive());
        // No second attempt by itself.
        QTimer::singleShot(500, d, [d] { d->BitBtn2->click(); });
    });
    script.start();
    EXPECT_FALSE(ShowConnectInfo(info, true));
    // Had the dialog tried again during the 500 ms, a second box would have been counted here.
    EXPECT_EQ(errorBoxes, 1);
    // After Cancel the record keeps its old password.
    EXPECT_EQ(info.rPwd, before.rPwd);
    EXPECT_TRUE(script.finished());
}

// OK with a wrong password shows an error box and reopens the dialog; only the corrected password
// lets ShowConnectInfo return true.
TEST(ConnectInfoView, OkWithAWrongPasswordStaysOpenUntilCorrected) {
    QUENBY_NEED_PG(pg);
    TConnectionInfo info = infoFor(*pg, QStringLiteral("wrong"));
    GuiScript script;
    script.onModal<TfrmConnectInfoView>([](TfrmConnectInfoView* d) { d->BitBtn1->click(); });
    script.onModal<QMessageBox>([](QMessageBox* box) { box->accept(); });
    script.onModal<TfrmConnectInfoView>([&](TfrmConnectInfoView* d) {
        d->Edit_Pwd->setText(pg->password);
        d->BitBtn1->click();
    });
    script.start();
    EXPECT_TRUE(ShowConnectInfo(info, false));
    EXPECT_EQ(info.rPwd, pg->password);
}

// BitBtn3 tests the values on screen and reports success; Cancel afterwards must leave the user
// name as it was.
TEST(ConnectInfoView, TestButtonConfirmsAndCancelKeepsTheRecord) {
    QUENBY_NEED_PG(pg);
    TConnectionInfo info = infoFor(*pg, pg->password);
    GuiScript script;
    script.onModal<TfrmConnectInfoView>([](TfrmConnectInfoView* d) {
        d->Edit_Db->setText(d->Edit_Db->text()); // values on screen are tested
        d->BitBtn3->click();
    });
    script.onModal<TfrmMessageDialogView>([](TfrmMessageDialogView* m) {
        EXPECT_EQ(m->windowTitle(), QStringLiteral("提示"));
        EXPECT_EQ(m->Label_Caption->text(), QStringLiteral("测试连接成功"));
        m->BitBtn_1->click();
    });
    script.onModal<TfrmConnectInfoView>([](TfrmConnectInfoView* d) {
        d->Edit_User->setText(QStringLiteral("changed"));
        d->BitBtn2->click();
    });
    script.start();
    EXPECT_FALSE(ShowConnectInfo(info, false));
    EXPECT_EQ(info.rUser, pg->user);
    EXPECT_TRUE(script.finished());
}

// The server keeps its statement time-out as 32-bit milliseconds, and the
// client library waits for a connection in 32-bit milliseconds as well: a
// time-out beyond 2147483 seconds, or below 0, is refused before any
// connection with the field it stands in; the bounds themselves connect.
TEST(ConnectInfoView, ATimeOutTheDriverCannotTakeIsRefusedWithItsFieldAndRange) {
    QUENBY_NEED_PG(pg);
    TConnectionInfo info = infoFor(*pg, pg->password);
    struct Case {
        QLineEdit* TfrmConnectInfoView::*edit;
        const char* text;
        const char* message;
    };
    // 2147483 s is 2147483000 ms, within the signed 32-bit limit 2147483647; 2147484 s would be
    // 2147484000 ms, past it.
    const Case cases[] = {
        {&TfrmConnectInfoView::Edit_LoginTimeout, "-1", "连接超时[-1]超出范围,应为0到2147483秒"},
        {&TfrmConnectInfoView::Edit_LoginTimeout, "2147484",
         "连接超时[2147484]超出范围,应为0到2147483秒"},
        {&TfrmConnectInfoView::Edit_CmdTimeout, "-7", "查询超时[-7]超出范围,应为0到2147483秒"},
        {&TfrmConnectInfoView::Edit_CmdTimeout, "2147484",
         "查询超时[2147484]超出范围,应为0到2147483秒"},
    };
    // Shared with the script's handlers, which add the text of each refused box; the list is
    // compared with the messages below.
    auto shown = std::make_shared<QStringList>();
    GuiScript script;
    for (const Case& c : cases) {
        // c is captured by value because the handler runs after this loop iteration is over.
        script.onModal<TfrmConnectInfoView>([c](TfrmConnectInfoView* d) {
            // Both time-outs are reset first, since a refused OK leaves the dialog holding the
            // previous case's bad value.
            typeInto(d->Edit_LoginTimeout, QStringLiteral("5"));
            typeInto(d->Edit_CmdTimeout, QStringLiteral("30"));
            // The member pointer picks the one field this case makes out of range.
            typeInto(d->*c.edit, QString::fromUtf8(c.text));
            QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
        });
        script.acceptMessageBox(shown);
    }
    script.onModal<TfrmConnectInfoView>([](TfrmConnectInfoView* d) {
        typeInto(d->Edit_LoginTimeout, QStringLiteral("2147483"));
        typeInto(d->Edit_CmdTimeout, QStringLiteral("2147483"));
        // Both upper bounds must connect; the test button reports success without closing.
        QTest::mouseClick(d->BitBtn3, Qt::LeftButton);
    });
    script.onModal<TfrmMessageDialogView>([](TfrmMessageDialogView* m) {
        EXPECT_EQ(m->Label_Caption->text(), QStringLiteral("测试连接成功"));
        m->BitBtn_1->click();
    });
    script.onModal<TfrmConnectInfoView>([](TfrmConnectInfoView* d) {
        // The lower bound 0 is taken by OK, so the record ends with both time-outs 0.
        typeInto(d->Edit_LoginTimeout, QStringLiteral("0"));
        typeInto(d->Edit_CmdTimeout, QStringLiteral("0"));
        QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
    });
    script.start();
    EXPECT_TRUE(ShowConnectInfo(info, false));
    EXPECT_TRUE(script.finished());
    QStringList expected;
    for (const Case& c : cases) {
        expected << QString::fromUtf8(c.message);
    }
    EXPECT_EQ(*shown, expected);
    EXPECT_EQ(info.rConnectTimeout, 0u);
    EXPECT_EQ(info.rCommandTimeout, 0u);
}

// Runs without a server: with host or database empty, no test starts and no error box shows.
TEST(ConnectInfoView, NoAutomaticTestWithoutHostOrDatabase) {
    for (bool emptyHost : {true, false}) {
        TConnectionInfo info = TConnectionInfo::Create(
            emptyHost ? QString() : QStringLiteral("127.0.0.1"), 5432,
            emptyHost ? QStringLiteral("pos") : QString(), QString(), QString(), QString(), 5, 30);
        GuiScript script;
        script.onModal<TfrmConnectInfoView>([](TfrmConnectInfoView* d) {
            EXPECT_FALSE(d->Timer1->isActive());
            QTimer::singleShot(300, d, [d] {
                // The dialog still being the active modal widget after 300 ms means nothing was
                // opened over it.
                EXPECT_EQ(QApplication::activeModalWidget(), d); // no error box came up
                d->BitBtn2->click();
            });
        });
        script.start();
        EXPECT_FALSE(ShowConnectInfo(info, true));
    }
}

// Port and time-out text is read as a signed 32-bit number and the port then cut to 16 bits.
TEST(ConnectInfoView, NumbersAreReadAsThirtyTwoBitsAndCut) {
    TfrmConnectInfoView form;
    struct Case {
        const char* port;
        const char* timeout;
        uint16_t expectedPort;
        uint32_t expectedTimeout;
    };
    // 70000 - 65536 = 4464 and 65536 cuts to 0; "$10" is read as hexadecimal 16.
    const Case cases[] = {
        {"70000", "2147483", 4464, 2147483u},
        {"65536", "0", 0, 0},
        {"5432", "$10", 5432, 16},
    };
    for (const Case& c : cases) {
        form.Edit_Port->setText(QString::fromUtf8(c.port));
        form.Edit_LoginTimeout->setText(QString::fromUtf8(c.timeout));
        form.Edit_CmdTimeout->setText(QStringLiteral("300"));
        TConnectionInfo info;
        form.GetConnectionInfo(info);
        EXPECT_EQ(info.rPort, c.expectedPort) << c.port;
        EXPECT_EQ(info.rConnectTimeout, c.expectedTimeout) << c.timeout;
    }

    // A stored time-out shows as the number that reads back to it.
    for (const uint32_t timeout : {2147483u, 0u, 5u}) {
        TConnectionInfo shown;
        shown.rConnectTimeout = timeout;
        shown.rCommandTimeout = timeout;
        form.SetConnectionInfo(shown);
        TConnectionInfo back;
        form.GetConnectionInfo(back);
        EXPECT_EQ(back.rConnectTimeout, timeout) << qPrintable(form.Edit_LoginTimeout->text());
        EXPECT_EQ(back.rCommandTimeout, timeout) << qPrintable(form.Edit_CmdTimeout->text());
    }
    // One that no connection can take shows as the number stored, and is
    // not read back.
    form.SetConnectionInfo(TConnectionInfo::Create({}, 0, {}, {}, {}, {}, 4294967295u, 300));
    // 4294967295 has the same 32 bits as -1, so the edit shows -1.
    EXPECT_EQ(form.Edit_LoginTimeout->text(), QStringLiteral("-1"));

    TConnectionInfo untouched;
    untouched.rHost = QStringLiteral("kept");
    untouched.rConnectTimeout = 5;
    // The new host would reach the record if GetConnectionInfo wrote any field before failing.
    form.Edit_Ip->setText(QStringLiteral("new"));
    EXPECT_EQ(testsupport::messageOf([&] { form.GetConnectionInfo(untouched); }),
              QStringLiteral("连接超时[-1]超出范围,应为0到2147483秒"));
    // With both port and time-out bad the port's message comes out, so the port is checked first.
    form.Edit_Port->setText(QStringLiteral("abc"));
    EXPECT_EQ(testsupport::messageOf([&] { form.GetConnectionInfo(untouched); }),
              QStringLiteral("'abc' is not a valid integer value"));
    // After both failures the record still holds the host and time-out it had.
    EXPECT_EQ(untouched.rHost, QStringLiteral("kept"));
    EXPECT_EQ(untouched.rConnectTimeout, 5u);
}
