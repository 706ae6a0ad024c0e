/*
 * Lets the user open a folder by dropping files or folders on the window. One event filter sits on
 * the window and on each watched control; drags that carry URLs go to answer(), which accepts or
 * refuses them, and only the drop itself calls the `open` callback.
 */
#include "folder_drops.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

FolderDrops::FolderDrops(QWidget& window, std::function<bool()> idle, Open open)
    : QObject(&window), idle_(std::move(idle)), open_(std::move(open))
{
    window.setAcceptDrops(true);
    window.installEventFilter(this);
}

void FolderDrops::watch(QWidget* control)
{
    control->installEventFilter(this);
}

bool FolderDrops::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        // Qt derives the enter and move events from QDropEvent, so one cast serves all three.
        auto* drag = static_cast<QDropEvent*>(event);
        // Text alone is the control's own.
        if (!drag->mimeData() || !drag->mimeData()->hasUrls())
            break;
        answer(*drag);
        // Handled even when refused; otherwise a text control would go on to treat the URLs as its
        // own drop.
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void FolderDrops::answer(QDropEvent& event)
{
    // Only what the open dialog could give, and never into a box or a
    // command under way.
    if (!album::isLocalDrop(event.mimeData()->urls()) || !idle_() ||
        QApplication::activeModalWidget()) {
        event.ignore();
        return;
    }
    event.acceptProposedAction();
    if (event.type() != QEvent::Drop)
        return;
    if (const auto folder = album::folderFromDrop(event.mimeData()->urls()))
        open_(*folder);
}
