#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace platform {

// What the export folders of both systems keep of their copies until the
// copies have their photos' names. `Name` is how a system names a file in
// the folder.

// A whole copy under its temporary name, waiting for the disk before it
// takes the photo's name.
template <class Name> struct UnnamedCopy
{
    Name partial;
    Name name;
};

// The temporary name of the next copy: `nameFor(1)`, or `nameFor(2)` and on
// where a copy that waits has that one already. A photo's name cut short
// to fit beside the temporary's ending may begin as another's does.
template <class Name, class NameFor>
Name freePartialName(const std::vector<UnnamedCopy<Name>>& waiting, NameFor nameFor)
{
    for (int clash = 1;; ++clash) {
        Name partial = nameFor(clash);
        if (std::none_of(waiting.begin(), waiting.end(), [&partial](const UnnamedCopy<Name>& copy) {
                return copy.partial == partial;
            }))
            return partial;
    }
}

// Removes a temporary being written, through `remove`, unless it was kept:
// a copy that stops half way (disk full) leaves nothing behind. The
// temporary was made new, so removing it touches nothing else.
template <class Remove> class PartialCopy
{
public:
    explicit PartialCopy(Remove remove) : remove_(std::move(remove)) {}
    ~PartialCopy()
    {
        if (!kept_)
            remove_();
    }
    PartialCopy(const PartialCopy&) = delete;
    PartialCopy& operator=(const PartialCopy&) = delete;

    // Whoever names the copies answers for the temporary now.
    void keep() { kept_ = true; }

private:
    Remove remove_;
    bool kept_ = false;
};

// Removes, through `remove`, the temporaries of `copies` that were not
// named by the time it goes: a temporary stands only for a copy that a
// stopped program left unfinished.
template <class Name, class Remove> class Temporaries
{
public:
    Temporaries(const std::vector<UnnamedCopy<Name>>& copies, Remove remove)
        : copies_(copies), remove_(std::move(remove))
    {}
    ~Temporaries()
    {
        for (std::size_t i = named_; i < copies_.size(); ++i)
            remove_(copies_[i].partial);
    }
    Temporaries(const Temporaries&) = delete;
    Temporaries& operator=(const Temporaries&) = delete;

    // The next copy, in their order, has its name.
    void named() { ++named_; }

private:
    const std::vector<UnnamedCopy<Name>>& copies_;
    Remove remove_;
    std::size_t named_ = 0;
};

} // namespace platform
