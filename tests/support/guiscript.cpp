#include "guiscript.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QThread>

#include <gtest/gtest.h>

namespace testsupport {

GuiScript::GuiScript(int timeoutMs)
    : m_timeoutMs(timeoutMs) {
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, &GuiScript::poll);
}

GuiScript& GuiScript::when(std::function<bool()> ready, std::function<void()> act) {
    m_steps.push_back({std::move(ready), std::move(act)});
    return *this;
}

GuiScript& GuiScript::acceptMessageBox(std::shared_ptr<QStringList> texts) {
    return onModal<QMessageBox>([texts](QMessageBox* box) {
        *texts << box->text();
        box->accept();
    });
}

void GuiScript::start() {
    m_deadline.setRemainingTime(m_timeoutMs);
    m_timer.start();
}

void GuiScript::poll() {
    if (finished()) {
        m_timer.stop();
        return;
    }
    if (m_deadline.hasExpired()) {
        m_timer.stop();
        ADD_FAILURE() << "GUI script stuck at step " << m_next + 1 << " of " << m_steps.size();
        for (int i = 0; i < 20 && QApplication::activeModalWidget(); ++i) {
            QApplication::activeModalWidget()->close();
        }
        return;
    }
    // One step at a time. The action runs from a timer of its own: it may
    // open a modal loop, and Qt does not fire the polling timer again while
    // its own slot has not returned.
    Step& step = m_steps[m_next];
    if (step.ready()) {
        ++m_next;
        QTimer::singleShot(0, this, step.act);
    }
}

QString messageBoxTextOf(const std::function<void()>& action) {
    QString text;
    GuiScript script;
    script.onModal<QMessageBox>([&text](QMessageBox* box) {
        text = box->text();
        box->accept();
    });
    script.start();
    action();
    return text;
}

bool waitUntil(const std::function<bool()>& condition, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

} // namespace testsupport
