/*
 * Builds the photo folders the benchmarks run on and collects their results into a closing table.
 * A public folder getter keeps its path in a function-local static, so the first call runs the
 * matching maker and later calls return the same path. The makers write under one shared temporary
 * root, set modification times to fix the album's order, and sync the disk before returning. The
 * position, place, profile and scan folders start from the photo folder and have it made first if
 * need be. Ratios computed by PairTimes reach the table through recordFigure() and printSummary().
 * removeAll() belongs at the very end, because the kept paths outlive the files.
 */
#include "fixtures.h"

#include "photo_maker.h"
#include "support/jpeg_bytes.h"
#include "support/test_folder.h"
#include "support/test_pictures.h"

#include <QCoreApplication>
#include <QFile>
#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace bench {

namespace {

// Hands out the owner itself, by reference, so that root() can fill it and removeAll() can empty
// it.
std::unique_ptr<TestFolder>& rootHolder()
{
    static std::unique_ptr<TestFolder> folder;
    return folder;
}

const std::unique_ptr<TestFolder>& root()
{
    // The root is made on first need, so a run that touches no fixture creates none here. After
    // removeAll() the holder is null again, and another call would start a second root that the
    // kept fixture paths do not point into.
    if (!rootHolder())
        rootHolder() = std::make_unique<TestFolder>();
    return rootHolder();
}

// The number is padded to five digits, so name order equals number order. 0 and 1 give
// DSC00000.JPG and DSC00001.JPG, which firstPhotoName and secondPhotoName in the header spell out;
// the three must change together.
std::string photoName(int i)
{
    std::array<char, 32> name{};
    std::snprintf(name.data(), name.size(), "DSC%05d.JPG", i);
    return name.data();
}

// Gives the photos their last-modified times in a shuffled order, so the
// sort has work to do.
void shuffleTimes(const std::filesystem::path& folder)
{
    // A permutation of 0 to 200, so no two photos get the same time and the sorted order has no
    // ties. The fixed seed repeats the same shuffle on every run with the same standard library. A
    // photo that draws 2 is dated start + 74 seconds.
    std::vector<int> order(photoCount);
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), std::mt19937(20260401));
    constexpr std::int64_t start = 1775000000;
    for (int i = 0; i < photoCount; ++i)
        ::setModified(folder / photoName(i),
                      static_cast<std::time_t>(start + 37 * order[static_cast<std::size_t>(i)]));
}

// Encoding large photos is slow, so this many are really written and the rest are file copies of
// them. Photo 5, for instance, is a copy of photo 1, since 5 % 4 = 1.
constexpr int distinctPhotos = 4;

std::filesystem::path makePhotoFolder()
{
    const auto folder = root()->path() / "photos";
    std::filesystem::create_directory(folder);
    std::fprintf(stderr, "Making %d photos of %dx%d in %s ...\n", photoCount, photoSize.width(),
                 photoSize.height(), folder.c_str());
    // The index plus one is passed on, so the four calls differ in that argument as well as in the
    // name.
    for (int i = 0; i < distinctPhotos; ++i)
        writePhoto(folder / photoName(i), static_cast<std::uint32_t>(i + 1));
    for (int i = distinctPhotos; i < photoCount; ++i)
        std::filesystem::copy_file(folder / photoName(i % distinctPhotos), folder / photoName(i));
    shuffleTimes(folder);
    // Written out now, so the disk is quiet while anything is timed.
    ::sync();
    return folder;
}

// The photo folder's photos with `tags` written by exiftool, in `name`.
std::filesystem::path makeTaggedFolder(const char* name, const char* what, const std::string& tags)
{
    // Asked for before anything else, since the originals must exist when exiftool reads them.
    const auto& photos = Fixtures::photoFolder();
    const auto folder = root()->path() / name;
    std::filesystem::create_directory(folder);
    std::fprintf(stderr, "Giving %d photos %s in %s ...\n", photoCount, what, folder.c_str());
    // With -o naming an existing folder, exiftool writes its results there under the same names
    // and leaves the originals untouched. The folder therefore has to be created first. The string
    // goes through the shell, which is why tag values with spaces carry their own quotes.
    std::string command = "exiftool -q -o " + folder.string() + " " + tags;
    for (int i = 0; i < distinctPhotos; ++i)
        command += " " + (photos / photoName(i)).string();
    // A non-zero status ends the maker with an exception. The getter's static then stays unset, so
    // a later call would try again; creating a folder that already exists is no error.
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error(std::string("exiftool cannot write ") + what +
                                 " (./benchmark installs it)");
    // Copies come from the tagged files in this folder, not from the originals, so exiftool has
    // four photos to handle instead of 201.
    for (int i = distinctPhotos; i < photoCount; ++i)
        std::filesystem::copy_file(folder / photoName(i % distinctPhotos), folder / photoName(i));
    shuffleTimes(folder);
    ::sync();
    return folder;
}

