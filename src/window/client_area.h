#pragma once

#include <QString>

class QButtonGroup;
class QLabel;
class QMainWindow;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

// The window's controls below its menu bar, each where the layout in twips
// puts it, named for the tests and for screen readers. The window owns them.
struct ClientArea
{
    QPushButton* openButton = nullptr;
    QPushButton* previousButton = nullptr;
    QPushButton* nextButton = nullptr;
    QPushButton* exportButton = nullptr;
    QPushButton* lowerCaseButton = nullptr;
    QLabel* fileNameLabel = nullptr;
    QLabel* dateLabel = nullptr;
    QLabel* pictureLabel = nullptr;
    QRadioButton* includeButton = nullptr;
    QRadioButton* leaveOutButton = nullptr;
    QButtonGroup* choiceGroup = nullptr;
    QPlainTextEdit* commentEdit = nullptr;

    // The commands that need photos wait for the first folder that has some.
    void setPhotoCommandsEnabled(bool on);
};

// Builds the controls into `window` as its central widget, in their tab
// order, with the commands that need photos disabled.
ClientArea buildClientArea(QMainWindow& window);

// The comment box's text as typed: its line breaks as line feeds, and every
// other character as it is (Qt's plain text makes a no-break space a space,
// and a line separator a line feed).
QString commentText(const QPlainTextEdit& box);
