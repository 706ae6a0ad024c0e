#pragma once

#include "platform/dialogs.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <thread>

namespace bench {

// Answers every dialog at once: the title prompt with a fixed title, the
// open-file dialog as cancelled. Messages are kept to check a run worked.
class BenchDialogs : public platform::Dialogs
{
public:
    QString title = QStringLiteral("ベンチマーク");
    QStringList messages;

    void messageBox(const QString& text, const QString&, platform::MessageIcon) override
    {
        messages.append(text);
    }
    // A new folder has no journal; should one be found, the run starts empty.
    bool question(const QString&, const QString&) override { return false; }
    QString inputBox(const QString&, const QString&) override { return title; }
    platform::OpenFileChoice openFileDialog(const QString&, const QString&) override { return {}; }
    bool openDocument(const QString&) override { return true; }
    std::unique_ptr<platform::Progress> startProgress(const QString&, int) override
    {
        return std::make_unique<NoProgress>();
    }

private:
    struct NoProgress : platform::Progress
    {
        void setValue(int) override {}
        // Nothing holds the bench's photos: no export waits here.
        bool pause(std::chrono::milliseconds time) override
        {
            std::this_thread::sleep_for(time);
            return true;
        }
        bool cancelled() const override { return false; }
    };
};

} // namespace bench