std::filesystem::path makePositionFolder()
{
    // The # after Orientation makes exiftool take the value as the raw number, not as its
    // descriptive text.
    return makeTaggedFolder("positions", "a position",
                            "-GPSLatitude=35.652345 -GPSLatitudeRef=N -GPSLongitude=139.745432"
                            " -GPSLongitudeRef=E -GPSAltitude=40 -XMP-exif:GPSLatitude=35.652345"
                            " -XMP-exif:GPSLongitude=139.745432 -Orientation#=1"
                            " -DateTimeOriginal='2026:04:01 10:00:00' -Model='Miramido Bench'");
}

std::filesystem::path makePlaceFolder()
{
    return makeTaggedFolder(
        "places", "the names of a place",
        "-IPTC:City=Kamakura -IPTC:Sub-location='Hase 3-11' -IPTC:Province-State=Kanagawa"
        " -IPTC:Country-PrimaryLocationCode=JPN -IPTC:Country-PrimaryLocationName=Japan"
        " -IPTC:Keywords=temple -XMP-photoshop:City=Kamakura -XMP-photoshop:State=Kanagawa"
        " -XMP-photoshop:Country=Japan -XMP-iptcCore:Location='Hase 3-11' -Orientation#=1"
        " -DateTimeOriginal='2026:04:01 10:00:00' -Model='Miramido Bench'");
}

QByteArray fileBytes(const std::filesystem::path& path)
{
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.string());
    return file.readAll();
}

// Replaces an existing file. A write that accepts fewer bytes than given counts as a failure.
void writeBytes(const std::filesystem::path& path, const QByteArray& bytes)
{
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.string());
}

// Dated a minute apart in name order, so the album shows them in that order.
void dateInNameOrder(const std::filesystem::path& folder, int count)
{
    for (int i = 0; i < count; ++i)
        ::setModified(folder / photoName(i), static_cast<std::time_t>(1775000000 + 60 * i));
}

std::filesystem::path makeThumbnailFolder()
{
    const auto folder = root()->path() / "thumbnails";
    std::filesystem::create_directory(folder);
    std::fprintf(stderr, "Making 3 progressive photos of %dx%d with EXIF thumbnails in %s ...\n",
                 photoSize.width(), photoSize.height(), folder.c_str());
    // One temporary file serves twice: the large photo has to be read into memory before the small
    // one overwrites it. It is removed afterwards so that the folder holds just the three photos.
    const auto scratchPhoto = folder / "photo.tmp";
    writePhoto(scratchPhoto, 5, photoSize, 8, 92, Scans::Progressive);
    const QByteArray photo = fileBytes(scratchPhoto);
    writePhoto(scratchPhoto, 5, QSize(160, 120));
    const QByteArray thumbnail = fileBytes(scratchPhoto);
    std::filesystem::remove(scratchPhoto);
    const QByteArray withThumbnail = withExifThumbnail(photo, 1, thumbnail);
    for (int i = 0; i < 3; ++i)
        writeBytes(folder / photoName(i), withThumbnail);
    dateInNameOrder(folder, 3);
    ::sync();
    return folder;
}

