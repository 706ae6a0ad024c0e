#pragma once

#include "platform/date_text.h"

#include <QString>

namespace album {

// One photo of the work folder with what the user gave it.
struct Photo
{
    QString fileName;               // bare name, as the listing spells it
    platform::OleDate modified = 0; // last-modified, local time, whole seconds
    QString comment;
    bool included = true; // goes onto the page
    bool operator==(const Photo&) const = default;
};

} // namespace album
