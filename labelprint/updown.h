#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

// An up-down control bound to an edit: its two arrow buttons, and the Up and
// Down keys in the edit, step a number within a range and write it into the
// edit. Its position is read from the edit when the edit holds a whole number
// within the range; otherwise the position last set or read stands.
class UpDown : public QWidget {
    Q_OBJECT
public:
    explicit UpDown(QWidget* parent = nullptr);

    // Binds the edit, which keeps the focus while the arrows are pressed.
    void setAssociate(QLineEdit* edit);
    void setRange(int minimum, int maximum);
    // Sets the position (kept within the range) and shows it in the edit.
    void setPosition(int position);
    int position() const;
    void stepBy(int steps);

    QToolButton* upButton() const noexcept { return m_up; }
    QToolButton* downButton() const noexcept { return m_down; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* m_up;
    QToolButton* m_down;
    QLineEdit* m_edit = nullptr;
    int m_minimum = 0;
    int m_maximum = 100;
    mutable int m_position = 0;
};
