#include "album_export.h"

#include "album_page.h"
#include "platform/ansi_text.h"
#include "platform/files.h"

#include <optional>

namespace album {

namespace {

void copyIncludedPhotos(const PhotoTable& table, platform::Dialogs& dialogs)
{
    int included = 0;
    for (std::int32_t slot = 0; slot <= table.photo_count - 1; ++slot)
        included += table.out_flag[static_cast<std::size_t>(slot)] == 0 ? 1 : 0;

    const auto progress = dialogs.startProgress(copyingText, included);
    int copied = 0;
    for (std::int32_t slot = 0; slot <= table.photo_count - 1; ++slot) {
        const auto i = static_cast<std::size_t>(slot);
        if (table.out_flag[i] != 0)
            continue;
        platform::copyFileNoReplace(table.file_name[i],
                                    outputFolder + QLatin1Char('/') + table.file_name[i]);
        progress->setValue(++copied);
    }
}

} // namespace

void exportAlbum(const PhotoTable& table, const QString& dispDir,
                 const std::filesystem::path& programFolder, platform::Dialogs& dialogs)
{
    std::optional<platform::AnsiTextWriter> page;
    try {
        // The user may still delete an old "showcase" while this box is open.
        dialogs.messageBox(dispDir + willCreateText, texts::messageTitle);
        platform::makeDirectory(outputFolder); // fails when anything of that name exists
        copyIncludedPhotos(table, dialogs);
        // The template lies beside the program, not in the work folder.
        const std::filesystem::path templatePath = programFolder / templateName.toStdString();
        // The head goes out before the title is known: the prompt comes with the page open.
        page.emplace(std::filesystem::path(pageName.toStdString()));
        AlbumPageWriter writer([&page](const QString& row) { page->writeLine(row); });
        writer.writeHead();
        const QString title = dialogs.inputBox(titlePrompt, titleCaption); // Cancel: empty title
        writer.writeTitle(title, table);
        for (const QString& line : platform::readTextLines(templatePath))
            writer.writeTemplateLine(line);
        writer.writePhotos(table);
        writer.writeClosing();
        page->close(); // a page that cannot be completed on disk is a failure too
    } catch (const std::exception&) {
        // One failure path for every step: close what is open, remove nothing.
        page.reset();
        dialogs.messageBox(failedText, texts::errorTitle);
        return;
    }
    // Only a complete page is announced and opened.
    dialogs.messageBox(dispDir + createdText, texts::messageTitle);
    dialogs.openDocument(platform::currentDirectory() + QLatin1Char('/') + pageName);
}

} // namespace album
