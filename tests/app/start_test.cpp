// Run in a process of its own: a picture read before, by any test, loads the
// image format plugins for the rest of the process.

#include "album/album.h"
#include "app/application_setup.h"
#include "platform/files.h"
#include "support/case_name.h"
#include "support/libjpeg_writer.h"
#include "support/scripted_dialogs.h"
#include "support/test_folder.h"
#include "window/main_window.h"

#include <QApplication>
#include <QPalette>
#include <QProxyStyle>
#include <gtest/gtest.h>
#include <link.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Each module the process has loaded from a folder of Qt's image format
// plugins.
std::vector<std::string> loadedImagePlugins()
{
    std::vector<std::string> found;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            const std::string name = info->dlpi_name ? info->dlpi_name : "";
            if (name.find("/imageformats/") != std::string::npos)
                static_cast<std::vector<std::string>*>(out)->push_back(name);
            return 0;
        },
        &found);
    return found;
}

struct StartCase
{
    const char* what;
    bool withPhoto; // a photo on the command line, else none: the sample photograph
};

void PrintTo(const StartCase& c, std::ostream* os)
{
    *os << c.what;
}

class ProgramStart : public ::testing::TestWithParam<StartCase>
{
};

TEST_P(ProgramStart, LoadsNoImagePluginBeforeTheFirstPaintAndKeepsTheStylesLook)
{
    ASSERT_TRUE(loadedImagePlugins().empty()) << "loaded before the test began";
    TestFolder photos;
    photos.write("a.jpg",
                 libjpegEncode({64, 48, 3, std::vector<unsigned char>(64 * 48 * 3, 90)}, 90));
    const QString styleName = QApplication::style()->name();
    const QPalette palette = QApplication::palette();

    program::setUpApplication();
    album::Album album;
    ScriptedDialogs dialogs;
    MainWindow window(album, dialogs, platform::programFolder());
    window.openCommandLine(GetParam().withPhoto ? photos.qpath() + QStringLiteral("/a.jpg")
                                                : QString());
    window.show();
    window.repaint();
    QApplication::processEvents();
    ASSERT_EQ(album.count(), GetParam().withPhoto ? 1 : 0);
    EXPECT_EQ(loadedImagePlugins(), std::vector<std::string>{});

    const auto* style = qobject_cast<QProxyStyle*>(QApplication::style());
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->baseStyle()->name(), styleName);
    EXPECT_EQ(QApplication::palette(), palette);
}

INSTANTIATE_TEST_SUITE_P(Starts, ProgramStart,
                         ::testing::Values(StartCase{"with a photo", true},
                                           StartCase{"without one", false}),
                         CaseName());

} // namespace
