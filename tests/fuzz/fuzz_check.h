#pragma once

#include <cstdio>
#include <cstdlib>

// Ends the fuzz run at a broken property, named on the standard error, so
// that libFuzzer keeps the input that broke it.
inline void check(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}
