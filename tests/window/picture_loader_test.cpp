// The picture loader on its own, with a decoder that counts its decodes and
// can hold one of them: what is prepared is used at once, what the shown
// photo needs is delivered, what is no longer wanted is stopped or dropped.

#include "support/holding_decoder.h"
#include "support/test_folder.h"
#include "window/picture_loader.h"

#include <QHash>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <thread>

namespace {

using Kind = PictureLoader::Delivery::Kind;

// The tests drive a PictureLoader through show and compare what it gives at once, what it delivers
// later and how many decodes it cost. Each photo is painted in one colour derived from its name,
// so a single pixel tells whose picture came. The loader calls the holding decoder, which counts
// and can stop a decode midway, and that one calls the painter. Results come back through a locked
// list that the test waits on. A test that holds a decode names it before the show that starts it,
// and waits until idle before it counts the neighbours' decodes.
const QSize box(64, 48);
constexpr auto patience = std::chrono::seconds(20); // a hang fails instead

// Keeps the low 24 bits of the hash as the colour and forces the alpha to FF, because pixel() of
// an RGB32 picture reports full alpha. A hash of 0x12345678 gives 0xFF345678.
QRgb colourOf(const QString& name)
{
    return 0xFF000000u | (qHash(name) & 0xFFFFFFu);
}

QRgb thumbnailColourOf(const QString& name)
{
    // Flips the 24 colour bits and leaves the alpha, so a thumbnail cannot be taken for the
    // picture: 0xFF345678 becomes 0xFFCBA987.
    return colourOf(name) ^ 0x00FFFFFFu;
}

QImage filled(QSize size, QRgb colour)
{
    QImage picture(size, QImage::Format_RGB32);
    // A new QImage has uninitialised pixels, so the fill must come before any pixel is compared.
    picture.fill(colour);
    return picture;
}

// Paints each photo in a colour of its own name and stamps it as the real
// file is stamped. Photos named "bad…" cannot be shown; photos given a
// thumbnail deliver it first.
class PaintingDecoder
{
public:
    photo::StampedPicture operator()(const QString& name, QSize size,
                                     const photo::PictureLoadOptions& options) const
    {
        // The callback may be empty, as for a caller that wants no thumbnail, and is tested before
        // the call.
        if (thumbnails_.count(name) != 0 && options.thumbnailReady)
            options.thumbnailReady(filled(size, thumbnailColourOf(name)));
        // A failed decode is a null picture that still carries the file's stamp.
        if (name.startsWith(QLatin1String("bad")))
            return {{}, platform::fileStamp(name)};
        // The profile is joined to the name before hashing, so the same photo gets another colour
        // for another screen; without a profile the colour is that of the plain name.
        return {filled(size, colourOf(name + options.screenProfile)), platform::fileStamp(name)};
    }
    // The set has no lock while the loader's decodes read it, so a name may be added only before a
    // decode can run.
    void giveThumbnail(const QString& name) { thumbnails_.insert(name); }

private:
    std::set<QString> thumbnails_; // set before the first show
};

// What the loader delivered, as the window's thread would receive it.
class Deliveries
{
public:
    // Locked, as deliveries come while the test's thread waits or reads; the notice wakes waitFor
    // to search the list again.
    void add(PictureLoader::Delivery delivery)
    {
        const std::lock_guard lock(mutex_);
        received_.push_back(std::move(delivery));
        changed_.notify_all();
    }
    // The delivery of `kind` for `show`, once it came.
    std::optional<PictureLoader::Delivery> waitFor(std::uint64_t show, Kind kind)
    {
        std::unique_lock lock(mutex_);
        std::optional<PictureLoader::Delivery> found;
        // The search runs before the first sleep too, so a delivery that came earlier is found. If
        // several match, the last one counts; after the 20 seconds the result is empty.
        changed_.wait_for(lock, patience, [&] {
            for (const auto& d : received_)
                if (d.show == show && d.kind == kind)
                    found = d;
            return found.has_value();
        });
        return found;
    }
    // Returns a copy made under the lock, so a test can loop over it while further deliveries
    // arrive.
    std::vector<PictureLoader::Delivery> all()
    {
        const std::lock_guard lock(mutex_);
        return received_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<PictureLoader::Delivery> received_;
};

// The loader is declared last and so destroyed first: its callbacks use the deliveries, the
// decoder and the painter, which must still exist while it ends.
class Loader : public ::testing::Test
{
protected:
    TestFolder photos;
    PaintingDecoder painter;
    HoldingDecoder decoder{
        [this](const QString& name, QSize size, const photo::PictureLoadOptions& options) {
            return painter(name, size, options);
        }};
    Deliveries deliveries;
    std::optional<PictureLoader> loader;

