/*
 * Stands in for the user: each dialog call records what it was given, runs the test's hook if one
 * is set, and takes the next answer from its queue. Progress objects write back into the same
 * ScriptedDialogs, so recording and cancelling share its public fields.
 */
#include "scripted_dialogs.h"

#include <thread>

namespace {

// Holds a reference, so the dialogs must outlive it. The cancel flag lives there too, where a test
// can set it at any moment.
class RecordedProgress : public platform::Progress
{
public:
    explicit RecordedProgress(ScriptedDialogs& dialogs) : dialogs_(dialogs) {}
    void setValue(int done) override
    {
        dialogs_.progressValues.push_back(done);
        if (dialogs_.atProgress)
            dialogs_.atProgress(done);
    }
    bool pause(std::chrono::milliseconds time) override
    {
        // A pause after cancelling neither sleeps nor is recorded.
        if (dialogs_.progressCancelled)
            return false;
        dialogs_.progressPauses.push_back(time);
        std::this_thread::sleep_for(time);
        // Asked after the real sleep, so a cancel shows in this pause's own result.
        if (dialogs_.atPause && dialogs_.atPause(time))
            dialogs_.progressCancelled = true;
        return !dialogs_.progressCancelled;
    }
    bool cancelled() const override { return dialogs_.progressCancelled; }

private:
    ScriptedDialogs& dialogs_;
};

} // namespace

void ScriptedDialogs::messageBox(const QString& text, const QString& title,
                                 platform::MessageIcon icon)
{
    // Recorded before the hook runs, which therefore finds this message last in the list. Its
    // reference holds only until the list grows.
    messages.push_back({text, title, icon});
    if (whileMessageOpen)
        whileMessageOpen(messages.back());
}

bool ScriptedDialogs::question(const QString& text, const QString& title)
{
    questions.push_back({text, title});
    if (whileQuestionOpen)
        whileQuestionOpen(questions.back());
    // Looked at after the hook, which may still queue the answer.
    if (questionAnswers.empty())
        return false;
    const bool answer = questionAnswers.front();
    questionAnswers.pop_front();
    return answer;
}

QString ScriptedDialogs::inputBox(const QString& prompt, const QString& title)
{
    inputBoxes.emplace_back(prompt, title);
    if (inputAnswers.empty())
        return {};
    QString answer = inputAnswers.front();
    inputAnswers.pop_front();
    return answer;
}

platform::OpenFileChoice ScriptedDialogs::openFileDialog(const QString& filter,
                                                         const QString& startFolder)
{
    openFileFilters.append(filter);
    openFileStarts.append(startFolder);
    if (openFileAnswers.empty())
        return {};
    platform::OpenFileChoice answer = openFileAnswers.front();
    openFileAnswers.pop_front();
    return answer;
}

bool ScriptedDialogs::openDocument(const QString& absolutePath)
{
    // A refused path is not recorded.
    if (!desktopTakesPaths)
        return false;
    openedDocuments.append(absolutePath);
    return true;
}

std::unique_ptr<platform::Progress> ScriptedDialogs::startProgress(const QString&, int total)
{
    progressTotals.push_back(total);
    // Cleared before the hook is called with 0, so a hook that cancels at once keeps its effect.
    // That 0 is not added to progressValues.
    progressCancelled = false;
    if (atProgress)
        atProgress(0);
    return std::make_unique<RecordedProgress>(*this);
}

QStringList ScriptedDialogs::messageTexts() const
{
    QStringList texts;
    for (const Message& m : messages)
        texts.append(m.text);
    return texts;
}
