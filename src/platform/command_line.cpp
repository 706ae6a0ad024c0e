#include "native_names.h"

namespace platform {

QString textAfterProgramName(const QString& commandLine)
{
    // Only these separate the parts of a command line; an ideographic space
    // belongs to a name.
    const auto blank = [](QChar ch) { return ch == u' ' || ch == u'\t'; };
    qsizetype begin = 0;
    qsizetype end = commandLine.size();
    while (begin < end && blank(commandLine[begin]))
        ++begin;
    if (begin < end && commandLine[begin] == u'"') {
        const qsizetype closing = commandLine.indexOf(u'"', begin + 1);
        begin = closing < 0 ? end : closing + 1;
    } else {
        while (begin < end && !blank(commandLine[begin]))
            ++begin;
    }
    while (begin < end && blank(commandLine[begin]))
        ++begin;
    while (end > begin && blank(commandLine[end - 1]))
        --end;
    return commandLine.mid(begin, end - begin);
}

} // namespace platform
