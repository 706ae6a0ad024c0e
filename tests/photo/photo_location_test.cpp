// Copies in the export tell nobody where a photo was taken: photos with a
// position written as cameras and phones write it go through the export
// folder; each copy must hold no position, the same picture data and the
// other tags; a photo without a position stays byte for byte the same. The
// cases of each kind of metadata are in its own file; here, those of the
// head as a whole.

#include "location_photos.h"
#include "photo/photo_location.h"
#include "platform/export_folder.h"
#include "support/case_name.h"
#include "support/jpeg_bytes.h"
#include "support/test_folder.h"
#include "support/test_pictures.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace location_photos {

TEST_P(LocationFreeCopy, HoldsNoPositionAndTheSamePicture)
{
    TestFolder folder;
    folder.enter();
    const QByteArray original = GetParam().make(folder);
    ASSERT_FALSE(original.isEmpty());
    const std::time_t taken = localTime(2026, 5, 4, 10, 20, 30);
    folder.write("photo.jpg", original, taken);
    const auto source = folder.path() / "photo.jpg";
    const auto copy = folder.path() / "out" / "photo.jpg";
    {
        platform::ExportFolder out(QStringLiteral("out"));
        out.copyIn(QStringLiteral("photo.jpg"), QStringLiteral("photo.jpg"),
                   photo::readWithoutLocation);
        out.nameCopies();
    }
    const QByteArray copied = folder.read("out/photo.jpg");

    EXPECT_EQ(folder.read("photo.jpg"), original);
    EXPECT_EQ(modified(copy), modified(source));
    EXPECT_TRUE(copied.endsWith(pictureData()) || !original.endsWith(pictureData()));
    const QByteArray copiedHead = copied.left(copied.size() - pictureData().size());
    EXPECT_EQ(QImage::fromData(copied), QImage::fromData(original));
    EXPECT_FALSE(copiedHead.contains("GPS"));
    EXPECT_FALSE(copiedHead.contains(xmpLatitude));
    for (const QByteArray& word : placeWords)
        EXPECT_FALSE(copiedHead.contains(word)) << word.toStdString();
    for (const bool bigEndian : {false, true}) {
        const TiffMaker order(bigEndian);
        EXPECT_FALSE(copiedHead.contains(order.encoded(4, latitudeSeconds)));
        EXPECT_FALSE(copiedHead.contains(order.encoded(4, longitudeSeconds)));
    }
    EXPECT_EQ(transformationOf(copied), transformationOf(original));
    switch (GetParam().kept) {
    case Kept::Everything:
        EXPECT_EQ(copied, original);
        break;
    case Kept::AllButPosition:
        // In place: what the maker's block and the thumbnail point at stays put.
        ASSERT_EQ(copied.size(), original.size());
        for (const QByteArray& kept : {model, takenAt, makerNote})
            EXPECT_EQ(copied.indexOf(kept), original.indexOf(kept));
        break;
    case Kept::AllButPlace:
        EXPECT_LT(copied.size(), original.size());
        break;
    case Kept::OrientationOnly:
        EXPECT_FALSE(copied.left(copied.indexOf("\xFF\xDA")).contains(model));
        EXPECT_FALSE(copied.contains("Photoshop 3.0"));
        EXPECT_NE(transformationOf(copied), QImageIOHandler::TransformationNone);
        break;
    }

    std::optional<QJsonObject> before = tagsOf(source);
    std::optional<QJsonObject> after = tagsOf(copy);
    if (!before || !after)
        return;
    for (const QString& key : after->keys())
        EXPECT_FALSE(namesThePlace(key)) << key.toStdString();
    EXPECT_EQ(after->value("IFD0:Orientation"), before->value("IFD0:Orientation"));
    // The later pictures are found where they are now, without a position.
    std::optional<QJsonObject> laterBefore = laterPictureTagsOf(source);
    std::optional<QJsonObject> laterAfter = laterPictureTagsOf(copy);
    ASSERT_TRUE(laterBefore && laterAfter);
    EXPECT_EQ(laterAfter->isEmpty(), !original.contains(QByteArray("MPF\0", 4)));
    for (const QString& key : laterAfter->keys())
        EXPECT_FALSE(namesThePlace(key)) << key.toStdString();
    if (GetParam().kept == Kept::OrientationOnly) {
        EXPECT_FALSE(after->contains("ExifTool:Warning"))
            << after->value("ExifTool:Warning").toString().toStdString();
        return;
    }
    for (const QString& key : laterBefore->keys()) {
        if (!key.endsWith(":Photoshop:IPTCDigest"))
            continue;
        // A digest that matched the later picture's IPTC matches it still.
        const QString current = key.section(':', 0, 0) + ":File:CurrentIPTCDigest";
        if (laterBefore->value(key) == laterBefore->value(current))
            EXPECT_EQ(laterAfter->value(key), laterAfter->value(current)) << key.toStdString();
        else
            EXPECT_EQ(laterAfter->value(key), laterBefore->value(key)) << key.toStdString();
        for (QJsonObject* tags : {&*laterBefore, &*laterAfter}) {
            tags->remove(key);
            tags->remove(current);
        }
    }
    for (const QString& key : laterBefore->keys())
        if (namesThePlace(key))
            laterBefore->remove(key);
    EXPECT_EQ(QJsonDocument(*laterAfter).toJson().toStdString(),
              QJsonDocument(*laterBefore).toJson().toStdString());
    // A digest that matched the IPTC matches it still; a stale one stays.
    if (before->contains("Photoshop:IPTCDigest")) {
        const auto [kept, current] = iptcDigestsOf(source);
        const auto [copiedDigest, copiedCurrent] = iptcDigestsOf(copy);
        EXPECT_EQ(copiedDigest, kept == current ? copiedCurrent : kept);
        before->remove("Photoshop:IPTCDigest");
        after->remove("Photoshop:IPTCDigest");
    }
    // The first picture is as long as its head now; the later ones, found
    // above, moved with it.
    if (before->contains("MPImage1:MPImageLength"))
        (*before)["MPImage1:MPImageLength"] = before->value("MPImage1:MPImageLength").toDouble() +
                                              static_cast<double>(copied.size() - original.size());
    before->remove("MPImage2:MPImageStart");
    after->remove("MPImage2:MPImageStart");
    // Behind a shorter head, or as it was.
    for (const QString thumbnail : {"IFD1:ThumbnailOffset", "MPImage2:PreviewImageStart"})
        if (before->contains(thumbnail) && after->value(thumbnail) != before->value(thumbnail))
            (*before)[thumbnail] = before->value(thumbnail).toDouble() +
                                   static_cast<double>(copied.size() - original.size());
    before->remove("File:CurrentIPTCDigest");
    after->remove("File:CurrentIPTCDigest");
    // Every other tag reads as before.
    for (const QString& key : before->keys())
        if (namesThePlace(key))
            before->remove(key);
    EXPECT_EQ(QJsonDocument(*after).toJson().toStdString(),
              QJsonDocument(*before).toJson().toStdString());
}

