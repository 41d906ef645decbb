#pragma once

#include <QApplication>
#include <QString>

#include <exception>
#include <utility>

// The program's default handler for failures that nothing else catches: it
// shows the failure's message in an error box, and the program goes on.
void ShowApplicationException(const QString& AMessage);
// Shows the failure being handled (call inside a catch block).
void HandleCurrentException();

// Sets the screen cursor back to the default: removes every override
// cursor, not just the one level the caller set.
void RestoreDefaultCursor();

// Places a dialog over the middle of the program's main window, when one is
// shown (else the window system places it).
void CenterOnMainForm(QWidget* AWidget);

// Wraps an event handler (called without the signal's arguments) so that a
// failure ends at the default handler instead of unwinding through Qt's
// event dispatch.
template <typename F>
auto Guarded(F AHandler) {
    return [handler = std::move(AHandler)](auto&&...) {
        try {
            handler();
        } catch (...) {
            HandleCurrentException();
        }
    };
}

// Puts Qt's own dialogs and buttons (print, file and page set-up dialogs,
// message box buttons) into Chinese, whatever the system's language. The
// print library's windows run in this application object, so they are
// covered too.
void InstallChineseTranslations(QCoreApplication& AApp);

// The application object: Qt's texts in Chinese, and a failure that escapes
// an event handler ends at the default handler.
class TQuenbyApplication : public QApplication {
public:
    TQuenbyApplication(int& argc, char** argv);
    bool notify(QObject* AReceiver, QEvent* AEvent) override;
};
