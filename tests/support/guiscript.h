#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace testsupport {

// Drives modal windows from a test: the steps run in order, each once its
// condition holds, polled from the event loop (so also from inside a modal
// dialog's own loop). When the time runs out the test fails and every modal
// window is closed, so that a stuck dialog cannot hang the test.
class GuiScript : public QObject {
public:
    explicit GuiScript(int timeoutMs = 30000);

    GuiScript& when(std::function<bool()> ready, std::function<void()> act);

    // Waits for a shown modal window of class T and acts on it.
    template <typename T>
    GuiScript& onModal(std::function<void(T*)> act) {
        return when(
            [] {
                auto* w = qobject_cast<T*>(QApplication::activeModalWidget());
                return w && w->isVisible();
            },
            [act] { act(qobject_cast<T*>(QApplication::activeModalWidget())); });
    }

    // Waits for a message box, keeps its text in texts and accepts it.
    GuiScript& acceptMessageBox(std::shared_ptr<QStringList> texts);

    void start();
    bool finished() const { return m_next == m_steps.size(); }

private:
    struct Step {
        std::function<bool()> ready;
        std::function<void()> act;
    };
    void poll();

    std::vector<Step> m_steps;
    size_t m_next = 0;
    QTimer m_timer;
    QDeadlineTimer m_deadline;
    int m_timeoutMs;
};

// Runs the action and gives the text of the message box it brings up, which
// is accepted at once; empty when none came up.
QString messageBoxTextOf(const std::function<void()>& action);

// Runs the event loop until the condition holds or the time runs out.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 30000);

} // namespace testsupport
