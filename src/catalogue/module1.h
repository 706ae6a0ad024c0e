#pragma once

#include "platform/date_text.h"

#include <QString>
#include <array>
#include <cstdint>

// The photos of the work folder, oldest first, with what the user typed and
// chose for each. Four parallel arrays of fixed size and two counters; every
// part of the program reads and writes them directly.
inline constexpr std::int32_t PHOTO_SLOTS = 201;

struct PhotoTable
{
    template <typename T> using Slots = std::array<T, PHOTO_SLOTS>;

    Slots<QString> file_name;             // bare name, as the listing spells it
    Slots<platform::OleDate> file_date{}; // last-modified, local time, whole seconds
    Slots<QString> comment;               // the user's comment
    Slots<std::int32_t> out_flag{};       // 0: on the page, 1: left out
    std::int32_t photo_count = 0;         // filled slots, 0 to PHOTO_SLOTS
    std::int32_t photo_index = 0;         // the slot the window shows
};

// The one table of the program; it lives for the whole run.
inline PhotoTable Module1;
