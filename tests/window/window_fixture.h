#pragma once

#include "catalogue/module1.h"
#include "support/scripted_dialogs.h"
#include "support/test_folder.h"
#include "window/main.h"

#include <QColor>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// A window over a folder of photos, with scripted dialogs and a program folder
// of its own. The test's folder is entered first, so whatever folder the
// window makes current, the test ends where it started.
class WindowTest : public ::testing::Test
{
protected:
    TestFolder photos;
    TestFolder program;
    ScriptedDialogs dialogs;
    std::unique_ptr<Main> window;

    void SetUp() override { photos.enter(); }
    void TearDown() override { window.reset(); }

    // Constructs the window, which runs Form_Load with `commandLine`.
    Main& start(const QString& commandLine = QString());
    // Starts with the path of `name` in the photo folder.
    Main& startWith(const std::string& name);
    // Shows the window and makes it active, for keyboard input.
    void showActive();

    QString photoPath(const std::string& name) const;

    // Photos whose modification times put them in the order given, each
    // filled with its own colour.
    void writePhotos(const std::vector<std::pair<std::string, QColor>>& named);
};

// Readable failures.
void PrintTo(const QString& text, std::ostream* os);
void PrintTo(const ScriptedDialogs::Message& message, std::ostream* os);

// A JPEG filled with one colour.
QByteArray solidJpeg(QColor colour, int width = 64, int height = 48);

// The colour at a point of what the image box shows.
QColor shownColour(const Main& window, QPoint at = {320, 240});

// Near enough for a colour that went through JPEG compression.
bool nearColour(QColor a, QColor b);

// Runs the event loop until `done` holds or `ms` pass.
bool waitUntil(const std::function<bool()>& done, int ms = 5000);
