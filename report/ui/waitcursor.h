#pragma once

#include <QCursor>

#include <vector>

namespace report {

// Lifts the application's override cursors (the caller's wait cursor) while
// a window of the report waits for the operator, so that the window shows
// its own cursors; puts them back, in their order, when it goes out of scope,
// for the work that follows the window.
class WaitCursorLifted {
public:
    WaitCursorLifted();
    ~WaitCursorLifted();

    WaitCursorLifted(const WaitCursorLifted&) = delete;
    WaitCursorLifted& operator=(const WaitCursorLifted&) = delete;

private:
    std::vector<QCursor> m_lifted; // the topmost first
};

} // namespace report
