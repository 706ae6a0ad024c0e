#pragma once

#include "system.h"

#include <QByteArray>
#include <QString>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

// A fresh temporary folder, removed with everything in it at the end.
// `enter()` makes it the current directory until the folder goes away, as the
// program's folder selection would.
class TestFolder
{
public:
    TestFolder();
    ~TestFolder();
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    QString qpath() const;
    void enter();

    // Writes `bytes` to the file `name` (relative to the folder); with `mtime`
    // set, gives it that last-modified time (local time of the test's TZ).
    std::filesystem::path write(const std::string& name, const QByteArray& bytes,
                                std::time_t mtime = 0) const;
    // A small real JPEG of `width` x `height`.
    std::filesystem::path writeJpeg(const std::string& name, std::time_t mtime = 0, int width = 64,
                                    int height = 48) const;
    QByteArray read(const std::string& name) const;

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

// Seconds since the epoch of a local time in the test's time zone.
std::time_t localTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

// The path of a name that the tests write as bytes: as they are on POSIX
// systems, as UTF-8 text on Windows. And back.
std::filesystem::path pathOf(const std::string& name);
std::string nameOf(const std::filesystem::path& path);

// Every entry below `folder`, by relative path: a file's bytes, or "<dir>".
std::map<std::string, QByteArray> snapshot(const std::filesystem::path& folder);

// The names in `folder`, sorted.
std::vector<std::string> entries(const std::filesystem::path& folder);
