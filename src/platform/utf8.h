#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// The length of the well-formed UTF-8 sequence at the start of `bytes`, or 0
// when it starts with none: a stray continuation byte, a sequence cut short,
// an overlong form, an encoded surrogate or a value beyond U+10FFFF.
std::size_t utf8SequenceLength(std::string_view bytes);

bool isValidUtf8(std::string_view bytes);

} // namespace platform
