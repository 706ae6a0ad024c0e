#pragma once

namespace bench {

// The benchmark program runs itself as a child with this flag to measure
// one scenario's peak memory.
inline constexpr const char* memoryChildFlag = "--memory-child";
int memoryChild(int argc, char* argv[]);

} // namespace bench