    void SetUp() override
    {
        photos.enter();
        // The files hold plain text, not images: the painter never reads them and takes only their
        // stamps.
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "y.jpg", "z.jpg", "bad.jpg"})
            photos.write(name, "stamped");
    }
    // Kept out of SetUp so that a test can name a held photo or give a thumbnail before the loader
    // exists.
    void start()
    {
        loader.emplace(
            [this](PictureLoader::Delivery d) { deliveries.add(std::move(d)); },
            [this](const QString& name, QSize size, const photo::PictureLoadOptions& options) {
                return decoder(name, size, options);
            });
    }
    // A held decode must not outlive the test.
    void TearDown() override
    {
        decoder.letGo();
        // Does nothing when the test has already ended the loader itself.
        loader.reset();
    }

    // The picture a show gives at once or delivers later.
    QImage pictureOf(const PictureLoader::Shown& shown)
    {
        // A picture given at once is taken as it is, without waiting for a delivery. If none comes
        // in time the result is a null image, which fails isPictureOf.
        if (!shown.picture.isNull())
            return shown.picture;
        const auto delivered = deliveries.waitFor(shown.show, Kind::Picture);
        return delivered ? delivered->picture : QImage();
    }
};

bool isPictureOf(const QImage& picture, const QString& name)
{
    // One pixel is enough, as each painted picture has a single colour. The size is compared
    // first, so pixel() is never asked of a null image.
    return picture.size() == box && picture.pixel(0, 0) == colourOf(name);
}

TEST_F(Loader, ShowDeliversItsPictureAndMoveToAPreparedNeighbourDecodesNothing)
{
    start();
    const PictureLoader::Shown first = loader->show("a.jpg", {"b.jpg"}, box);
    EXPECT_TRUE(first.picture.isNull()) << "never decoded on the calling thread";
    EXPECT_TRUE(isPictureOf(pictureOf(first), "a.jpg"));
    // The shown picture can arrive before the neighbour is decoded; without this wait the count of
    // b could still be 0.
    loader->waitUntilIdle();
    ASSERT_EQ(decoder.decodes("b.jpg"), 1) << "prepared on a worker";

    const PictureLoader::Shown second = loader->show("b.jpg", {"c.jpg", "a.jpg"}, box);
    EXPECT_TRUE(isPictureOf(second.picture, "b.jpg")) << "given at once";
    loader->waitUntilIdle();
    EXPECT_EQ(decoder.decodes("b.jpg"), 1);
    EXPECT_EQ(decoder.decodes("a.jpg"), 1) << "the photo left is kept as a neighbour";
    EXPECT_EQ(decoder.decodes("c.jpg"), 1);

    EXPECT_TRUE(isPictureOf(loader->show("a.jpg", {"b.jpg"}, box).picture, "a.jpg"));
    EXPECT_EQ(decoder.decodes("a.jpg"), 1);
}

