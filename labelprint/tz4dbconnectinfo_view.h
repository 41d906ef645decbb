#pragma once

#include "framework/dbo.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// The modal dialog in which the operator edits and tests the point-of-sale
// database settings. It closes with OK only after a successful test of the
// values on screen; with AAutoTest (and host and database set) it tests by
// itself right after showing and closes on success.
//
// True when it closed with OK: AInfo then holds the values of the edits.
bool ShowConnectInfo(TConnectionInfo& AInfo, bool AAutoTest);

// The longest time-out in seconds that the PostgreSQL connection keeps as
// set: the server takes its statement time-out as a signed 32-bit count of
// milliseconds, and the client library waits for a connection in signed
// 32-bit milliseconds, so that a longer connect time-out runs out at once or
// never. Both take 0: no statement time-out, the default connect time-out.
inline constexpr int32_t kMaxTimeoutSeconds = 2147483;

// Why a time-out of AInfo cannot be used, one line for each, naming the
// dialog's field, the value as the dialog shows it and the range it takes;
// empty when both can.
QString TimeoutRangeError(const TConnectionInfo& AInfo);

class TfrmConnectInfoView : public QDialog {
    Q_OBJECT
public:
    explicit TfrmConnectInfoView(QWidget* AParent = nullptr);

    void SetConnectionInfo(const TConnectionInfo& AInfo);
    void GetConnectionInfo(TConnectionInfo& AInfo) const;
    void TestConnect();
    void SetControlsEnabled(bool AEnabled);

    void BitBtn1Click();
    void BitBtn3Click();
    void Timer1Timer();

    QLabel* Label1;
    QLineEdit* Edit_Ip;
    QLabel* Label2;
    QLineEdit* Edit_Port;
    QLabel* Label3;
    QLineEdit* Edit_Db;
    QLabel* Label4;
    QLineEdit* Edit_User;
    QLabel* Label5;
    QLineEdit* Edit_Pwd;
    QLabel* Label6;
    QLineEdit* Edit_LoginTimeout;
    QLabel* Label7;
    QLineEdit* Edit_CmdTimeout;
    QLabel* Label8;
    QLineEdit* Edit_DllFile;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QPushButton* BitBtn3;
    QTimer* Timer1;

private:
    friend bool ShowConnectInfo(TConnectionInfo& AInfo, bool AAutoTest);

    void FormShow();
    void showEvent(QShowEvent* AEvent) override;
    // Escape does not close the dialog: no button is its cancel button.
    void keyPressEvent(QKeyEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;

    bool FStartTestConnect = false;
};
