#pragma once

namespace bench {

// The benchmark program runs itself as a child with this flag to measure a
// start from a new process to its painted window: ours or a bare one.
inline constexpr const char* startChildFlag = "--start-child";
int startChild(int argc, char* argv[]);

} // namespace bench
