#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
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

// The arguments in the text of a Windows command line, split as Microsoft's
// C runtime splits them: blanks separate them, double quotes group blanks
// into one, "" within quotes is a quote, and backslashes are plain
// characters except before a double quote.
QStringList splitWindowsArguments(const QString& text);

// The program's arguments one by one, as paths may be named in them: on
// Windows the one command line split as the C runtime splits it (several
// files chosen in Explorer or dropped on the program come one after another,
// each quoted when it holds a blank); on a POSIX system the shell has split
// them already.
QStringList separateArguments(const QStringList& arguments);

// How much of `path` names where its folders begin and is never looked up
// folder by folder: on Windows a network share ("\\server\share") or the
// volume of a device path ("\\?\C:", "\\?\UNC\server\share"); nothing
// on a POSIX system, where every path begins at "/" or the current folder.
qsizetype pathRootLength(const QString& path);

std::filesystem::path toPath(const QString& name);
QString fromPath(const std::filesystem::path& path);

// The file URL of the absolute path `path`, by the name's own bytes: on a
// POSIX system a name that is not UTF-8 (Shift_JIS from a card) keeps them.
QUrl fileUrl(const QString& path);

} // namespace platform
