#include "scripted_dialogs.h"

namespace {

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

private:
    ScriptedDialogs& dialogs_;
};

} // namespace

void ScriptedDialogs::messageBox(const QString& text, const QString& title,
                                 platform::MessageIcon icon)
{
    messages.push_back({text, title, icon});
    if (whileMessageOpen)
        whileMessageOpen(messages.back());
}

bool ScriptedDialogs::question(const QString& text, const QString& title)
{
    questions.push_back({text, title});
    if (whileQuestionOpen)
        whileQuestionOpen(questions.back());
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

void ScriptedDialogs::openDocument(const QString& absolutePath)
{
    openedDocuments.append(absolutePath);
}

std::unique_ptr<platform::Progress> ScriptedDialogs::startProgress(const QString&, int total)
{
    progressTotals.push_back(total);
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