TEST_F(Loader, KeepsOnlyTheShownPhotoAndItsNeighbours)
{
    start();
    // The photo a is shown, then kept as a neighbour of b, then dropped at c, whose neighbours are
    // d and b. Showing it again brings its count from 1 to 2.
    for (const auto& [name, neighbours] : std::vector<std::pair<QString, std::vector<QString>>>{
             {"a.jpg", {"b.jpg"}}, {"b.jpg", {"c.jpg", "a.jpg"}}, {"c.jpg", {"d.jpg", "b.jpg"}}}) {
        pictureOf(loader->show(name, neighbours, box));
        loader->waitUntilIdle();
    }
    EXPECT_TRUE(loader->show("a.jpg", {"b.jpg"}, box).picture.isNull())
        << "dropped once it was no neighbour";
    loader->waitUntilIdle();
    EXPECT_EQ(decoder.decodes("a.jpg"), 2);
}

TEST_F(Loader, PictureOfAnotherBoxSizeOrAChangedFileIsDecodedAgain)
{
    start();
    pictureOf(loader->show("a.jpg", {"b.jpg", "c.jpg"}, box));
    loader->waitUntilIdle();

    // The photo b was prepared at 64x48 and is now asked for at 128x96, so the prepared picture
    // does not serve.
    const PictureLoader::Shown larger = loader->show("b.jpg", {"a.jpg"}, box * 2);
    EXPECT_TRUE(larger.picture.isNull());
    EXPECT_EQ(pictureOf(larger).size(), box * 2);
    EXPECT_EQ(decoder.decodes("b.jpg"), 2);

    pictureOf(loader->show("b.jpg", {"c.jpg", "a.jpg"}, box));
    loader->waitUntilIdle();
    // Counted here rather than fixed, since c has been a neighbour in more than one show by now.
    const int decodedBefore = decoder.decodes("c.jpg");
    // Writing the file anew changes its stamp, which no longer agrees with that of the prepared
    // picture.
    photos.write("c.jpg", "stamped anew");
    EXPECT_TRUE(loader->show("c.jpg", {"b.jpg"}, box).picture.isNull());
    loader->waitUntilIdle();
    EXPECT_EQ(decoder.decodes("c.jpg"), decodedBefore + 1);
}

TEST_F(Loader, PicturesComeInTheScreensColoursAndAnotherScreenDecodesThemAgain)
{
    start();
    EXPECT_FALSE(loader->setScreenProfile({})) << "none is sRGB, as from the start";
    pictureOf(loader->show("a.jpg", {"b.jpg"}, box));
    loader->waitUntilIdle();

    // True means that the profile differs from the one before; setting the same one again below
    // gives false and keeps the pictures.
    EXPECT_TRUE(loader->setScreenProfile("wide gamut"));
    const PictureLoader::Shown again = loader->show("a.jpg", {"b.jpg"}, box);
    EXPECT_TRUE(again.picture.isNull()) << "converted for the other screen";
    EXPECT_EQ(pictureOf(again).pixel(0, 0), colourOf("a.jpgwide gamut"));
    loader->waitUntilIdle();
    EXPECT_EQ(decoder.decodes("a.jpg"), 2);
    EXPECT_EQ(decoder.decodes("b.jpg"), 2);

    EXPECT_FALSE(loader->setScreenProfile("wide gamut"));
    EXPECT_EQ(loader->show("b.jpg", {"a.jpg"}, box).picture.pixel(0, 0),
              colourOf("b.jpgwide gamut"))
        << "the same screen keeps what was prepared";
}

TEST_F(Loader, ShowOfAPhotoBeingPreparedTakesThatDecodeInsteadOfASecondOne)
{
    decoder.hold("b.jpg");
    start();
    pictureOf(loader->show("a.jpg", {"b.jpg"}, box));
    ASSERT_TRUE(decoder.waitUntilHolding());

    // The decode of b began as preparation and is still held, so nothing can be given at once; its
    // result must go to this later show.
    const PictureLoader::Shown shown = loader->show("b.jpg", {"c.jpg", "a.jpg"}, box);
    EXPECT_TRUE(shown.picture.isNull());
    decoder.letGo();
    EXPECT_TRUE(isPictureOf(pictureOf(shown), "b.jpg"));
    EXPECT_EQ(decoder.decodes("b.jpg"), 1);
}

