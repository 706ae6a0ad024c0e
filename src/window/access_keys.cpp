#include "access_keys.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QKeySequence>
#include <QShortcutEvent>
#include <QWidget>

void ImmediateAccessKeys::watch(QAbstractButton* button)
{
    button->installEventFilter(this);
}

bool ImmediateAccessKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Shortcut)
        return false;
    auto* button = qobject_cast<QAbstractButton*>(watched);
    const auto* shortcut = static_cast<QShortcutEvent*>(event);
    // A key that several controls share still moves the focus among them,
    // as Qt does; a key that is not the caption's own is none of ours.
    if (button == nullptr || shortcut->isAmbiguous() ||
        shortcut->key() != QKeySequence::mnemonic(button->text()))
        return false;
    // As Qt's own click from an access key: an option button takes the focus.
    if (button->isCheckable() && (button->focusPolicy() & Qt::ClickFocus) != 0)
        button->setFocus(Qt::ShortcutFocusReason);
    button->click();
    return true;
}

void AltKeysNotTyped::watch(QWidget* textBox)
{
    textBox->installEventFilter(this);
}

bool AltKeysNotTyped::eventFilter(QObject*, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers();
    // A key that stands for a character (a letter of any script, a digit, a
    // sign); not the keypad, nor the character that Windows composes from its
    // code typed there (Alt+0165 for ¥), which comes without a key.
    const bool keyboardKey = key->key() != 0 && key->key() < Qt::Key_Escape;
    return keyboardKey && modifiers.testFlag(Qt::AltModifier) &&
           !modifiers.testFlag(Qt::ControlModifier) && !modifiers.testFlag(Qt::KeypadModifier) &&
           !key->text().isEmpty() && key->text().front().isPrint();
}
