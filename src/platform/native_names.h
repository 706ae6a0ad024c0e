#pragma once

#include <QString>
#include <QStringList>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// File names on POSIX systems are byte strings and need not be valid UTF-8.
// Bytes that do not decode are carried through QString as lone surrogates
// U+DC80..U+DCFF (the "surrogate escape"), so every name read from disk can
// be handed back to the system byte for byte. On Windows a name is UTF-16
// text, which a QString holds as it is: there the bytes of a name are its
// UTF-8 form, and no character stands for a raw byte.
QString nameFromNative(std::string_view bytes);
std::string nameToNative(const QString& name);

// The escaped raw byte held by `ch`, or -1 when `ch` is an ordinary character.
int escapedByte(char16_t ch);

// The name in lower case, never with a character changed into another. On a
// POSIX system a name that is not UTF-8 is taken as CP932 (as Windows and
// cameras write names) and lowered as that text; a name that is neither
// stays as it is.
QString lowerCaseName(const QString& name);

// The program's command line after its own name. On a POSIX system the
// arguments, carried like names, so that a path that is not UTF-8 arrives
// intact. Windows hands a program one command line, which comes as one
// argument, the text after the program's name (argc and argv are not used).
QStringList nativeArguments(int argc, const char* const* argv);

// The text that follows the program's name in a Windows command line, without
// the blanks around it: the name runs to the next double quote when it
// starts with one, otherwise to the first blank.
QString textAfterProgramName(const QString& commandLine);

std::filesystem::path toPath(const QString& name);
QString fromPath(const std::filesystem::path& path);

} // namespace platform
