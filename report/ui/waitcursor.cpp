/*
 * Pops every override cursor off Qt's stack into m_lifted, then pushes them back in reverse order
 * on destruction.
 */
#include "waitcursor.h"

#include <QGuiApplication>

namespace report {

WaitCursorLifted::WaitCursorLifted() {
    while (const QCursor* cursor = QGuiApplication::overrideCursor()) {
        m_lifted.push_back(*cursor);
        QGuiApplication::restoreOverrideCursor();
    }
}

WaitCursorLifted::~WaitCursorLifted() {
    for (auto it = m_lifted.rbegin(); it != m_lifted.rend(); ++it) {
        QGuiApplication::setOverrideCursor(*it);
    }
}

} // namespace report
