/*
 * Tests the message dialog. It covers how the flags choose the buttons, the icon and the result,
 * that Escape is ignored while closing the window gives 2, how the detail toggle and a long
 * caption resize the form, when the help link is shown, and that a link that cannot be opened
 * throws. prepared builds a form without showing it, for the checks on buttons, icons and layout.
 * whenShown queues an action that runs on the real modal dialog once ShowMessageDialog has entered
 * its event loop.
 */
#include "labelprint/messagedialog_view.h"

#include "platform/exception.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Runs `act` on the modal dialog once it is shown.
void whenShown(std::function<void(TfrmMessageDialogView*)> act) {
    // A zero-delay timer only fires once an event loop runs, which here is the dialog's modal
    // loop.
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<TfrmMessageDialogView*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        act(dialog);
    });
}

QImage iconOf(const QLabel* label) {
    // QPixmap has no equality operator, so icons are compared as QImage.
    return label->pixmap().toImage();
}

// A dialog set up as ShowMessageDialogEx does, without showing it.
std::unique_ptr<TfrmMessageDialogView> prepared(const QString& text, int flags,
                                                const QString& url = {}) {
    auto form = std::make_unique<TfrmMessageDialogView>();
    form->SetButtons(flags);
    form->SetMessageTexts(QStringLiteral("提示"), text, QStringLiteral("detail"));
    form->SetHelpUrl(url);
    form->SetIcon(flags);
    form->ShowDetail(false);
    return form;
}

} // namespace

