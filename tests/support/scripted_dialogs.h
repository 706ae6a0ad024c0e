#pragma once

#include "platform/dialogs.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <deque>
#include <functional>
#include <vector>

// Dialogs for tests: answers come from a script, and everything shown is
// recorded in order.
class ScriptedDialogs : public platform::Dialogs
{
public:
    struct Message
    {
        QString text;
        QString title; // as passed; empty means the box shows the program's name
        platform::MessageIcon icon = platform::MessageIcon::None;
        bool operator==(const Message&) const = default;
    };

    // Answers, used in order. An input box with no scripted answer is
    // cancelled; so is an open-file dialog; a question is answered No, as
    // Escape answers it.
    std::deque<QString> inputAnswers;
    std::deque<bool> questionAnswers;
    std::deque<platform::OpenFileChoice> openFileAnswers;

    // Runs while a message box is open, before it is closed (the user acting
    // meanwhile, e.g. deleting a folder). Called with the message shown.
    std::function<void(const Message&)> whileMessageOpen;
    // The same for a question, before it is answered.
    std::function<void(const Message&)> whileQuestionOpen;

    // Runs as progress is shown: with 0 as it starts, then with each value.
    std::function<void(int done)> atProgress;
    // Runs at each pause of the progress; true cancels it from then on.
    std::function<bool(std::chrono::milliseconds time)> atPause;
    // Whether the desktop takes the documents' paths (openDocument).
    bool desktopTakesPaths = true;

    std::vector<Message> messages;
    std::vector<Message> questions;
    std::vector<std::pair<QString, QString>> inputBoxes; // prompt, title
    QStringList openFileFilters;
    QStringList openFileStarts; // the folder each open-file dialog showed first
    QStringList openedDocuments;
    std::vector<int> progressTotals;
    std::vector<int> progressValues;
    std::vector<std::chrono::milliseconds> progressPauses;
    bool progressCancelled = false; // the progress shown last; set it to cancel

    void messageBox(const QString& text, const QString& title, platform::MessageIcon icon) override;
    bool question(const QString& text, const QString& title) override;
    QString inputBox(const QString& prompt, const QString& title) override;
    platform::OpenFileChoice openFileDialog(const QString& filter,
                                            const QString& startFolder) override;
    bool openDocument(const QString& absolutePath) override;
    std::unique_ptr<platform::Progress> startProgress(const QString& label, int total) override;

    QStringList messageTexts() const;
};