TEST_F(Loader, MoveAwayStopsTheDecodeOfThePhotoLeftUnlessItIsANeighbour)
{
    decoder.hold("b.jpg");
    start();
    const PictureLoader::Shown left = loader->show("b.jpg", {}, box);
    ASSERT_TRUE(decoder.waitUntilHolding());

    // Onto a photo beside it: the decode goes on, as preparation.
    const PictureLoader::Shown beside = loader->show("c.jpg", {"d.jpg", "b.jpg"}, box);
    EXPECT_TRUE(isPictureOf(pictureOf(beside), "c.jpg")) << "decoded beside the held one";
    EXPECT_EQ(decoder.stops("b.jpg"), 0);

    // Far away: stopped, and nothing of it is delivered.
    const PictureLoader::Shown far = loader->show("z.jpg", {"y.jpg"}, box);
    EXPECT_TRUE(isPictureOf(pictureOf(far), "z.jpg"));
    // Nothing lets b go in this test, so the loader becomes idle only because the stop ends the
    // held decode.
    loader->waitUntilIdle();
    EXPECT_EQ(decoder.stops("b.jpg"), 1);
    for (const auto& delivery : deliveries.all())
        EXPECT_NE(delivery.show, left.show) << "a show the user left received something";
}

// While the user moves on, the photo ahead decodes on a core the shown one
// leaves free; a folder just opened leaves the cores to its first photo.
TEST_F(Loader, NeighboursDecodeBesideTheShownPhotoOnlyWhenTheShowAsks)
{
    // The function may also return 0 when the number of cores is unknown, and that skips the test
    // too.
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "on one core the neighbours always wait";
    struct Case
    {
        PictureLoader::Neighbours when;
        QString shown, ahead, behind;
        bool aheadBegins; // while the shown photo's decode is held
    };
    start();
    // The two cases share one loader but no photo names, so nothing prepared in the first alters
    // the counts of the second.
    for (const Case& c : {
             Case{PictureLoader::Neighbours::BesideShown, "b.jpg", "c.jpg", "a.jpg", true},
             Case{PictureLoader::Neighbours::AfterShown, "y.jpg", "z.jpg", "d.jpg", false},
         }) {
        SCOPED_TRACE(c.shown.toStdString());
        decoder.hold(c.shown);
        const PictureLoader::Shown shown = loader->show(c.shown, {c.ahead, c.behind}, box, c.when);
        ASSERT_TRUE(decoder.waitUntilHolding());
        // A wrong start would come at once: the workers wait for work.
        const auto patienceHere = c.aheadBegins ? patience : std::chrono::milliseconds(300);
        // Where a start is expected the wait ends as soon as it comes; where none is, the full 300
        // ms pass and the result must be false.
        EXPECT_EQ(decoder.waitUntilBegun(c.ahead, patienceHere), c.aheadBegins);
        decoder.letGo();
        EXPECT_TRUE(isPictureOf(pictureOf(shown), c.shown));
        loader->waitUntilIdle();
        EXPECT_EQ(decoder.decodes(c.ahead), 1);
        EXPECT_EQ(decoder.decodes(c.behind), 1);
    }
}

TEST_F(Loader, FailureIsDeliveredOnlyToTheShowThatWaitsForIt)
{
    start();
    const PictureLoader::Shown bad = loader->show("bad.jpg", {}, box);
    EXPECT_TRUE(deliveries.waitFor(bad.show, Kind::Failure));

    decoder.hold("bad.jpg");
    // A failure is not kept as a result: the same photo is decoded again, or the hold would never
    // be reached.
    const PictureLoader::Shown again = loader->show("bad.jpg", {}, box);
    ASSERT_TRUE(decoder.waitUntilHolding());
    // As a neighbour of a, the bad photo goes on decoding, and then fails with no show waiting for
    // it.
    const PictureLoader::Shown next = loader->show("a.jpg", {"bad.jpg"}, box);
    decoder.letGo();
    EXPECT_TRUE(isPictureOf(pictureOf(next), "a.jpg"));
    loader->waitUntilIdle();
    for (const auto& delivery : deliveries.all())
        EXPECT_NE(delivery.show, again.show) << "the photo left gave a box";
}

