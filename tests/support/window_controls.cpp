/*
 * Finds the window's widgets and actions by object name and runs its slots by name, so that a test
 * can drive it without access to private members. The pointers are to objects the window owns and
 * must not be used once it is gone.
 */
#include "window_controls.h"

#include "window/main_window.h"

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <stdexcept>

namespace {

template <typename T> T* find(const MainWindow& window, const char* name)
{
    // Matches the type as well as the name, so a control that changed its class counts as missing
    // too.
    T* found = window.findChild<T*>(QLatin1String(name));
    if (found == nullptr)
        throw std::logic_error(std::string("the window has no ") + name);
    return found;
}

} // namespace

WindowControls::WindowControls(MainWindow& w)
    : window(&w), openButton(find<QPushButton>(w, "openButton")),
      previousButton(find<QPushButton>(w, "previousButton")),
      nextButton(find<QPushButton>(w, "nextButton")),
      exportButton(find<QPushButton>(w, "exportButton")),
      lowerCaseButton(find<QPushButton>(w, "lowerCaseButton")),
      fileNameCaption(find<QLabel>(w, "fileNameCaption")),
      fileNameLabel(find<QLabel>(w, "fileNameLabel")), dateCaption(find<QLabel>(w, "dateCaption")),
      dateLabel(find<QLabel>(w, "dateLabel")), pictureLabel(find<QLabel>(w, "pictureLabel")),
      includeButton(find<QRadioButton>(w, "includeButton")),
      leaveOutButton(find<QRadioButton>(w, "leaveOutButton")),
      commentEdit(find<QPlainTextEdit>(w, "commentEdit")),
      openAction(find<QAction>(w, "openAction")), exportAction(find<QAction>(w, "exportAction")),
      exitAction(find<QAction>(w, "exitAction")), firstAction(find<QAction>(w, "firstAction")),
      lastAction(find<QAction>(w, "lastAction")),
      contentsAction(find<QAction>(w, "contentsAction")),
      versionAction(find<QAction>(w, "versionAction"))
{}

void runCommand(MainWindow& window, const char* slot)
{
    // Finds slots and invokable methods only, and returns false if none fits without arguments.
    // The direct connection runs the slot before the call returns, so its effects can be checked
    // right after.
    if (!QMetaObject::invokeMethod(&window, slot, Qt::DirectConnection))
        throw std::logic_error(std::string("the window has no command ") + slot);
}
