#pragma once

#include <QString>
#include <QStringList>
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

// The name in lower case, never with a character changed into another. A name
// that is not UTF-8 is taken as CP932 (as Windows and cameras write names) and
// lowered as that text; a name that is neither stays as it is.
QString lowerCaseName(const QString& name);

// The program's arguments after its own name, carried like names, so that a
// path that is not UTF-8 arrives intact.
QStringList nativeArguments(int argc, const char* const* argv);

std::filesystem::path toPath(const QString& name);
QString fromPath(const std::filesystem::path& path);

} // namespace platform
