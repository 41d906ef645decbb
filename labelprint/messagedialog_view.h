#pragma once

#include <QDialog>
#include <QLabel>
#include <QPixmap>

class QPlainTextEdit;
class QPushButton;

// The program's own modal message box: an icon, the message text, an optional
// help link, a collapsible detail text and one or two buttons chosen by the
// message-box flags (1 OK/Cancel, 4 Yes/No; icons 0x30, 0x20, 0x10, else
// information). Results: 1 OK, 2 Cancel, 6 Yes, 7 No.
int ShowMessageDialogEx(const QString& ACaption, const QString& AText, const QString& ADetail,
                        int AFlags, const QString& AHelpUrl);
int ShowMessageDialog(const QString& ACaption, const QString& AText, int AFlags,
                      const QString& AHelpUrl);

// A picture or text that reports clicks.
class TClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

class TfrmMessageDialogView : public QDialog {
    Q_OBJECT
public:
    // Dialog results, with the values of the system's dialog results.
    enum Result { mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

    explicit TfrmMessageDialogView(QWidget* AParent = nullptr);

    void SetButtons(int AFlags);
    void SetButton(QPushButton* AButton, const QString& ACaption, int AModalResult);
    void SetMessageTexts(const QString& ACaption, const QString& AText, const QString& ADetail);
    void SetHelpUrl(const QString& AUrl);
    void SetIcon(int AFlags);
    void OpenHelpUrl(const QString& AUrl);
    void SetDetailArrow(bool AShow);
    void ShowDetail(bool AShow);

    void Image_DetailMsgClick();
    void Label_HelpUrlClick();

    QLabel* Image_Icon;
    QLabel* Label_Caption;
    TClickLabel* Image_HelpUrl;
    TClickLabel* Label_HelpUrl;
    TClickLabel* Image_DetailMsg;
    TClickLabel* Label_DetailMsg;
    QPlainTextEdit* Memo_Text;
    QPushButton* BitBtn_2;
    QPushButton* BitBtn_1;
    QPixmap Image_Icon_Warn;
    QPixmap Image_Icon_Info;
    QPixmap Image_Icon_Error;
    QPixmap Image_Icon_Quest;
    QPixmap Image_Icon_Up;
    QPixmap Image_Icon_Down;

protected:
    // Closing the window gives Cancel; Escape does nothing, since no button
    // is a cancel button.
    void reject() override;
    void keyPressEvent(QKeyEvent* event) override;

    bool FShowDetailed = false;
};
