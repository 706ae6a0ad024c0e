#include "native_names.h"

#include <windows.h>

namespace platform {

QString nameFromNative(std::string_view bytes)
{
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string nameToNative(const QString& name)
{
    return name.toStdString();
}

int escapedByte(char16_t)
{
    return -1;
}

QString lowerCaseName(const QString& name)
{
    return name.toLower();
}

QStringList nativeArguments(int, const char* const*)
{
    // The raw line, not the C runtime's arguments: those come in the ANSI
    // code page, which may lack the characters of a path.
    const QString arguments = textAfterProgramName(QString::fromWCharArray(GetCommandLineW()));
    return arguments.isEmpty() ? QStringList() : QStringList{arguments};
}

QStringList separateArguments(const QStringList& arguments)
{
    return arguments.size() == 1 ? splitWindowsArguments(arguments.front()) : arguments;
}

qsizetype pathRootLength(const QString& path)
{
    // Both separators count: the system takes "/" in these paths too.
    const auto isSeparator = [&path](qsizetype i) {
        return i < path.size() && (path[i] == u'\\' || path[i] == u'/');
    };
    // The end of the part that starts at `from` and runs to the next
    // separator; -1 when it is empty.
    const auto partEnd = [&](qsizetype from) -> qsizetype {
        qsizetype end = from;
        while (end < path.size() && !isSeparator(end))
            ++end;
        return end > from ? end : -1;
    };
    if (!isSeparator(0) || !isSeparator(1))
        return 0;
    qsizetype from = 2;
    // "\\?\" and "\\.\" begin a device path: a volume or a network share.
    if (path.size() > 3 && (path[2] == u'?' || path[2] == u'.') && isSeparator(3)) {
        const qsizetype device = partEnd(4);
        if (device < 0)
            return 0;
        if (path.mid(4, device - 4).compare(QLatin1String("UNC"), Qt::CaseInsensitive) != 0)
            return device;
        from = device + 1;
    }
    const qsizetype server = partEnd(from);
    if (server < 0 || !isSeparator(server))
        return 0;
    const qsizetype share = partEnd(server + 1);
    return share < 0 ? 0 : share;
}

std::filesystem::path toPath(const QString& name)
{
    return std::filesystem::path(name.toStdWString());
}

QString fromPath(const std::filesystem::path& path)
{
    return QString::fromStdWString(path.native());
}

QUrl fileUrl(const QString& path)
{
    return QUrl::fromLocalFile(path);
}

} // namespace platform
