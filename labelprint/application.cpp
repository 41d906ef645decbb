#include "application.h"

#include "platform/exception.h"

#include <QMainWindow>
#include <QMessageBox>

void ShowApplicationException(const QString& AMessage) {
    QMessageBox::critical(QApplication::activeWindow(), QStringLiteral("Quenby"), AMessage);
}

void HandleCurrentException() {
    try {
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
    while (QGuiApplication::overrideCursor()) {
        QGuiApplication::restoreOverrideCursor();
    }
}

void CenterOnMainForm(QWidget* AWidget) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow*>(w) && w->isVisible()) {
            AWidget->move(w->frameGeometry().center() - AWidget->rect().center());
            return;
        }
    }
}

bool TQuenbyApplication::notify(QObject* AReceiver, QEvent* AEvent) {
    try {
        return QApplication::notify(AReceiver, AEvent);
    } catch (...) {
        HandleCurrentException();
        return false;
    }
}