TEST(MessageDialog, FlagsChooseButtonsIconAndResults) {
    struct Case {
        int flags;
        const char* left; // nullptr: hidden
        const char* right;
        int leftResult;
        int rightResult;
        // A pointer to the form member whose pixmap the icon must match, read from the same form
        // with ->*.
        const QPixmap TfrmMessageDialogView::*icon;
    };
    // For example, flags 52 shows 是 and 否, returns 6 for the left button and 7 for the right one,
    // and uses the warning icon. Flags 0 behaves like 64.
    const Case cases[] = {
        {64, nullptr, "确定", 0, 1, &TfrmMessageDialogView::Image_Icon_Info},
        {0, nullptr, "确定", 0, 1, &TfrmMessageDialogView::Image_Icon_Info},
        {33, "确定", "取消", 1, 2, &TfrmMessageDialogView::Image_Icon_Quest},
        {52, "是", "否", 6, 7, &TfrmMessageDialogView::Image_Icon_Warn},
        {3, "确定", "取消", 1, 2, &TfrmMessageDialogView::Image_Icon_Info},
        {16, nullptr, "确定", 0, 1, &TfrmMessageDialogView::Image_Icon_Error},
        {48, nullptr, "确定", 0, 1, &TfrmMessageDialogView::Image_Icon_Warn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        const auto form = prepared(QStringLiteral("保存成功"), c.flags);
        EXPECT_EQ(iconOf(form->Image_Icon), (form.get()->*c.icon).toImage());
        EXPECT_EQ(form->BitBtn_2->isVisibleTo(form.get()), c.left != nullptr);
        if (c.left) {
            EXPECT_EQ(form->BitBtn_2->text(), QString::fromUtf8(c.left));
        }
        EXPECT_EQ(form->BitBtn_1->text(), QString::fromUtf8(c.right));

        // The real dialog closes with the result of the button pressed.
        whenShown([](TfrmMessageDialogView* d) { QTest::mouseClick(d->BitBtn_1, Qt::LeftButton); });
        // BitBtn_1 is the right-hand button, which is always shown. For flags 33, clicking it must
        // make ShowMessageDialog return 2.
        EXPECT_EQ(ShowMessageDialog(QStringLiteral("提示"), QStringLiteral("保存成功"), c.flags,
                                    QString()),
                  c.rightResult);
        if (c.left) {
            whenShown(
                [](TfrmMessageDialogView* d) { QTest::mouseClick(d->BitBtn_2, Qt::LeftButton); });
            EXPECT_EQ(
                ShowMessageDialog(QStringLiteral("提示"), QStringLiteral("x"), c.flags, QString()),
                c.leftResult);
        }
    }
}

TEST(MessageDialog, EscapeDoesNotCloseAndClosingGivesCancel) {
    whenShown([](TfrmMessageDialogView* d) {
        QTest::keyClick(d, Qt::Key_Escape);
        EXPECT_TRUE(d->isVisible());
        d->close();
    });
    // Escape leaves the dialog open. Closing the window gives 2 even for flags 64, whose only
    // button gives 1.
    EXPECT_EQ(ShowMessageDialog(QStringLiteral("提示"), QStringLiteral("x"), 64, QString()), 2);
}

TEST(MessageDialog, DetailToggleLengthensByTheMemoAndBack) {
    const auto form = prepared(QStringLiteral("测试连接成功"), 64);
    form->show();
    const int collapsed = form->height();
    const int labelHeight = form->Label_Caption->height();
    const int linkHeight = form->Label_HelpUrl->height();
    const int detailHeight = form->Label_DetailMsg->height();
    // The layout's rows: the help row's place is kept even without a link.
    const int detailTop = std::max(56, 16 + labelHeight + 15 + linkHeight) + 12;
    EXPECT_EQ(form->Image_DetailMsg->y(), detailTop);
    // The collapsed height is the detail row plus 12, 25 and 12 below it. With a 17-pixel detail
    // label that gives 77 + 17 + 49 = 143.
    EXPECT_EQ(collapsed, detailTop + detailHeight + 12 + 25 + 12);
    EXPECT_FALSE(form->Memo_Text->isVisible());
    EXPECT_EQ(iconOf(form->Image_DetailMsg), form->Image_Icon_Down.toImage());

    QTest::mouseClick(form->Label_DetailMsg, Qt::LeftButton);
    // Opening the detail adds exactly 149 + 12 = 161 pixels, whatever the text.
    EXPECT_EQ(form->height(), collapsed + 149 + 12);
    EXPECT_TRUE(form->Memo_Text->isVisible());
    EXPECT_EQ(form->Memo_Text->toPlainText(), QStringLiteral("detail"));
    EXPECT_EQ(iconOf(form->Image_DetailMsg), form->Image_Icon_Up.toImage());

    // Clicking the arrow image toggles the detail back as well, so the label and the image act
    // alike.
    QTest::mouseClick(form->Image_DetailMsg, Qt::LeftButton);
    EXPECT_EQ(form->height(), collapsed);
    EXPECT_FALSE(form->Memo_Text->isVisible());
}

TEST(MessageDialog, HelpLinkShownOnlyWhenGiven) {
    const auto none = prepared(QStringLiteral("x"), 64);
    EXPECT_FALSE(none->Label_HelpUrl->isVisibleTo(none.get()));
    EXPECT_FALSE(none->Image_HelpUrl->isVisibleTo(none.get()));

    const auto with = prepared(QStringLiteral("x"), 64, QStringLiteral("https://help.invalid/x"));
    EXPECT_TRUE(with->Label_HelpUrl->isVisibleTo(with.get()));
    EXPECT_EQ(with->Label_HelpUrl->toolTip(), QStringLiteral("https://help.invalid/x"));
    // The help row's height is reserved either way, so adding a link does not change the form's
    // height.
    EXPECT_EQ(with->height(), none->height());
}

TEST(MessageDialog, LongTextWrapsWithinItsWidthAndPushesRowsDown) {
    const auto shortForm = prepared(QStringLiteral("保存成功"), 64);
    const auto longForm = prepared(QString(200, QChar(0x6807)), 64);
    // The caption keeps a fixed width, so 200 characters wrap over many lines instead of widening
    // the form.
    EXPECT_EQ(longForm->Label_Caption->width(), 436);
    EXPECT_GT(longForm->Label_Caption->height(), 3 * shortForm->Label_Caption->height());
    const int grown = longForm->Label_Caption->height() - shortForm->Label_Caption->height();
    // Everything below the caption, the buttons included, moves down by exactly the caption's
    // growth, and the form grows by the same amount.
    EXPECT_EQ(longForm->BitBtn_1->y(), shortForm->BitBtn_1->y() + grown);
    EXPECT_EQ(longForm->height(), shortForm->height() + grown);
}

TEST(MessageDialog, ALinkThatCannotBeOpenedFails) {
    TfrmMessageDialogView form;
    try {
        // OpenHelpUrl reports a failure by throwing plat::Exception, and the test compares its
        // message word for word.
        form.OpenHelpUrl(QStringLiteral("nosuchscheme-quenby:x"));
        FAIL() << "opened";
    } catch (const plat::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("ShellExecute.Return: 31"));
    }
}
