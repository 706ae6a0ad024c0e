#pragma once

#include <QObject>

class QPushButton;

// Makes Enter on a focused command button click it, as Space does and as
// Enter does on Windows. None of the window's buttons is a default one: Enter
// elsewhere does nothing.
class EnterClicksFocusedButton : public QObject
{
public:
    using QObject::QObject;

    void watch(QPushButton* button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
