#pragma once

#include <string_view>

namespace platform {

// Writes UTF-8 text to the program's standard output and flushes it; false
// when it could not be written. A Windows program with a window has no
// console of its own: started from a console window, it writes to that one
// (as UTF-16 text, whatever its code page); redirected to a file or a pipe,
// the UTF-8 bytes go there, as on a POSIX system.
bool writeStandardOutput(std::string_view text);

} // namespace platform
