/*
 * Decides from the arguments alone whether a text answers the command line, and builds that text.
 * An empty result tells the caller to go on and open the window.
 */
#include "app/command_line_answer.h"

#include "platform/dialogs.h"
#include "program_info.h"

#include <QString>

namespace program {

namespace {

const char* const helpText =
    "Usage: miramido [PHOTO]\n"
    "       miramido --help | --version\n"
    "\n"
    "Miramido turns a folder of camera photos into a private web page.\n"
    "PHOTO is the path of a JPEG file (*.jpg): its folder is opened and its\n"
    "photos are shown from the oldest. Without it, choose one with 開く(O).\n"
    "\n"
    "  --help     print this text and exit\n"
    "  --version  print the version and exit\n"
    "\n"
    "A photo named \"--help\" or \"--version\" is opened as ./--help.\n"
    "The manual opens from ヘルプ → 目次; see also miramido(1).\n";

// "Miramido 1.00", the number as the version box writes it.
std::string versionText()
{
    // toStdString() gives UTF-8, as the help text is meant to be.
    return QStringLiteral("%1 %2\n").arg(platform::programName, versionNumber()).toStdString();
}

} // namespace

std::optional<std::string> answerWithoutWindow(const QStringList& arguments)
{
    // The whole list is compared, so "--help" followed by a second argument does not match and
    // falls through to nullopt.
    if (arguments == QStringList{QStringLiteral("--help")})
        return helpText;
    if (arguments == QStringList{QStringLiteral("--version")})
        return versionText();
    return std::nullopt;
}

} // namespace program
