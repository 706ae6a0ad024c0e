#pragma once

#include <string_view>

namespace platform {

// Writes UTF-8 text to the program's standard output and flushes it; false
// when it could not be written. A Windows program with a window has no
// console of its own: started from a console window, it writes to that one
// (as UTF-16 text, whatever its code page); redirected to a file, the UTF-8
// bytes go there, as on a POSIX system; into a pipe from a console, the text
// in the console's output code page, in which the program reading it (Windows
// PowerShell, "more") decodes it, else UTF-8.
bool writeStandardOutput(std::string_view text);

} // namespace platform