TEST_F(Loader, ThumbnailComesFirstAlsoToAShowThatJoinsTheDecodeLater)
{
    painter.giveThumbnail("b.jpg");
    // The thumbnail has to be out before the decode waits, as the test expects it while the
    // picture is still held.
    decoder.hold("b.jpg", true);
    start();
    const PictureLoader::Shown shown = loader->show("b.jpg", {}, box);
    ASSERT_TRUE(decoder.waitUntilHolding());
    const auto thumbnail = deliveries.waitFor(shown.show, Kind::Thumbnail);
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->picture.pixel(0, 0), thumbnailColourOf("b.jpg"));

    // Away to a neighbour and back while the decode is held.
    loader->show("a.jpg", {"b.jpg"}, box);
    const PictureLoader::Shown back = loader->show("b.jpg", {"a.jpg"}, box);
    // The decoder gives its thumbnail once per decode, and this show has a new number, so the
    // loader must have kept the thumbnail to deliver it again.
    EXPECT_TRUE(deliveries.waitFor(back.show, Kind::Thumbnail));
    decoder.letGo();
    EXPECT_TRUE(isPictureOf(pictureOf(back), "b.jpg"));
    EXPECT_EQ(decoder.decodes("b.jpg"), 1);
}

TEST_F(Loader, ForgetDropsPreparedPicturesAndStopsTheDecodeThatRuns)
{
    start();
    pictureOf(loader->show("a.jpg", {"b.jpg", "c.jpg"}, box));
    loader->waitUntilIdle();
    decoder.hold("d.jpg");
    // Keeps c as a neighbour, so that only forget can be the reason why c is decoded again at the
    // end.
    const PictureLoader::Shown held = loader->show("d.jpg", {"c.jpg"}, box);
    ASSERT_TRUE(decoder.waitUntilHolding());

    loader->forget();
    loader->waitUntilIdle(); // stopped, not waited for
    EXPECT_EQ(decoder.stops("d.jpg"), 1);
    for (const auto& delivery : deliveries.all())
        EXPECT_NE(delivery.show, held.show) << "a forgotten decode delivered";
    EXPECT_TRUE(loader->show("c.jpg", {"b.jpg"}, box).picture.isNull())
        << "prepared before, forgotten, decoded again";
}

TEST_F(Loader, OffDecodesEveryShowAndPreparesNothing)
{
    start();
    loader->setEnabled(false);
    pictureOf(loader->show("a.jpg", {"b.jpg"}, box));
    loader->waitUntilIdle();
    // Even the photo shown just before is not kept, so the same show costs a second decode.
    EXPECT_TRUE(loader->show("a.jpg", {"b.jpg"}, box).picture.isNull());
    loader->waitUntilIdle();
    EXPECT_EQ(decoder.decodes("a.jpg"), 2);
    EXPECT_EQ(decoder.decodes("b.jpg"), 0);
}

TEST_F(Loader, EndStopsTheDecodeThatRunsInsteadOfWaitingForIt)
{
    decoder.hold("b.jpg");
    start();
    loader->show("b.jpg", {"a.jpg", "c.jpg"}, box);
    ASSERT_TRUE(decoder.waitUntilHolding());
    // No letGo comes before this, so the reset can finish only if the loader stops the held
    // decode.
    auto ended = std::async(std::launch::async, [this] { loader.reset(); });
    ASSERT_EQ(ended.wait_for(patience), std::future_status::ready);
    EXPECT_EQ(decoder.stops("b.jpg"), 1);
}

} // namespace