// A folder of one large photo, `what`, between two ordinary ones.
std::filesystem::path makeFolderAround(const char* name, const std::string& what, QSize size,
                                       Scans scans, int orientation = 1)
{
    // The large photo gets index 1 in both name and date, so it has a small neighbour on either
    // side and can be reached by a move from the first. `what` serves only the progress message.
    const auto folder = root()->path() / name;
    std::filesystem::create_directory(folder);
    std::fprintf(stderr, "Making %s in %s ...\n", what.c_str(), folder.c_str());
    writePhoto(folder / photoName(0), 6, QSize(640, 480));
    writeLargePhoto(folder / photoName(1), size, scans, orientation);
    writePhoto(folder / photoName(2), 7, QSize(640, 480));
    dateInNameOrder(folder, 3);
    ::sync();
    return folder;
}

std::filesystem::path makeHugeFolder()
{
    return makeFolderAround("huge",
                            "a progressive photo of " + std::to_string(hugeSide) + "x" +
                                std::to_string(hugeSide),
                            QSize(hugeSide, hugeSide), Scans::Progressive);
}

std::filesystem::path makePanoramaFolder()
{
    // Orientation 6 is EXIF's quarter turn, so the stored 65500x1278 is shown as 1278 wide and
    // 65500 high.
    return makeFolderAround("panorama",
                            "a panorama of " + std::to_string(panoramaSize.width()) + "x" +
                                std::to_string(panoramaSize.height()) + ", turned on its side,",
                            panoramaSize, Scans::One, 6);
}

std::filesystem::path makeProgressiveFolder()
{
    const auto folder = root()->path() / "progressive";
    std::filesystem::create_directory(folder);
    std::fprintf(stderr, "Making 3 progressive photos of %dx%d in %s ...\n", photoSize.width(),
                 photoSize.height(), folder.c_str());
    writePhoto(folder / photoName(0), 1, photoSize, 8, 92, Scans::Progressive);
    for (int i = 1; i < 3; ++i)
        std::filesystem::copy_file(folder / photoName(0), folder / photoName(i));
    dateInNameOrder(folder, 3);
    ::sync();
    return folder;
}

std::filesystem::path makeProfileFolder()
{
    const auto& photos = Fixtures::photoFolder();
    const auto folder = root()->path() / "profile";
    std::filesystem::create_directory(folder);
    std::fprintf(stderr, "Making 3 photos with an Adobe RGB profile in %s ...\n", folder.c_str());
    const QByteArray profile = fileBytes("/usr/share/color/icc/colord/AdobeRGB1998.icc");
    if (profile.isEmpty())
        std::fprintf(stderr, "No Adobe RGB profile: scripts/setup.sh bench installs it\n");
    // The first three photos of the photo folder are among its distinct ones, so these differ in
    // content, unlike the copies in the progressive and thumbnail folders.
    for (int i = 0; i < 3; ++i)
        writeBytes(folder / photoName(i), withProfile(fileBytes(photos / photoName(i)), profile));
    dateInNameOrder(folder, 3);
    ::sync();
    return folder;
}

std::filesystem::path makeScanFolder()
{
    const auto& photos = Fixtures::photoFolder();
    const auto folder = root()->path() / "scan";
    std::filesystem::create_directory(folder);
    std::fprintf(stderr, "Making a folder of %d photos among %d other files ...\n", photoCount,
                 otherFileCount);
    // Hard links add names without copying photo data, and need both folders on one file system,
    // which the common root provides. A link shares its file's modification time, so the shuffled
    // order holds here too; setting times in this folder would change the photo folder as well.
    for (int i = 0; i < photoCount; ++i)
        std::filesystem::create_hard_link(photos / photoName(i), folder / photoName(i));
    // What sits beside photos: raw files, sidecars, thumbnails, notes.
    const std::array<const char*, 5> kinds{"IMG_%05d.CR2", "DSC%05d.JPG.xmp", "thumb%05d.jpeg",
                                           "note%05d.txt", "MOV%05d.MP4"};
    // The five kinds take turns, giving 4,000 files of each. File 7 uses kind 7 % 5 = 2 and
    // becomes thumb00007.jpeg.
    for (int i = 0; i < otherFileCount; ++i) {
        std::array<char, 48> name{};
        std::snprintf(name.data(), name.size(), kinds[static_cast<std::size_t>(i) % kinds.size()],
                      i);
        // O_EXCL makes a name that already exists an error, so a clash cannot quietly lower the
        // number of files.
        const int fd = ::open((folder / name.data()).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0 || ::write(fd, "x", 1) != 1)
            throw std::runtime_error("cannot make the scan folder");
        ::close(fd);
    }
    ::sync();
    return folder;
}

