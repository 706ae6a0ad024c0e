#pragma once

#include "album/work_folder.h"

#include <QObject>
#include <functional>

class QDropEvent;
class QWidget;

// Photos and folders dropped on the window open as the open dialog would
// open them; the cursor shows before the drop whether one is taken. Nothing
// is taken while a box is up or `idle` says a command is under way.
class FolderDrops : public QObject
{
public:
    using Open = std::function<void(const album::WorkFolder&)>;

    // Takes the drops on `window` and on the controls without drops of
    // their own, and hands each folder to `open`.
    FolderDrops(QWidget& window, std::function<bool()> idle, Open open);

    // A control that takes dropped text as its own: files and folders dropped
    // on it are still the window's.
    void watch(QWidget* control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Accepts or refuses a drag; a drop that is taken opens.
    void answer(QDropEvent& event);

    std::function<bool()> idle_;
    Open open_;
};
