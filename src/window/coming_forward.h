#pragma once

#include <QObject>

class QWidget;

namespace album {
class FolderClaims;
}
namespace platform {
class Dialogs;
}

// When another program is asked to open a folder open here, it calls this
// one: the window comes forward and says that it has the folder open.
class ComingForward : public QObject
{
public:
    ComingForward(QWidget& window, album::FolderClaims& claims, platform::Dialogs& dialogs);

private:
    void comeForward();

    QWidget& window_;
    platform::Dialogs& dialogs_;
    bool noting_ = false; // the note is shown
};
