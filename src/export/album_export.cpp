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
        // 1. The user may still delete an old "showcase" while this is open.
        dialogs.messageBox(dispDir + willCreateText, texts::messageTitle);
        // 2. Fails when anything of that name exists.
        platform::makeDirectory(outputFolder);
        // 3. Byte copies that never overwrite and keep each photo's time.
        copyIncludedPhotos(table, dialogs);
        // 4. The template is found beside the program, not in the work folder.
        const std::filesystem::path templatePath = programFolder / templateName.toStdString();
        // 5, 6. The head goes out before the title is known.
        page.emplace(std::filesystem::path(pageName.toStdString()));
        AlbumPageWriter writer([&page](const QString& row) { page->writeLine(row); });
        writer.writeHead();
        // 7. Cancel gives an empty title; the export goes on either way.
        const QString title = dialogs.inputBox(titlePrompt, titleCaption);
        // 8.
        writer.writeTitle(title, table);
        // 9.
        for (const QString& line : platform::readTextLines(templatePath))
            writer.writeTemplateLine(line);
        // 10, 11.
        writer.writePhotos(table);
        writer.writeClosing();
        page->close();
    } catch (const std::exception&) {
        // One failure path for every step: close what is open, remove nothing.
        page.reset();
        dialogs.messageBox(failedText, texts::errorTitle);
        return;
    }
    // 12, 13. Only a complete page is announced and opened.
    dialogs.messageBox(dispDir + createdText, texts::messageTitle);
    dialogs.openDocument(platform::currentDirectory() + QLatin1Char('/') + pageName);
}

} // namespace album
