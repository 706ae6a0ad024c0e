#include "help_document.h"

#include <array>
#include <system_error>

std::optional<std::filesystem::path> findHelpDocument(const std::filesystem::path& programFolder)
{
    // The installed layout is kept in step with the install rules
    // (MIRAMIDO_PROGRAM_DIR and MIRAMIDO_DOC_DIR in CMakeLists.txt).
    const std::array<std::filesystem::path, 3> candidates{"Vistora.hlp", "manual.html",
                                                          "../../share/doc/miramido/manual.html"};
    for (const std::filesystem::path& candidate : candidates) {
        // Without "..": the path the browser shows is the file's own.
        const std::filesystem::path document = (programFolder / candidate).lexically_normal();
        std::error_code error;
        if (std::filesystem::is_regular_file(document, error))
            return document;
    }
    return std::nullopt;
}
