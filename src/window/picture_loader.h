#pragma once

#include "photo/picture.h"
#include "platform/file_stamp.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

// The pictures of the shown photo and of its neighbours, decoded on worker
// threads of their own so that the window never waits for a decoder. A show
// gives its picture at once when it is prepared, else it arrives later
// through the delivery, after the photo's EXIF thumbnail where it has one.
// While the user looks at a photo, the workers prepare its neighbours, so
// that a move to one of them finds its picture ready. A prepared picture is
// used only while its file is still the one that was read: the same name and
// the same stamp. A decode that is no longer wanted (the user moved on, and
// it is no neighbour) is stopped. The workers only turn files into pictures;
// they never see the album or a widget. Keeps only the pictures of the shown
// photo and of its neighbours. The workers also convert the pictures into
// the screen's colours, with conversions they share.
class PictureLoader
{
public:
    // Turns a photo file into its picture for a box of device pixels, as
    // photo::loadStampedPicture does; called on the workers.
    using Decoder = std::function<photo::StampedPicture(const QString& name, QSize box,
                                                        const photo::PictureLoadOptions& options)>;

    // What a show receives after it began.
    struct Delivery
    {
        enum class Kind
        {
            Thumbnail, // the photo's own, until its picture comes
            Picture,
            Failure, // the file cannot be shown
        };
        std::uint64_t show; // the show it belongs to
        Kind kind;
        QImage picture; // null for a failure
    };
    // Called on a worker, for the show it names; posts the delivery to the
    // thread that shows.
    using Deliver = std::function<void(Delivery)>;

    explicit PictureLoader(Deliver deliver, Decoder decode = photo::loadStampedPicture);
    PictureLoader(const PictureLoader&) = delete;
    PictureLoader& operator=(const PictureLoader&) = delete;
    // Stops every decode (within a few milliseconds of decoder work) and
    // waits for the workers; nothing is delivered from then on.
    ~PictureLoader();

    // When the neighbours may decode: after the shown photo's picture, which
    // then has the cores to itself beside the window's thread (a folder just
    // opened), or beside it on the cores the shown photo leaves free (the
    // user moves on, and the next moves want their pictures as soon).
    enum class Neighbours
    {
        AfterShown,
        BesideShown,
    };

    struct Shown
    {
        std::uint64_t show;
        QImage picture; // null when it is still to come through the delivery
    };
    // Begins to show the photo file `name` in a box of `box` device pixels.
    // Its picture comes at once when it is prepared and its file unchanged;
    // else the delivery brings it, or its failure, for the returned show,
    // unless another show begins first. Then prepares `neighbours` in their
    // order, and stops every decode that neither shows nor prepares.
    Shown show(const QString& name, const std::vector<QString>& neighbours, QSize box,
               Neighbours when = Neighbours::AfterShown);

    // Drops every picture and stops every decode. For when the names no
    // longer mean the files they meant: another folder, renamed files.
    void forget();

    // Returns once no decode runs or waits; what they delivered may still
    // wait in the event queue of the thread that shows.
    void waitUntilIdle();

    // Off, nothing is prepared or kept: every show decodes its photo. On from
    // the start; the benchmarks measure the window without it.
    void setEnabled(bool enabled);

    // The colour profile of the screen that shows the pictures (ICC bytes;
    // none: sRGB). Another one drops every picture and stops every decode,
    // as forget() does; true then, and the window shows its photo again.
    bool setScreenProfile(const QByteArray& profile);

private:
    struct Prepared
    {
        QString name;
        QSize box;
        platform::FileStamp stamp;
        QImage picture;
    };
    struct Job
    {
        QString name;
        QSize box;
        std::uint64_t generation;
        std::optional<std::uint64_t> show; // the show that waits for it, if any
        std::stop_source stop;
        bool running = false;
        QImage thumbnail; // once read, for a show that comes later
    };
    using Jobs = std::list<Job>;

    void work();
    void finish(Jobs::iterator job, photo::StampedPicture loaded, bool unchanged);
    // These need the mutex held.
    bool isWanted(const Job& job) const;
    bool isWanted(const QString& name, QSize box) const;
    void stopUnwanted();
    void prepareNeighbours();
    Jobs::iterator findJob(const QString& name, QSize box);
    std::optional<Prepared> takePrepared(const QString& name, QSize box);
    void deliver(std::uint64_t show, Delivery::Kind kind, QImage picture);

    const Deliver deliver_;
    const Decoder decode_;
    photo::DecodeMemory memory_;
    photo::ColourTransforms colours_;
    std::mutex mutex_;
    // No waits on a stop token (platform/stop_wait.h says why): `closing_`
    // ends the workers instead.
    std::condition_variable changed_;
    bool enabled_ = true;
    bool closing_ = false;
    Neighbours neighboursWhen_ = Neighbours::AfterShown;
    QByteArray screenProfile_;
    std::uint64_t shows_ = 0;
    QString shown_;
    std::vector<QString> neighbours_;
    QSize box_;
    std::uint64_t generation_ = 0; // counts what forget() dropped
    std::vector<Prepared> prepared_;
    Jobs jobs_; // waiting and running, those to start first first
    // Last, so that they stop and are joined first, while all above lives.
    std::vector<std::jthread> workers_;
};
