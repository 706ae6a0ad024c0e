#pragma once

#include "album/album.h"
#include "album/album_fixture.h"
#include "album/journal.h"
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
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>

// The window as the program makes it, over a folder of photos: with dialogs
// the test answers (and that record their calls), a program folder of its
// own, and the program's decode, which a test may hold. The window goes
// before the rest, its held decode let go first.
class TestWindow
{
public:
    TestWindow() = default;
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    TestFolder photos;
    TestFolder program;
    RecordingDialogs dialogs;
    HoldingDecoder decoder;
    album::Album album;
    std::unique_ptr<MainWindow> window;
    std::optional<WindowControls> ui; // the window's controls, once made

    // Constructs the window over `album`, run from `programFolder` (the
    // program folder when empty), and opens nothing.
    MainWindow& make(const std::filesystem::path& programFolder = {});
    // Constructs the window and opens what `commandLine` names, as the
    // program does before the window is first shown.
    MainWindow& open(const QString& commandLine = QString(),
                     const std::filesystem::path& programFolder = {});
    // Opens, and waits for the first photo's picture as the user does.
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

    // The journal of the photo folder, and what it holds now for the photos
    // worked on last, without the files they were typed for; nothing when
    // there is none or it is bad.
    QString journalFile() const;
    std::optional<std::vector<album::JournalEntry>> journalOfPhotos() const;
};

// The window's tests. The photo folder is entered first, so whatever folder
// the window makes current, the test ends where it started.
class WindowTest : public ::testing::Test, public TestWindow
{
protected:
    void SetUp() override { photos.enter(); }
    void TearDown() override
    {
        decoder.letGo();
        window.reset();
    }
};

// Readable failures.
void PrintTo(const QString& text, std::ostream* os);
void PrintTo(const ScriptedDialogs::Message& message, std::ostream* os);

// The colour at a point of what the image box shows, once the shown photo's
// picture has come.
QColor shownColour(const WindowControls& ui, QPoint at = {320, 240});

// What the image box paints, in device pixels: its picture, or its grey.
QImage paintedBox(const WindowControls& ui);

// Whether the image box shows the grey of a photo that cannot be shown, once
// the shown photo's picture (or its failure) has come.
bool showsGreyBox(const WindowControls& ui);

// Runs the event loop until `done` holds or `ms` pass.
bool waitUntil(const std::function<bool()>& done, int ms = 5000);
