#pragma once

#include <QString>
#include <chrono>
#include <memory>

namespace platform {

// The program's name: the window caption, and the title of a message box
// that has none of its own.
inline const QString programName = QStringLiteral("Miramido");

enum class MessageIcon
{
    None,
    Information,
};

struct OpenFileChoice
{
    QString fullPath;  // empty when the dialog was cancelled
    QString fileTitle; // the name part of fullPath
};

// Shown while a long piece of work runs; counts steps, with a cancel button.
class Progress
{
public:
    virtual ~Progress() = default;
    virtual void setValue(int done) = 0;
    // Lets `time` pass while the window goes on: painted, the dialog shown
    // once the work has taken as long as it waits before it shows, and its
    // cancel button working. False once the user has cancelled (at once
    // then).
    virtual bool pause(std::chrono::milliseconds time) = 0;
    virtual bool cancelled() const = 0;
};

// Every modal dialog of the program and the hand-over of a document to the
// desktop. The window uses the Qt implementation; tests script the answers.
class Dialogs
{
public:
    virtual ~Dialogs() = default;

    // Modal, a single OK button. An empty title shows the program's name.
    virtual void messageBox(const QString& text, const QString& title,
                            MessageIcon icon = MessageIcon::None) = 0;

    // Modal, Yes and No; Yes is the default button (Return) and Escape
    // answers No. True for Yes.
    virtual bool question(const QString& text, const QString& title) = 0;

    // OK and Cancel, an empty entry field; Cancel gives an empty text.
    virtual QString inputBox(const QString& prompt, const QString& title) = 0;

    // The open-file dialog with one filter entry, showing the folder
    // `startFolder` first (empty: the current directory). Both texts are
    // empty when the user cancels.
    virtual OpenFileChoice openFileDialog(const QString& filter, const QString& startFolder) = 0;

    // Hands a document to the desktop, which opens it with the program
    // associated with it. Whether it opens is not examined; false only when
    // the desktop cannot be handed its path (platform::openWithDesktop).
    virtual bool openDocument(const QString& absolutePath) = 0;

    virtual std::unique_ptr<Progress> startProgress(const QString& label, int total) = 0;
};

} // namespace platform
