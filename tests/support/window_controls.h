#pragma once

#include <QString>

class MainWindow;
class QAction;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QWidget;

// The window's controls and menu items, found by their object names as a
// test or an accessibility tool would find them. A control that is missing
// throws, so a renamed control fails the test that needs it.
struct WindowControls
{
    explicit WindowControls(MainWindow& window);

    MainWindow* window;
    QPushButton* openButton;
    QPushButton* previousButton;
    QPushButton* nextButton;
    QPushButton* exportButton;
    QPushButton* lowerCaseButton;
    QLabel* fileNameCaption;
    QLabel* fileNameLabel;
    QLabel* dateCaption;
    QLabel* dateLabel;
    QLabel* pictureLabel;
    QRadioButton* includeButton;
    QRadioButton* leaveOutButton;
    QPlainTextEdit* commentEdit;

    QAction* openAction;
    QAction* exportAction;
    QAction* exitAction;
    QAction* firstAction;
    QAction* lastAction;
    QAction* contentsAction;
    QAction* versionAction;
};

// Runs a command of the window by its slot's name, as its button would, also
// while the button is disabled: e.g. "showPrevious".
void runCommand(MainWindow& window, const char* slot);
