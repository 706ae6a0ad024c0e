#include "enter_key.h"

#include <QKeyEvent>
#include <QPushButton>

void EnterClicksFocusedButton::watch(QPushButton* button)
{
    button->installEventFilter(this);
}

bool EnterClicksFocusedButton::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
        (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    auto* button = qobject_cast<QPushButton*>(watched);
    if (button == nullptr || !button->isEnabled())
        return false;
    // Every press is one click, a held key's repeats too, as with Alt+N.
    button->click();
    return true;
}
