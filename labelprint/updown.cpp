#include "updown.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>

UpDown::UpDown(QWidget* parent)
    : QWidget(parent)
    , m_up(new QToolButton(this))
    , m_down(new QToolButton(this)) {
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    for (QToolButton* button : {m_up, m_down}) {
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
    }
    connect(m_up, &QToolButton::clicked, this, [this] { stepBy(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { stepBy(-1); });
}

void UpDown::setAssociate(QLineEdit* edit) {
    m_edit = edit;
    edit->installEventFilter(this);
    // A press on an arrow leaves the focus with the edit: without this Qt
    // gives it to the first ancestor that takes focus on a click (a list
    // view holding both), and the edit would close before the step.
    setFocusProxy(edit);
}

void UpDown::setRange(int minimum, int maximum) {
    m_minimum = minimum;
    m_maximum = maximum;
    m_position = std::clamp(m_position, minimum, maximum);
}

void UpDown::setPosition(int position) {
    m_position = std::clamp(position, m_minimum, m_maximum);
    if (m_edit) {
        m_edit->setText(QString::number(m_position));
    }
}

int UpDown::position() const {
    if (m_edit) {
        bool ok = false;
        const int value = m_edit->text().trimmed().toInt(&ok);
        if (ok && value >= m_minimum && value <= m_maximum) {
            m_position = value;
        }
    }
    return m_position;
}

void UpDown::stepBy(int steps) {
    setPosition(position() + steps);
}

// The edit takes no Up or Down key of its own: they step here instead of
// passing on to whatever holds the edit (a list would move its selection).
bool UpDown::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            stepBy(key == Qt::Key_Up ? 1 : -1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void UpDown::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int half = height() / 2;
    m_up->setGeometry(0, 0, width(), half);
    m_down->setGeometry(0, half, width(), height() - half);
}
