#include "reportlistview.h"

#include <QHeaderView>
#include <QMouseEvent>

ReportListView::ReportListView(QWidget* parent)
    : QTableView(parent) {
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setWordWrap(false);
    verticalHeader()->hide();
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
}

void ReportListView::mousePressEvent(QMouseEvent* event) {
    m_pressed = event->button() == Qt::LeftButton;
    const QPoint pos = event->position().toPoint();
    const int row = rowAt(pos.y());
    m_outsideCells = row < 0 || columnAt(pos.x()) < 0;
    if (!m_outsideCells) {
        QTableView::mousePressEvent(event);
    } else if (m_pressed) {
        // Outside the cells the view is left out: it would clear the
        // selection at the release.
        if (row < 0) {
            clearSelection();
        } else {
            selectRow(row);
        }
    }
}

void ReportListView::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_outsideCells) {
        QTableView::mouseReleaseEvent(event);
    }
    m_outsideCells = false;
    if (event->button() == Qt::LeftButton && m_pressed) {
        m_pressed = false;
        emit pointerClicked(event->position().toPoint());
    }
}

void ReportListView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The double click's own press: its release is no further click.
    m_pressed = false;
    QTableView::mouseDoubleClickEvent(event);
}

void ReportListView::mouseMoveEvent(QMouseEvent* event) {
    QTableView::mouseMoveEvent(event);
    emit pointerMoved(event->position().toPoint());
}

void ReportListView::keyPressEvent(QKeyEvent* event) {
    // Keys that come up from a child with the focus go on past the list.
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    QTableView::keyPressEvent(event);
}
