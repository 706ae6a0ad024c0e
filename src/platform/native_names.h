#pragma once

#include <QString>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// File names on this platform are byte strings and need not be valid UTF-8.
// Bytes that do not decode are carried through QString as lone surrogates
// U+DC80..U+DCFF (the "surrogate escape"), so every name read from disk can
// be handed back to the system byte for byte.
QString nameFromNative(std::string_view bytes);
std::string nameToNative(const QString& name);

// The escaped raw byte held by `ch`, or -1 when `ch` is an ordinary character.
int escapedByte(char16_t ch);

std::filesystem::path toPath(const QString& name);
QString fromPath(const std::filesystem::path& path);

} // namespace platform
