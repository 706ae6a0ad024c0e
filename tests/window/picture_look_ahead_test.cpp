// The look-ahead on its own, with a decoder that counts its decodes and can
// hold one of them: what is prepared is used, what is running is waited for
// only when it is needed, and what is no longer wanted is dropped.

#include "support/test_folder.h"
#include "window/picture_look_ahead.h"

#include <QHash>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <thread>

namespace {

const QSize box(64, 48);
constexpr auto patience = std::chrono::seconds(20); // a hang fails instead

QRgb colourOf(const QString& name)
{
    return 0xFF000000u | (qHash(name) & 0xFFFFFFu);
}

// Paints each photo in a colour of its own name and stamps it as the real
// file is stamped. The first decode of the held name waits until it is let
// go; any other decode goes through.
class CountingDecoder
{
public:
    platform::StampedPicture operator()(const QString& name, QSize size)
    {
        std::unique_lock lock(mutex_);
        ++decodes_[name];
        if (name == held_ && !holding_) {
            holding_ = true;
            changed_.notify_all();
            changed_.wait(lock, [this] { return held_.isEmpty(); });
        }
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(colourOf(name));
        return {picture, platform::fileStamp(name)};
    }

    void hold(const QString& name)
    {
        const std::lock_guard lock(mutex_);
        held_ = name;
        holding_ = false;
    }
    // Whether the decode of the held name has come and waits.
    bool waitUntilHolding()
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, patience, [this] { return holding_; });
    }
    void letGo()
    {
        const std::lock_guard lock(mutex_);
        held_.clear();
        changed_.notify_all();
    }
    int decodes(const QString& name)
    {
        const std::lock_guard lock(mutex_);
        return decodes_[name];
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<QString, int> decodes_;
    QString held_;
    bool holding_ = false;
};

class LookAhead : public ::testing::Test
{
protected:
    TestFolder photos;
    CountingDecoder decoder;
    std::optional<PictureLookAhead> look;

    void SetUp() override
    {
        photos.enter();
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "y.jpg", "z.jpg"})
            photos.write(name, "stamped");
        look.emplace([this](const QString& name, QSize size) { return decoder(name, size); });
    }
    // A held decode must not outlive the test.
    void TearDown() override
    {
        decoder.letGo();
        look.reset();
    }

    // Shows `name` on a thread of its own, so that a show that waits where
    // it must not becomes a failure and not a hang.
    std::optional<QImage> showWithin(const QString& name, const std::vector<QString>& neighbours)
    {
        auto shown = std::async(std::launch::async, [&, name, neighbours] {
            return look->show(name, neighbours, box);
        });
        if (shown.wait_for(patience) == std::future_status::ready)
            return shown.get();
        decoder.letGo(); // for the show to end after all
        return std::nullopt;
    }
};

bool isPictureOf(const QImage& picture, const QString& name)
{
    return picture.size() == box && picture.pixel(0, 0) == colourOf(name);
}

TEST_F(LookAhead, MoveToAPreparedNeighbourDecodesNothing)
{
    EXPECT_TRUE(isPictureOf(look->show("a.jpg", {"b.jpg"}, box), "a.jpg"));
    look->waitUntilIdle();
    ASSERT_EQ(decoder.decodes("b.jpg"), 1) << "prepared on the worker";

    EXPECT_TRUE(isPictureOf(look->show("b.jpg", {"c.jpg", "a.jpg"}, box), "b.jpg"));
    look->waitUntilIdle();
    EXPECT_EQ(decoder.decodes("b.jpg"), 1);
    EXPECT_EQ(decoder.decodes("a.jpg"), 1) << "the photo left is kept as a neighbour";
    EXPECT_EQ(decoder.decodes("c.jpg"), 1);

    EXPECT_TRUE(isPictureOf(look->show("a.jpg", {"b.jpg"}, box), "a.jpg"));
    EXPECT_EQ(decoder.decodes("a.jpg"), 1);
}

TEST_F(LookAhead, KeepsOnlyTheShownPhotoAndItsNeighbours)
{
    look->show("a.jpg", {"b.jpg"}, box);
    look->waitUntilIdle();
    look->show("b.jpg", {"c.jpg", "a.jpg"}, box);
    look->waitUntilIdle();
    look->show("c.jpg", {"d.jpg", "b.jpg"}, box);
    look->waitUntilIdle();

    look->show("a.jpg", {"b.jpg"}, box);
    EXPECT_EQ(decoder.decodes("a.jpg"), 2) << "dropped once it was no neighbour";
    look->show("c.jpg", {"d.jpg", "b.jpg"}, box);
    EXPECT_EQ(decoder.decodes("c.jpg"), 2) << "dropped once it was no neighbour";
}

