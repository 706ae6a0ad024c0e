#include "album_export.h"

#include "album_page.h"
#include "message_titles.h"
#include "photo/photo_location.h"
#include "platform/ansi_text.h"
#include "platform/export_folder.h"
#include "platform/files.h"
#include "platform/native_names.h"

#include <QtDebug>
#include <algorithm>
#include <chrono>
#include <optional>

namespace album {

namespace {

enum class Copying
{
    Done,
    Cancelled,
};

Copying copyIncludedPhotos(std::span<const Photo> photos, const QString& folder,
                           platform::ExportFolder& showcase, platform::Dialogs& dialogs)
{
    const auto included = std::count_if(photos.begin(), photos.end(),
                                        [](const Photo& photo) { return photo.included; });
    const auto progress = dialogs.startProgress(copyingText, static_cast<int>(included));
    // A file that another program holds is waited for with the dialog
    // painted and its cancel button working, never with the window stopped.
    const platform::HeldFilePause pause = [&progress](std::chrono::milliseconds time) {
        return progress->pause(time);
    };
    try {
        int copied = 0;
        for (const Photo& photo : photos) {
            if (!photo.included)
                continue;
            if (progress->cancelled())
                break;
            // The copies tell nobody where the photos were taken.
            showcase.copyIn(platform::pathInFolder(folder, photo.fileName), photo.fileName,
                            photo::readWithoutLocation, pause);
            progress->setValue(++copied);
        }
        showcase.nameCopies(pause);
    } catch (...) {
        // The whole copies keep their names here, while the dialog is up,
        // rather than blocking when the folder is let go.
        try {
            showcase.nameCopies(pause);
        } catch (const platform::FileError&) {
            // nameCopies removed what it could not name.
        }
        if (!progress->cancelled())
            throw;
    }
    return progress->cancelled() ? Copying::Cancelled : Copying::Done;
}

} // namespace

void exportAlbum(std::span<const Photo> photos, const QString& folder, const QString& shownFolder,
                 const std::filesystem::path& programFolder, platform::Dialogs& dialogs)
{
    const QString showcasePath = platform::pathInFolder(folder, outputFolder);
    std::optional<platform::AnsiTextWriter> page;
    try {
        // The user may still delete an old "showcase" while this box is open.
        dialogs.messageBox(shownFolder + willCreateText, messageTitle);
        // Fails when anything of that name exists. Everything goes into the
        // folder made here, also should its name be taken by another meanwhile.
        platform::ExportFolder showcase(showcasePath);
        if (copyIncludedPhotos(photos, folder, showcase, dialogs) == Copying::Cancelled)
            return;
        // The template lies beside the program, not in the work folder.
        const std::filesystem::path templatePath = programFolder / templateName.toStdString();
        page.emplace(showcase.createTextFile(pageFileName));
        writeAlbumPage([&page](const QString& row) { page->writeLine(row); }, photos,
                       {[&dialogs] { return dialogs.inputBox(titlePrompt, titleCaption); },
                        [&templatePath] { return platform::readTextLines(templatePath); }});
        page->close(); // a page that cannot be completed on the disk itself is a failure too
        showcase.checkInPlace(); // only the folder made here is announced
    } catch (const std::exception& error) {
        // One failure path for every step: close what is open, remove nothing.
        // The user sees one message; the reason goes to the log.
        qWarning("export failed: %s", error.what());
        page.reset();
        dialogs.messageBox(failedText, errorTitle);
        return;
    }
    // Only a complete page is announced and opened.
    dialogs.messageBox(shownFolder + createdText, messageTitle);
    if (!dialogs.openDocument(platform::pathInFolder(showcasePath, pageFileName)))
        dialogs.messageBox(pageNotOpenedText + QStringLiteral("\r\n") +
                               platform::pathInFolder(
                                   platform::pathInFolder(shownFolder, outputFolder), pageFileName),
                           messageTitle);
}

} // namespace album
