#pragma once

#include "platform/date_text.h"

#include <QString>
#include <cstdint>

namespace album {

// One photo of the work folder with what the user gave it.
struct Photo
{
    QString fileName;               // bare name, as the listing spells it
    platform::OleDate modified = 0; // last-modified, local time, whole seconds
    QString comment;
    bool included = true; // goes onto the page
    // With the name and time, tells the file from another of its name (a
    // card formatted in the camera numbers its photos from the start again).
    std::int64_t size = 0;
    bool operator==(const Photo&) const = default;
};

} // namespace album