TEST_F(LookAhead, PictureOfAnotherBoxSizeIsDecodedAgain)
{
    look->show("a.jpg", {"b.jpg"}, box);
    look->waitUntilIdle();
    const QImage larger = look->show("b.jpg", {"a.jpg"}, box * 2);
    EXPECT_EQ(larger.size(), box * 2);
    EXPECT_EQ(decoder.decodes("b.jpg"), 2);
}

TEST_F(LookAhead, ChangedFileIsDecodedAgain)
{
    look->show("a.jpg", {"b.jpg"}, box);
    look->waitUntilIdle();
    photos.write("b.jpg", "stamped anew");
    look->show("b.jpg", {"a.jpg"}, box);
    EXPECT_EQ(decoder.decodes("b.jpg"), 2);
}

TEST_F(LookAhead, MoveWaitsForTheRunningDecodeOfItsPhotoInsteadOfASecondOne)
{
    decoder.hold("b.jpg");
    look->show("a.jpg", {"b.jpg"}, box);
    ASSERT_TRUE(decoder.waitUntilHolding());

    // Let go a while after the show has begun: long enough for a second
    // decode of b to have been counted.
    auto letGo = std::async(std::launch::async, [this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        decoder.letGo();
    });
    const QImage shown = look->show("b.jpg", {"c.jpg", "a.jpg"}, box);
    EXPECT_TRUE(isPictureOf(shown, "b.jpg"));
    EXPECT_EQ(decoder.decodes("b.jpg"), 1);
}

TEST_F(LookAhead, MoveDoesNotWaitForADecodeItDoesNotNeed)
{
    decoder.hold("b.jpg");
    look->show("a.jpg", {"b.jpg", "c.jpg"}, box);
    ASSERT_TRUE(decoder.waitUntilHolding());

    // A jump to the far end while b is decoded: b is held until after the
    // show, so a show that waited for it would never end.
    const std::optional<QImage> far = showWithin("z.jpg", {"y.jpg"});
    ASSERT_TRUE(far) << "the show waited for a decode it did not need";
    EXPECT_TRUE(isPictureOf(*far, "z.jpg"));

    decoder.letGo();
    look->waitUntilIdle();
    EXPECT_EQ(decoder.decodes("y.jpg"), 1);
    EXPECT_EQ(decoder.decodes("c.jpg"), 0) << "c waited to be decoded, and was dropped";
    look->show("b.jpg", {"a.jpg", "c.jpg"}, box);
    EXPECT_EQ(decoder.decodes("b.jpg"), 2) << "b came when nobody wanted it: dropped";
}

TEST_F(LookAhead, ForgetDropsPreparedPicturesAndTheDecodeThatRuns)
{
    look->show("a.jpg", {"b.jpg", "c.jpg"}, box);
    look->waitUntilIdle();
    decoder.hold("d.jpg");
    look->show("c.jpg", {"d.jpg", "b.jpg"}, box);
    ASSERT_TRUE(decoder.waitUntilHolding());

    look->forget();
    // The running decode of d belongs to what was forgotten: not waited for.
    const std::optional<QImage> shown = showWithin("d.jpg", {"c.jpg"});
    ASSERT_TRUE(shown) << "the show waited for a forgotten decode";
    EXPECT_TRUE(isPictureOf(*shown, "d.jpg"));
    EXPECT_EQ(decoder.decodes("d.jpg"), 2);

    decoder.letGo();
    look->waitUntilIdle();
    EXPECT_EQ(decoder.decodes("c.jpg"), 2) << "prepared before, forgotten, decoded again";
    look->show("b.jpg", {"a.jpg", "c.jpg"}, box);
    EXPECT_EQ(decoder.decodes("b.jpg"), 2);
}

TEST_F(LookAhead, OffDecodesEveryShowAndPreparesNothing)
{
    look->setEnabled(false);
    look->show("a.jpg", {"b.jpg"}, box);
    look->waitUntilIdle();
    look->show("a.jpg", {"b.jpg"}, box);
    EXPECT_EQ(decoder.decodes("a.jpg"), 2);
    EXPECT_EQ(decoder.decodes("b.jpg"), 0);
}

TEST_F(LookAhead, EndsWhileADecodeRuns)
{
    decoder.hold("b.jpg");
    look->show("a.jpg", {"b.jpg", "c.jpg"}, box);
    ASSERT_TRUE(decoder.waitUntilHolding());
    // The end waits for the running decode.
    auto ended = std::async(std::launch::async, [this] { look.reset(); });
    decoder.letGo();
    EXPECT_EQ(ended.wait_for(patience), std::future_status::ready);
}

} // namespace
