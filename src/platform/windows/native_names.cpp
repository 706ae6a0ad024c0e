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

std::filesystem::path toPath(const QString& name)
{
    return std::filesystem::path(name.toStdWString());
}

QString fromPath(const std::filesystem::path& path)
{
    return QString::fromStdWString(path.native());
}

} // namespace platform
