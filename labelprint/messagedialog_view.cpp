/*
 * Builds a fixed-geometry message box with an icon, caption text, an optional help link and a
 * collapsible detail pane, and provides the functions that show it modally. ShowMessageDialogEx
 * configures the view in a set order: buttons, texts, help link, icon, then ShowDetail(false).
 * ShowDetail lays out everything below the caption from the caption's fitted height, so the texts
 * must be set before it is called. Buttons end the dialog with a modal result through done.
 * Clicking the detail arrow or its label calls ShowDetail again to toggle the pane.
 */
#include "messagedialog_view.h"

#include "application.h"

#include "platform/exception.h"

#include <QApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QUrl>

namespace {

constexpr int kClientWidth = 526;
constexpr int kGap = 12;
// A system shell's "no application is associated" result: what a link that
// no handler here can open reports.
constexpr int kShellNoAssociation = 31;

QFont dialogFont(int pixelSize) {
    QFont font;
    font.setFamilies({QStringLiteral("新宋体"), QStringLiteral("WenQuanYi Micro Hei")});
    font.setPixelSize(pixelSize);
    return font;
}

int bottomOf(const QWidget* w) {
    return w->y() + w->height();
}

// Fits a label's height to its text at its present width.
void fitHeight(QLabel* label) {
    // A wrapping label's height depends on its width, so heightForWidth is used. A single-line
    // label takes its size hint's height.
    const int height =
        label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
    label->resize(label->width(), height);
}

QPixmap stylePixmap(QStyle::StandardPixmap which, int size) {
    return QApplication::style()->standardIcon(which).pixmap(size, size);
}

} // namespace

void TClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // A click counts only when the left button is released inside the label, so dragging off the
    // label cancels it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
    }
}

