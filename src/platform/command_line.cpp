#include "native_names.h"

#include <utility>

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

QStringList splitWindowsArguments(const QString& text)
{
    QStringList arguments;
    QString argument;
    bool inArgument = false;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (!quoted && (ch == u' ' || ch == u'\t')) {
            if (inArgument)
                arguments.append(std::exchange(argument, QString()));
            inArgument = false;
            continue;
        }
        inArgument = true;
        if (ch == u'\\') {
            // Backslashes are plain characters unless a double quote follows:
            // then each pair stands for one, and an odd one out makes the
            // quote a character of the argument.
            qsizetype run = 0;
            while (i + run < text.size() && text[i + run] == u'\\')
                ++run;
            const bool beforeQuote = i + run < text.size() && text[i + run] == u'"';
            argument.append(QString(beforeQuote ? run / 2 : run, u'\\'));
            i += run - 1;
            if (beforeQuote && run % 2 == 1) {
                argument.append(u'"');
                ++i;
            }
        } else if (ch == u'"') {
            // Within quotes, a doubled quote is one quote character.
            if (quoted && i + 1 < text.size() && text[i + 1] == u'"') {
                argument.append(u'"');
                ++i;
            } else {
                quoted = !quoted;
            }
        } else {
            argument.append(ch);
        }
    }
    if (inArgument)
        arguments.append(argument);
    return arguments;
}

} // namespace platform
