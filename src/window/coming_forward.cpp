#include "coming_forward.h"

#include "album/folder_claim.h"
#include "album/message_titles.h"
#include "platform/dialogs.h"

#include <QWidget>

namespace {

const QString openHereText = QStringLiteral("このフォルダーは、このウィンドウで開いています。");

} // namespace

ComingForward::ComingForward(QWidget& window, album::FolderClaims& claims,
                             platform::Dialogs& dialogs)
    : QObject(&window), window_(window), dialogs_(dialogs)
{
    connect(&claims, &album::FolderClaims::called, this, &ComingForward::comeForward);
}

void ComingForward::comeForward()
{
    window_.setWindowState(window_.windowState() & ~Qt::WindowMinimized);
    window_.show();
    window_.raise();
    window_.activateWindow();
    // One note for the calls that come together, as when several photos of
    // the folder are opened at once.
    if (noting_)
        return;
    noting_ = true;
    dialogs_.messageBox(openHereText, album::messageTitle);
    noting_ = false;
}
