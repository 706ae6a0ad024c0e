#include "folder_selection.h"

#include "platform/files.h"

namespace catalogue {

namespace {

const QChar separator = QLatin1Char('/');

// A file in the root folder: its folder text is empty, and the root is meant.
QString folderOrRoot(const QString& folder)
{
    return folder.isEmpty() ? QString(separator) : folder;
}

} // namespace

QString commandLineFromArguments(const QStringList& arguments)
{
    QString line = arguments.join(QLatin1Char(' '));
    if (line.size() >= 2 && line.startsWith(QLatin1Char('"')) && line.endsWith(QLatin1Char('"')))
        line = line.mid(1, line.size() - 2);
    return line;
}

bool hasJpegExtension(const QString& fileName)
{
    const qsizetype dot = fileName.indexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? fileName : fileName.mid(dot + 1);
    return extension == QLatin1String("jpg") || extension == QLatin1String("JPG");
}

std::optional<FolderChoice> selectFromCommandLine(const QString& commandLine)
{
    if (commandLine.isEmpty())
        return std::nullopt;

    qsizetype p = commandLine.indexOf(separator);
    if (p < 0) {
        // A bare file name names a file of the current directory.
        if (!hasJpegExtension(commandLine))
            return std::nullopt;
        const QString here = platform::currentDirectory();
        return FolderChoice{here, here};
    }

    // The text before the first "/" starts the display path unchanged; every
    // folder level below it is shown as it is stored on disk.
    QString displayPath = commandLine.left(p);
    for (int level = 0; level <= 200; ++level) {
        const qsizetype next = commandLine.indexOf(separator, p + 1);
        if (next < 0)
            break;
        p = next;
        displayPath += separator;
        if (const auto stored = platform::storedFolderName(commandLine.left(p)))
            displayPath += *stored;
    }

    const QString folderPart = commandLine.left(p);
    const QString fileName = commandLine.mid(p + 1);
    if (!hasJpegExtension(fileName))
        return std::nullopt;
    return FolderChoice{folderOrRoot(folderPart), folderOrRoot(displayPath)};
}

std::optional<FolderChoice> selectFromDialog(const platform::OpenFileChoice& choice)
{
    if (choice.fullPath.isEmpty() || choice.fileTitle.isEmpty())
        return std::nullopt;
    const qsizetype n = choice.fullPath.size() - choice.fileTitle.size() - 1;
    const QString folder = folderOrRoot(choice.fullPath.left(std::max<qsizetype>(n, 0)));
    return FolderChoice{folder, folder};
}

} // namespace catalogue
