#pragma once

#include <QObject>

class QAbstractButton;
class QWidget;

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

// Keeps Alt with a character out of a text box, as a Windows edit box does:
// the key is an access key, and one that no control or menu takes is
// dropped, not typed into the text (where it would stay with the photo and
// reach the page). AltGr, which Windows reports as Ctrl with Alt, still
// types its characters.
class AltKeysNotTyped : public QObject
{
public:
    using QObject::QObject;

    void watch(QWidget* textBox);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
