#pragma once

#include "photo/picture.h"
#include "platform/files.h"

#include <QString>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>

// A decoder for the picture loader that counts its decodes and can hold
// one: the decode of the held name waits, once it has begun, until it is let
// go or stopped, as a long decode of a large photo would. It then decodes as
// `decode` does.
class HoldingDecoder
{
public:
    using Decode = std::function<photo::StampedPicture(const QString& name, QSize box,
                                                       const photo::PictureLoadOptions& options)>;

    explicit HoldingDecoder(Decode decode = photo::loadStampedPicture) : decode_(std::move(decode))
    {}

    photo::StampedPicture operator()(const QString& path, QSize box,
                                     const photo::PictureLoadOptions& options)
    {
        // Held and counted by the file's name: the window hands over paths.
        const QString name = path.mid(path.lastIndexOf(platform::separator) + 1);
        bool afterThumbnail = false;
        {
            const std::lock_guard lock(mutex_);
            ++decodes_[name];
            afterThumbnail = name == held_ && afterThumbnail_;
            changed_.notify_all();
        }
        if (!afterThumbnail) {
            if (!waitWhileHeld(name, options.stop))
                return {{}, std::nullopt, true};
            return decode_(path, box, options);
        }
        // Held once the thumbnail is out, as a large photo's decode goes on
        // long after its header was read.
        photo::PictureLoadOptions holding = options;
        holding.thumbnailReady = [&](const QImage& thumbnail) {
            if (options.thumbnailReady)
                options.thumbnailReady(thumbnail);
            waitWhileHeld(name, options.stop);
        };
        return decode_(path, box, holding);
    }

    // The next decode of `name` will wait: from its start, or once it has
    // given its thumbnail.
    void hold(const QString& name, bool afterThumbnail = false)
    {
        const std::lock_guard lock(mutex_);
        held_ = name;
        afterThumbnail_ = afterThumbnail;
        holding_ = false;
    }
    // Whether the decode of the held name has begun and waits.
    bool waitUntilHolding(std::chrono::seconds patience = std::chrono::seconds(20))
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
    // Whether a decode of `name` has begun within `patience`.
    bool waitUntilBegun(const QString& name, std::chrono::milliseconds patience)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, patience, [&] { return decodes_[name] > 0; });
    }
    int decodes(const QString& name)
    {
        const std::lock_guard lock(mutex_);
        return decodes_[name];
    }
    // How many held decodes ended by a stop.
    int stops(const QString& name)
    {
        const std::lock_guard lock(mutex_);
        return stops_[name];
    }

private:
    // False when stopped while held.
    bool waitWhileHeld(const QString& name, const std::stop_token& stop)
    {
        std::unique_lock lock(mutex_);
        if (name != held_)
            return true;
        holding_ = true;
        changed_.notify_all();
        const bool letGo = changed_.wait(lock, stop, [this, &name] { return held_ != name; });
        holding_ = false;
        changed_.notify_all();
        if (!letGo)
            ++stops_[name];
        return letGo;
    }

    const Decode decode_;
    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::map<QString, int> decodes_;
    std::map<QString, int> stops_;
    QString held_;
    bool afterThumbnail_ = false;
    bool holding_ = false;
};