// Keyed by the figure's text, which also sets the order of the summary: "2." sorts before "2b.",
// and "5a" before "5c". The comparison is by character, so a text starting with "10." would come
// before "2.".
std::map<std::string, Figure>& figures()
{
    static std::map<std::string, Figure> all;
    return all;
}

} // namespace

const std::filesystem::path& Fixtures::photoFolder()
{
    static const std::filesystem::path folder = makePhotoFolder();
    return folder;
}

const std::filesystem::path& Fixtures::positionFolder()
{
    static const std::filesystem::path folder = makePositionFolder();
    return folder;
}

const std::filesystem::path& Fixtures::placeFolder()
{
    static const std::filesystem::path folder = makePlaceFolder();
    return folder;
}

const std::filesystem::path& Fixtures::progressiveFolder()
{
    static const std::filesystem::path folder = makeProgressiveFolder();
    return folder;
}

const std::filesystem::path& Fixtures::thumbnailFolder()
{
    static const std::filesystem::path folder = makeThumbnailFolder();
    return folder;
}

const std::filesystem::path& Fixtures::profileFolder()
{
    static const std::filesystem::path folder = makeProfileFolder();
    return folder;
}

const std::filesystem::path& Fixtures::hugeFolder()
{
    static const std::filesystem::path folder = makeHugeFolder();
    return folder;
}

const std::filesystem::path& Fixtures::panoramaFolder()
{
    static const std::filesystem::path folder = makePanoramaFolder();
    return folder;
}

const std::filesystem::path& Fixtures::scanFolder()
{
    static const std::filesystem::path folder = makeScanFolder();
    return folder;
}

// Returns a path and creates nothing; the caller makes the folder. The name shares the root with
// the fixtures, so it must not be one of theirs, such as "photos" or "scan".
std::filesystem::path Fixtures::scratch(const std::string& name)
{
    return root()->path() / name;
}

void Fixtures::removeAll()
{
    // Out of the folder first: it is about to vanish.
    std::filesystem::current_path("/");
    // Does nothing when no fixture was ever made. The getters still return their old paths after
    // this, so no benchmark may run later.
    rootHolder().reset();
}

// Text beyond 255 characters is cut off, still properly terminated.
std::string printed(const char* format, ...)
{
    std::array<char, 256> text{};
    va_list args;
    va_start(args, format);
    std::vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    return text.data();
}

// The steady clock never runs backwards, so a change of the system time cannot distort a
// measurement.
double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Takes its own copy because it sorts. An even count averages the middle two: 4, 1, 3, 2 gives (2
// + 3) / 2 = 2.5. No values give 0.
double PairTimes::median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// Pairs the runs by iteration, ignoring a run without a partner. Ours 2, 6, 3 against 1, 2, 3
// gives ratios 2, 3, 1 and so 2, where dividing the two medians would give 1.5.
double PairTimes::ratio() const
{
    std::vector<double> ratios;
    for (std::size_t i = 0; i < ours.size() && i < reference.size(); ++i)
        ratios.push_back(ours[i] / reference[i]);
    return median(ratios);
}

// A figure recorded again under the same text replaces the earlier one, so a repeated benchmark
// keeps one row, with its last result.
void recordFigure(const Figure& figure)
{
    figures()[figure.what] = figure;
}

void printSummary()
{
    // Without figures not even the table's head is printed.
    if (figures().empty())
        return;
    std::printf("\n| Measured | Ratio | Goal | Met |\n|---|---|---|---|\n");
    for (const auto& [what, f] : figures()) {
        std::printf("| %s | %s | %s | %s |\n", what.c_str(), f.ratioText.c_str(),
                    f.hasGoal ? f.goalText.c_str() : "-", f.hasGoal ? (f.met ? "yes" : "NO") : "-");
    }
    std::printf("\n");
    // Details follow in a second pass, since a line between the rows would break the Markdown
    // table.
    for (const auto& [what, f] : figures())
        if (!f.detail.empty())
            std::printf("%s: %s\n", what.c_str(), f.detail.c_str());
}

} // namespace bench
