#pragma once

#include "album/album.h"
#include "support/holding_decoder.h"
#include "support/scripted_dialogs.h"
#include "support/test_folder.h"
#include "support/test_pictures.h"
#include "support/window_controls.h"
#include "window/main_window.h"

#include <QColor>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

// A window over a folder of photos, with scripted dialogs and a program folder
// of its own. The test's folder is entered first, so whatever folder the
// window makes current, the test ends where it started.
class WindowTest : public ::testing::Test
{
protected:
    TestFolder photos;
    TestFolder program;
    ScriptedDialogs dialogs;
    // Decodes as the program does; a test may hold a photo's decode.
    HoldingDecoder decoder;
    album::Album album;
    std::unique_ptr<MainWindow> window;
    std::optional<WindowControls> ui; // the window's controls, once started

    void SetUp() override { photos.enter(); }
    void TearDown() override
    {
        decoder.letGo();
        window.reset();
    }

    // Constructs the window over `album` and opens what `commandLine` names,
    // as the program does before the window is first shown, and waits for the
    // first photo's picture.
    MainWindow& start(const QString& commandLine = QString());
    // Starts with the path of `name` in the photo folder.
    MainWindow& startWith(const std::string& name);
    // Shows the window and makes it active, for keyboard input.
    void showActive();

    QString photoPath(const std::string& name) const;

    // Shows photo `index` as the user reaches it: the first, then on with the
    // next button, and waits for its picture. Every move stores the photo it
    // leaves.
    void showPhoto(int index);
    // Gives photo `index` a comment and a choice as the user does (moves
    // there, types, clicks the choice), then shows again the photo that was
    // shown before.
    void annotate(int index, const QString& comment, bool included);

    // Photos whose modification times put them in the order given, each
    // filled with its own colour.
    void writePhotos(const std::vector<std::pair<std::string, QColor>>& named);
};

// Readable failures.
void PrintTo(const QString& text, std::ostream* os);
void PrintTo(const ScriptedDialogs::Message& message, std::ostream* os);

// The colour at a point of what the image box shows, once the shown photo's
// picture has come.
QColor shownColour(const WindowControls& ui, QPoint at = {320, 240});

// Whether the image box shows the grey of a photo that cannot be shown, once
// the shown photo's picture (or its failure) has come.
bool showsGreyBox(const WindowControls& ui);

// Runs the event loop until `done` holds or `ms` pass.
bool waitUntil(const std::function<bool()>& done, int ms = 5000);
