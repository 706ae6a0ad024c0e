/*
 * Gives a test a private folder on disk to fill, read back and compare. The constructor claims the
 * folder and the destructor removes it; in between, write and read resolve their names below path_
 * with the help of pathOf. enter changes the current directory of the whole process, so the
 * destructor has to go back before it removes anything. snapshot and entries take a folder as
 * argument and turn its content into plain values that compare with ==.
 */
#include "test_folder.h"

#include "platform/native_names.h"

#include <QBuffer>
#include <QImage>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

TestFolder::TestFolder()
{
    // A new folder of a free random name, for the owner alone.
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate =
            std::filesystem::temp_directory_path() / ("miramido-test-" + std::to_string(random()));
        // Returns false for a folder that already exists, so a taken name costs one attempt and a
        // new number is drawn. Other failures throw from the call itself.
        if (std::filesystem::create_directory(candidate)) {
            std::filesystem::permissions(candidate, std::filesystem::perms::owner_all);
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TestFolder::~TestFolder()
{
    // The calls below report through this code instead of throwing: an exception that leaves a
    // destructor would end the test program.
    std::error_code error;
    // Windows does not remove the current directory of a running process, so the way back comes
    // first.
    if (!previous_.empty())
        std::filesystem::current_path(previous_, error);
    // Leave no read-only corner behind that would stop the removal.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (it->is_directory(error) && !it->is_symlink(error))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, error);
    std::filesystem::remove_all(path_, error);
}

QString TestFolder::qpath() const
{
    return platform::fromPath(path_);
}

void TestFolder::enter()
{
    // Only the first call records the directory. A second one would record path_ itself, and the
    // destructor would then return to the folder it is about to remove.
    if (previous_.empty())
        previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
}

std::filesystem::path TestFolder::write(const std::string& name, const QByteArray& bytes,
                                        std::time_t mtime) const
{
    const std::filesystem::path file = path_ / pathOf(name);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.constData(), bytes.size());
    // Closed before the check, so that a failed flush is noticed, and before the time is set, as a
    // late write would change it again.
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + name);
    // 0 keeps the time of writing, so the epoch itself cannot be asked for.
    if (mtime != 0)
        setModified(file, mtime);
    return file;
}

std::filesystem::path TestFolder::writeJpeg(const std::string& name, std::time_t mtime, int width,
                                            int height) const
{
    QImage image(width, height, QImage::Format_RGB32);
    // Red depends on the length of the name: "a.jpg" has 5 characters, 5 * 7 % 200 = 35, so red is
    // 65. Names of equal length get the same colour.
    image.fill(QColor(30 + static_cast<int>(name.size() * 7 % 200), 120, 180));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return write(name, bytes, mtime);
}

QByteArray TestFolder::read(const std::string& name) const
{
    // A file that cannot be opened gives an empty array, just as an empty file does.
    std::ifstream in(path_ / pathOf(name), std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::time_t localTime(int year, int month, int day, int hour, int minute, int second)
{
    std::tm t{};
    // tm counts years from 1900 and months from 0: May 2004 is 104 and 4.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // A negative value leaves it to mktime to find out whether daylight saving time applies.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

std::filesystem::path pathOf(const std::string& name)
{
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

std::string nameOf(const std::filesystem::path& path)
{
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
}

std::map<std::string, QByteArray> snapshot(const std::filesystem::path& folder)
{
    std::map<std::string, QByteArray> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string relative = nameOf(std::filesystem::relative(entry.path(), folder));
        if (entry.is_directory()) {
            out[relative] = "<dir>";
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>()};
        out[relative] = QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }
    return out;
}

std::vector<std::string> entries(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(nameOf(entry.path().filename()));
    // The order of a directory listing is unspecified. Sorted by bytes, capitals come before small
    // letters.
    std::sort(names.begin(), names.end());
    return names;
}
