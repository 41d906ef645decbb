#pragma once

#include <QPoint>
#include <QTableView>

// A report-style list over a model, one whole line selected at a time. Like
// the platform's list view it reports every click and every pointer move
// over it, also outside the cells: a press on a line right of its last cell
// selects the line, and a press below the last line clears the selection.
// Keys move it only while it has the focus itself: a key that a widget laid
// over its lines (an editor) leaves alone is no key of the list's.
class ReportListView : public QTableView {
    Q_OBJECT
public:
    explicit ReportListView(QWidget* parent = nullptr);

signals:
    // Press and release at pos (viewport coordinates), after the view's own
    // handling; the second click of a double click is none.
    void pointerClicked(QPoint pos);
    void pointerMoved(QPoint pos);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_pressed = false;
    bool m_outsideCells = false;
};
