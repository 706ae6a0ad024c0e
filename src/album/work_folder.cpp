#include "work_folder.h"

#include "platform/files.h"
#include "platform/native_names.h"

#include <QDir>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

namespace album {

namespace {

using platform::separator;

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
    // A shell pattern such as *.JPG, or several files dropped on the program,
    // arrive as many paths, which joined name nothing: the first of them is
    // the photo meant.
    const QStringList separate = platform::separateArguments(arguments);
    if (separate.size() > 1) {
        std::error_code error;
        if (!std::filesystem::exists(platform::toPath(line), error) &&
            std::filesystem::is_regular_file(platform::toPath(separate.front()), error))
            return separate.front();
    }
    return line;
}

bool hasJpegExtension(const QString& fileName)
{
    const qsizetype dot = fileName.indexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? fileName : fileName.mid(dot + 1);
    return extension == QLatin1String("jpg") || extension == QLatin1String("JPG");
}

std::optional<WorkFolder> folderFromCommandLine(const QString& commandLine)
{
    if (commandLine.isEmpty())
        return std::nullopt;

    // A relative path names a file below the current directory, which the
    // program leaves once it has read its command line: from here on the
    // folder is held, and shown, by its full path.
    // (Windows takes ".." there as the folder above; POSIX systems through a
    // link, as they find it.)
    if (const std::filesystem::path typed = platform::toPath(commandLine);
        commandLine.contains(separator) && !typed.has_root_name() && !typed.has_root_directory()) {
        // Without a current directory (removed under the program) the path
        // stays as typed.
        const QString full = platform::absoluteFolder(commandLine);
        if (platform::toPath(full).is_absolute())
            return folderFromCommandLine(full);
    }

    // A network share ("\\server\share" on Windows) is named as a whole.
    qsizetype p = commandLine.indexOf(separator, platform::pathRootLength(commandLine));
    if (p < 0) {
        // A bare file name names a file of the current directory; a path
        // written otherwise ("C:a.jpg" or "C:/a.jpg" on Windows) names none.
        if (!hasJpegExtension(commandLine) || QFileInfo(commandLine).fileName() != commandLine)
            return std::nullopt;
        const QString here = platform::currentDirectory();
        return WorkFolder{here, here};
    }

    // The text before the first separator (a drive such as "C:" or a network
    // share on Windows) starts the shown path unchanged and is never looked
    // up; every
    // folder level below it is shown as it is stored on disk. The levels are
    // looked up before the name is tested, and at most 201 of them.
    QString shownPath = commandLine.left(p);
    for (int level = 0; level <= 200; ++level) {
        const qsizetype next = commandLine.indexOf(separator, p + 1);
        if (next < 0)
            break;
        p = next;
        shownPath += separator;
        if (const auto stored = platform::storedFolderName(commandLine.left(p)))
            shownPath += *stored;
    }

    const QString folderPart = commandLine.left(p);
    const QString fileName = commandLine.mid(p + 1);
    if (!hasJpegExtension(fileName))
        return std::nullopt;
    return WorkFolder{folderOrRoot(folderPart), folderOrRoot(shownPath)};
}

std::optional<WorkFolder> folderFromDialog(const platform::OpenFileChoice& choice)
{
    if (choice.fullPath.isEmpty() || choice.fileTitle.isEmpty())
        return std::nullopt;
    const qsizetype n = choice.fullPath.size() - choice.fileTitle.size() - 1;
    const QString folder = folderOrRoot(choice.fullPath.left(std::max<qsizetype>(n, 0)));
    return WorkFolder{folder, folder};
}

bool isLocalDrop(const QList<QUrl>& urls)
{
    return !urls.isEmpty() && urls.constFirst().isLocalFile();
}

std::optional<WorkFolder> folderFromDrop(const QList<QUrl>& urls)
{
    if (!isLocalDrop(urls))
        return std::nullopt;
    const QFileInfo item(QDir::cleanPath(urls.constFirst().toLocalFile()));
    const QString path = QDir::toNativeSeparators(item.absoluteFilePath());
    if (item.isDir())
        return WorkFolder{path, path};
    return folderFromDialog({path, item.fileName()});
}

} // namespace album
