#pragma once

#include "platform/dialogs.h"

#include <QPointer>
#include <QWidget>
#include <functional>

// The program's dialogs, Qt's widgets over the window.
class QtDialogs : public platform::Dialogs
{
public:
    void setParent(QWidget* parent) { parent_ = parent; }

    void messageBox(const QString& text, const QString& title, platform::MessageIcon icon) override;
    bool question(const QString& text, const QString& title) override;
    QString inputBox(const QString& prompt, const QString& title) override;
    platform::OpenFileChoice openFileDialog(const QString& filter,
                                            const QString& startFolder) override;
    bool openDocument(const QString& absolutePath) override;
    std::unique_ptr<platform::Progress> startProgress(const QString& label, int total) override;

private:
    QPointer<QWidget> parent_;
};

// Qt's own texts (the buttons of message boxes and the input box) in
// Japanese, whatever the machine's locale: installs qtbase_ja from Qt's
// translations folder. False when it is not there.
bool installQtTranslation();

// A box never comes on top of another: while one is open, `again` is called
// on `context`'s thread a moment later (and so on until none is), and this
// gives true; with none open, false.
bool putOffWhileABoxIsOpen(QObject* context, const std::function<void()>& again);
