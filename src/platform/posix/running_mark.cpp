#include "running_mark.h"

namespace platform {

// A package manager replaces a running program's files safely here.
RunningMark::RunningMark() = default;
RunningMark::~RunningMark() = default;

} // namespace platform
