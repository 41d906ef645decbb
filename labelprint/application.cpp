/*
 * Sets up the program's last-resort failure handling and its start-up. notify, Guarded handlers
 * and main all pass escaping exceptions to HandleCurrentException, which shows them in an error
 * box. The file also loads Qt's Chinese translations into the application object and centres
 * dialogs over the main window.
 */
#include "application.h"

#include "platform/exception.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QMainWindow>
#include <QMessageBox>
#include <QTranslator>

#include <memory>

void ShowApplicationException(const QString& AMessage) {
    QMessageBox::critical(QApplication::activeWindow(), QStringLiteral("Quenby"), AMessage);
}

void HandleCurrentException() {
    try {
        // Rethrowing the active exception lets the catch clauses below sort it by type. If no
        // exception is active, this throw calls std::terminate.
        throw;
    } catch (const plat::Exception& e) {
        ShowApplicationException(e.message());
    } catch (const std::exception& e) {
        ShowApplicationException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ShowApplicationException(QStringLiteral("未知错误"));
    }
}

void RestoreDefaultCursor() {
    // restoreOverrideCursor removes one level of the override stack, so the loop runs until no
    // level remains.
    while (QGuiApplication::overrideCursor()) {
        QGuiApplication::restoreOverrideCursor();
    }
}

void CenterOnMainForm(QWidget* AWidget) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow*>(w) && w->isVisible()) {
            // The widget's centre is placed on the frame centre of the first visible main window
            // found.
            AWidget->move(w->frameGeometry().center() - AWidget->rect().center());
            return;
        }
    }
}

void InstallChineseTranslations(QCoreApplication& AApp) {
    auto translator = std::make_unique<QTranslator>();
    // Without the translation files Qt's texts stay English; the program
    // works all the same.
    if (translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        AApp.installTranslator(translator.get());
        // The application takes ownership only after a successful load. On failure, the unique_ptr
        // deletes the unused translator.
        translator.release()->setParent(&AApp);
    }
}

TQuenbyApplication::TQuenbyApplication(int& argc, char** argv)
    : QApplication(argc, argv) {
    InstallChineseTranslations(*this);
}

bool TQuenbyApplication::notify(QObject* AReceiver, QEvent* AEvent) {
    try {
        return QApplication::notify(AReceiver, AEvent);
    } catch (...) {
        HandleCurrentException();
        // After the error box has been shown, the event is reported as not handled.
        return false;
    }
}
