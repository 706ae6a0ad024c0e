#pragma once

#include "album/album.h"
#include "bench_dialogs.h"
#include "support/window_controls.h"
#include "window/main_window.h"

#include <QString>
#include <filesystem>
#include <vector>

namespace bench {

// Whether the window prepares the neighbours of the shown photo, or decodes
// each photo when it is shown, as it did before it prepared neighbours.
enum class LookAhead
{
    On,
    Off,
};

// The program's window over the folder of `photo`, started as the command
// line starts it and painted.
class BenchWindow
{
public:
    explicit BenchWindow(const std::filesystem::path& photo, LookAhead lookAhead = LookAhead::On);

    // Whether the folder opened with its photo shown and no message.
    bool opened(int photoCount) const;
    // Whether any message was shown.
    bool showedMessage() const { return !dialogs_.messages.isEmpty(); }
    // The file the next move() shows: back and forth through the folder.
    std::filesystem::path nextPhoto();
    // The files the next `count` moves show.
    std::vector<std::filesystem::path> nextPhotos(int count) const;
    // A previous or next move, as the user presses it, until its picture is
    // painted.
    void move();
    // Only the press of a move: its picture comes later.
    void press();

    MainWindow& window() { return window_; }
    const WindowControls& controls() const { return ui_; }

private:
    // The way from `index` on: back and forth between the folder's ends.
    bool turnedAtEnd(int index, bool forward) const;

    const std::filesystem::path folder_;
    album::Album album_;
    BenchDialogs dialogs_;
    MainWindow window_;
    const WindowControls ui_;
    bool forward_ = true;
};

} // namespace bench