// A head far past any camera's, phone's or editor's would be held several
// times over as its edits are checked: such a photo's copy is refused
// instead, before its head is read whole.
TEST(LocationFreeHead, IsRefusedForAHeadPastAnyCameras)
{
    const QByteArray fullComment = segment(0xFE, QByteArray(65533, 'x'));
    const QByteArray emptyComment = segment(0xFE, {});
    struct Case
    {
        const char* what;
        QByteArray head;
        bool refused;
    };
    for (const Case& c : {Case{"15 MB of comments", fullComment.repeated(240), false},
                          Case{"17 MB of comments", fullComment.repeated(272), true},
                          Case{"65537 empty comments", emptyComment.repeated(65537), true}}) {
        SCOPED_TRACE(c.what);
        const QByteArray jpeg = photo(exifSegment({}) + c.head);
        const platform::ReadAt readAt = [&jpeg](std::uint64_t offset, std::span<std::uint8_t> to) {
            const auto from = static_cast<qsizetype>(std::min<std::uint64_t>(offset, jpeg.size()));
            const auto got = std::min<std::size_t>(to.size(), jpeg.size() - from);
            std::copy_n(jpeg.constData() + from, got, to.begin());
            return got;
        };
        if (c.refused)
            EXPECT_THROW(photo::readWithoutLocation(readAt, jpeg.size()), std::runtime_error);
        else
            EXPECT_TRUE(photo::readWithoutLocation(readAt, jpeg.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Head, LocationFreeCopy,
    ::testing::ValuesIn(casesHere<PositionCase>({
        // Past the first read of the head.
        {"exif after large segments",
         [](const TestFolder&) {
             const QByteArray filler = segment(0xE2, QByteArray(65000, 'x'));
             return photo(filler + filler + filler + exifSegment({.bigEndian = true}));
         },
         Kept::AllButPosition},
        // A camera's thumbnail with EXIF of its own.
        {"a position in the thumbnail's own exif",
         [](const TestFolder&) {
             return photo(exifSegment({.gps = GpsPointer::None, .thumbnailPosition = true}));
         },
         Kept::AllButPosition},
        // A few stray bytes before the name: no browser reads that block,
        // tools that read positions do. It goes with the rest; the
        // orientation stays.
        {"exif with a position after stray bytes",
         [](const TestFolder&) {
             const QByteArray stray = exifSegment({}).mid(4);
             return photo(exifSegment({.gps = GpsPointer::None}) +
                          segment(0xE1, QByteArray("\0\x01", 2) + stray));
         },
         Kept::OrientationOnly},
        {"no exif at all", [](const TestFolder&) { return photo({}); }, Kept::Everything},
        {"not a jpeg", [](const TestFolder&) { return QByteArray("not a photo"); },
         Kept::Everything},
    })),
    CaseName());

} // namespace location_photos