TfrmMessageDialogView::TfrmMessageDialogView(QWidget* AParent)
    : QDialog(AParent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setFont(dialogFont(12));
    resize(kClientWidth, 300);

    Image_Icon = new QLabel(this);
    Image_Icon->setGeometry(12, 8, 48, 48);
    Image_Icon->setScaledContents(true);

    Label_Caption = new QLabel(this);
    Label_Caption->setFont(dialogFont(14));
    Label_Caption->setWordWrap(true);
    Label_Caption->move(82, 16);
    Label_Caption->setTextFormat(Qt::PlainText);

    Image_HelpUrl = new TClickLabel(this);
    Image_HelpUrl->setGeometry(82, 53, 18, 18);
    Image_HelpUrl->setCursor(Qt::PointingHandCursor);

    Label_HelpUrl = new TClickLabel(QStringLiteral("点此获取帮助信息"), this);
    QFont linkFont = dialogFont(14);
    linkFont.setUnderline(true);
    Label_HelpUrl->setFont(linkFont);
    Label_HelpUrl->setCursor(Qt::PointingHandCursor);
    QPalette linkPalette = Label_HelpUrl->palette();
    linkPalette.setColor(QPalette::WindowText, palette().color(QPalette::Link));
    Label_HelpUrl->setPalette(linkPalette);
    Label_HelpUrl->move(102, 56);
    // The size is taken before word wrap is turned on, so the label keeps its single-line width.
    Label_HelpUrl->resize(Label_HelpUrl->sizeHint());
    Label_HelpUrl->setWordWrap(true);

    Image_DetailMsg = new TClickLabel(this);
    Image_DetailMsg->setGeometry(12, 86, 16, 16);
    Image_DetailMsg->setScaledContents(true);

    Label_DetailMsg = new TClickLabel(QStringLiteral("详细信息"), this);
    Label_DetailMsg->move(31, 88);
    Label_DetailMsg->resize(Label_DetailMsg->sizeHint());

    Memo_Text = new QPlainTextEdit(this);
    Memo_Text->setGeometry(11, 108, 503, 149);
    Memo_Text->setReadOnly(true);

    BitBtn_2 = new QPushButton(this);
    BitBtn_2->setGeometry(358, 266, 75, 25);
    BitBtn_1 = new QPushButton(this);
    BitBtn_1->setGeometry(439, 266, 75, 25);
    // Neither button is a default button, so Enter presses neither of them.
    for (QPushButton* button : {BitBtn_2, BitBtn_1}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    setTabOrder(Memo_Text, BitBtn_2);
    setTabOrder(BitBtn_2, BitBtn_1);

    Image_Icon_Warn = stylePixmap(QStyle::SP_MessageBoxWarning, 48);
    Image_Icon_Info = stylePixmap(QStyle::SP_MessageBoxInformation, 48);
    Image_Icon_Error = stylePixmap(QStyle::SP_MessageBoxCritical, 48);
    Image_Icon_Quest = stylePixmap(QStyle::SP_MessageBoxQuestion, 48);
    Image_Icon_Up = stylePixmap(QStyle::SP_ArrowUp, 16);
    Image_Icon_Down = stylePixmap(QStyle::SP_ArrowDown, 16);

    connect(Image_DetailMsg, &TClickLabel::clicked, this,
            &TfrmMessageDialogView::Image_DetailMsgClick);
    connect(Label_DetailMsg, &TClickLabel::clicked, this,
            &TfrmMessageDialogView::Image_DetailMsgClick);
    connect(Label_HelpUrl, &TClickLabel::clicked, this, &TfrmMessageDialogView::Label_HelpUrlClick);
    connect(Image_HelpUrl, &TClickLabel::clicked, this, &TfrmMessageDialogView::Label_HelpUrlClick);
}

void TfrmMessageDialogView::SetButtons(int AFlags) {
    // Bit 1 gives the mrOk/mrCancel pair and takes precedence over bit 4, which gives mrYes/mrNo.
    // Flags of 5 therefore give OK and Cancel. With neither bit set, only BitBtn_1 shows,
    // returning mrOk.
    if (AFlags & 1) {
        SetButton(BitBtn_2, QStringLiteral("确定"), mrOk);
        SetButton(BitBtn_1, QStringLiteral("取消"), mrCancel);
    } else if (AFlags & 4) {
        SetButton(BitBtn_2, QStringLiteral("是"), mrYes);
        SetButton(BitBtn_1, QStringLiteral("否"), mrNo);
    } else {
        BitBtn_2->setVisible(false);
        SetButton(BitBtn_1, QStringLiteral("确定"), mrOk);
    }
}

void TfrmMessageDialogView::SetButton(QPushButton* AButton, const QString& ACaption,
                                      int AModalResult) {
    AButton->setVisible(true);
    AButton->setText(ACaption);
    // Drops this button's earlier connections to the dialog, so a repeated SetButtons call does
    // not stack handlers.
    AButton->disconnect(this);
    connect(AButton, &QPushButton::clicked, this, [this, AModalResult] { done(AModalResult); });
}

void TfrmMessageDialogView::SetMessageTexts(const QString& ACaption, const QString& AText,
                                            const QString& ADetail) {
    setWindowTitle(ACaption);
    // The width is set before the text so that fitHeight wraps at it. At x 82 the width is 526 -
    // 82 - 8 = 436.
    Label_Caption->resize(kClientWidth - Label_Caption->x() - 8, Label_Caption->height());
    Label_Caption->setText(AText);
    fitHeight(Label_Caption);
    Memo_Text->setPlainText(ADetail);
}

void TfrmMessageDialogView::SetHelpUrl(const QString& AUrl) {
    const bool show = !AUrl.isEmpty();
    Image_HelpUrl->setVisible(show);
    Label_HelpUrl->setVisible(show);
    if (show) {
        // The URL is kept only in the tooltip, and Label_HelpUrlClick reads it back from there. An
        // empty URL leaves any earlier tooltip in place.
        Label_HelpUrl->setToolTip(AUrl);
    }
}

void TfrmMessageDialogView::SetIcon(int AFlags) {
    // Both bits together are tested first because they also match each single-bit test. 0x20 alone
    // gives the question icon, 0x10 alone the error icon, and neither gives the information icon.
    if ((AFlags & 0x30) == 0x30) {
        Image_Icon->setPixmap(Image_Icon_Warn);
    } else if (AFlags & 0x20) {
        Image_Icon->setPixmap(Image_Icon_Quest);
    } else if (AFlags & 0x10) {
        Image_Icon->setPixmap(Image_Icon_Error);
    } else {
        Image_Icon->setPixmap(Image_Icon_Info);
    }
}

void TfrmMessageDialogView::OpenHelpUrl(const QString& AUrl) {
    if (!QDesktopServices::openUrl(QUrl::fromUserInput(AUrl))) {
        // The failure is thrown to the click handler's caller, not shown here.
        throw plat::Exception(QStringLiteral("ShellExecute.Return: %1").arg(kShellNoAssociation));
    }
}

void TfrmMessageDialogView::SetDetailArrow(bool AShow) {
    Image_DetailMsg->setPixmap(AShow ? Image_Icon_Up : Image_Icon_Down);
}

void TfrmMessageDialogView::ShowDetail(bool AShow) {
    // Gives the dialog exactly the client height asked for.
    auto FitClientHeight = [this](int AClientHeight) {
        resize(width(), AClientHeight);
    };

    FShowDetailed = AShow;
    // The help image and link follow the caption's fitted bottom, with the link 3 pixels lower
    // than the image.
    Image_HelpUrl->move(Image_HelpUrl->x(), bottomOf(Label_Caption) + kGap);
    Label_HelpUrl->move(Label_HelpUrl->x(), bottomOf(Label_Caption) + 15);
    // The detail row goes below whichever is lower, the icon or the help link. A hidden link still
    // counts by its position.
    const int detailTop = std::max(bottomOf(Image_Icon), bottomOf(Label_HelpUrl)) + kGap;
    Image_DetailMsg->move(Image_DetailMsg->x(), detailTop);
    Label_DetailMsg->move(Label_DetailMsg->x(), detailTop + 2);
    Memo_Text->move(Memo_Text->x(), detailTop + Label_DetailMsg->height() + kGap);
    // With the pane hidden, the buttons take the memo's top. For a memo at y 120 with height 149,
    // the buttons sit at 281 and the client height is 318 when shown, or 120 and 157 when hidden.
    const int buttonTop = AShow ? bottomOf(Memo_Text) + kGap : Memo_Text->y();
    BitBtn_2->move(BitBtn_2->x(), buttonTop);
    BitBtn_1->move(BitBtn_1->x(), buttonTop);
    FitClientHeight(buttonTop + BitBtn_1->height() + kGap);
    SetDetailArrow(AShow);
    Memo_Text->setVisible(AShow);
}

void TfrmMessageDialogView::reject() {
    // Every close through reject ends with mrCancel, whichever buttons are shown.
    done(mrCancel);
}

void TfrmMessageDialogView::keyPressEvent(QKeyEvent* event) {
    // Escape is swallowed, so it does not reach QDialog's handling, which would call reject.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmMessageDialogView::Image_DetailMsgClick() {
    // FShowDetailed keeps the state from the last ShowDetail call, so each click flips the pane.
    ShowDetail(!FShowDetailed);
}

void TfrmMessageDialogView::Label_HelpUrlClick() {
    OpenHelpUrl(Label_HelpUrl->toolTip());
}

int ShowMessageDialogEx(const QString& ACaption, const QString& AText, const QString& ADetail,
                        int AFlags, const QString& AHelpUrl) {
    TfrmMessageDialogView form;
    form.SetButtons(AFlags);
    form.SetMessageTexts(ACaption, AText, ADetail);
    form.SetHelpUrl(AHelpUrl);
    form.SetIcon(AFlags);
    form.ShowDetail(false);
    CenterOnMainForm(&form);
    // exec returns the value passed to done: a button's modal result, or mrCancel from reject.
    return form.exec();
}

int ShowMessageDialog(const QString& ACaption, const QString& AText, int AFlags,
                      const QString& AHelpUrl) {
    // An empty detail still leaves the detail toggle visible, with the pane collapsed.
    return ShowMessageDialogEx(ACaption, AText, QString(), AFlags, AHelpUrl);
}
