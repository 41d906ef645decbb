#pragma once

// Zooming a report window as the operator does, shared by the designer's and
// the preview's tests.
#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace reporttesting {

// Runs check at the window's opening zoom, then two steps out and two steps
// past the opening zoom in, zoomed with the keys (Ctrl+- and Ctrl++); zoom
// gives the window's zoom.
inline void atThreeZooms(QWidget* window, const std::function<double()>& zoom,
                         const std::function<void()>& check) {
    struct Step {
        Qt::Key key;
        int presses;
        int side; // of the opening zoom: -1 below, 1 above
    };
    const double opening = zoom();
    for (const Step step :
         {Step{Qt::Key_unknown, 0, 0}, Step{Qt::Key_Minus, 2, -1}, Step{Qt::Key_Plus, 4, 1}}) {
        for (int i = 0; i < step.presses; ++i) {
            QTest::keyClick(window, step.key, Qt::ControlModifier);
        }
        QApplication::processEvents();
        SCOPED_TRACE(::testing::Message() << "zoom " << zoom());
        EXPECT_EQ((zoom() > opening) - (zoom() < opening), step.side);
        check();
    }
}

} // namespace reporttesting
