#pragma once

#include <QString>

namespace platform {

// The one text that every spelling of an existing folder gives, to key what
// the program keeps for the folder. On a POSIX system its canonical path
// (absolute, links resolved). On Windows the path the system itself reaches
// the folder by, the same whatever letter case, short 8.3 names, links or
// mapped drive named it (a network folder as \\server\share\...), with its
// letters case-folded. Empty when no such folder exists.
QString folderIdentity(const QString& folderPath);

// The serial number of the volume that holds the folder, where the system
// keeps one that comes with the folder at no cost (Windows), in the form
// "1A2B-3C4D": two cards in one reader have the same path but other serial
// numbers. Empty on other systems and when there is no such folder.
QString volumeSerial(const QString& folderPath);

} // namespace platform
