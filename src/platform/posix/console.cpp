/*
 * Writes to standard output and flushes; true means that both succeeded in full.
 */
#include "console.h"

#include <cstdio>

namespace platform {

bool writeStandardOutput(std::string_view text)
{
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
           std::fflush(stdout) == 0;
}

} // namespace platform
