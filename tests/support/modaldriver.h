#pragma once

// Drives modal windows from a test: a modal dialog runs its own event loop,
// so the test schedules what to do with it before opening it.
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace testsupport {

// Runs step once on the active modal window that inherits className (the
// library's windows are found by their meta-object names), checking every
// 20 ms. When none comes in time, the test fails and whatever modal window
// is open is closed, so that nothing hangs.
inline void whenModal(const char* className, std::function<void(QWidget*)> step,
                      int timeoutMs = 30000) {
    auto* timer = new QTimer;
    const QDeadlineTimer deadline(timeoutMs);
    QObject::connect(timer, &QTimer::timeout, [timer, deadline, className, step] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->inherits(className)) {
            timer->stop();
            timer->deleteLater();
            step(modal);
        } else if (deadline.hasExpired()) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no modal " << className << " appeared";
            while (QWidget* open = QApplication::activeModalWidget()) {
                open->close();
                QApplication::processEvents();
            }
        }
    });
    timer->start(20);
}

// Types a file name into an open file dialog and accepts it, as the operator would.
inline void chooseFile(QWidget* fileDialog, const QString& path) {
    auto* edit = fileDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    edit->setText(path);
    static_cast<QDialog*>(fileDialog)->accept();
}

} // namespace testsupport
