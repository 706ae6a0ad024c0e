#pragma once

#include <QObject>

class QAbstractButton;

// Makes the access key of a button (Alt with the letter after "&" in its
// caption) click it at once, as the Space key on a focused button does. Qt
// animates such a click for about 100 ms and drops the presses of the same
// key that arrive meanwhile; here every press is one click, run when its
// event is handled, in the order the presses came.
class ImmediateAccessKeys : public QObject
{
public:
    using QObject::QObject;

    void watch(QAbstractButton* button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
