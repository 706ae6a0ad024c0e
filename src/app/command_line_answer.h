#pragma once

#include <QStringList>
#include <optional>
#include <string>

namespace program {

// What the program prints instead of opening its window when its only
// argument is "--help" or "--version": UTF-8 text for standard output.
// Nothing for any other command line, which keeps naming a photo as ever (a
// photo called "--help" is opened as "./--help").
std::optional<std::string> answerWithoutWindow(const QStringList& arguments);

} // namespace program
