// The window's font on a system that lacks it: the program takes it from the
// folder that the Windows release brings. This test's fontconfig sees no font
// at all, as a Windows without the face.

#include "app/interface_font.h"
#include "support/test_folder.h"
#include "window/window_font.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

const QString family = QString::fromLatin1(windowFontFamily);
// The font file, from the build (fonts-ipafont-gothic).
QByteArray fontFile;

TEST(InterfaceFont, ComesFromTheFolderOnlyWhenTheSystemLacksIt)
{
    ASSERT_FALSE(QFontDatabase::hasFamily(family)) << "the test's fontconfig must see no font";
    TestFolder folder;

    // Nothing there, or nothing that is that font: the window goes without.
    EXPECT_EQ(program::provideFontFamily(family, folder.path() / "fonts"),
              program::FontSource::Missing);
    folder.write("fonts/readme.txt", "not a font");
    folder.write("fonts/broken.ttf", "not a font either");
    folder.write("fonts/ipagp.txt", fontFile);
    EXPECT_EQ(program::provideFontFamily(family, folder.path() / "fonts"),
              program::FontSource::Missing);
    EXPECT_FALSE(QFontDatabase::hasFamily(family));

    // The font's file, its name in capitals as Windows may show it.
    folder.write("fonts/IPAGP.TTF", fontFile);
    EXPECT_EQ(program::provideFontFamily(family, folder.path() / "fonts"),
              program::FontSource::Folder);
    QFont font(family);
    font.setPixelSize(12);
    EXPECT_EQ(QFontInfo(font).family(), family);

    // Once there, it is the system's: nothing is loaded a second time.
    EXPECT_EQ(program::provideFontFamily(family, folder.path() / "fonts"),
              program::FontSource::System);
}

} // namespace

int main(int argc, char* argv[])
{
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: interface_font_tests FONT_FILE\n");
        return EXIT_FAILURE;
    }
    QFile font(QString::fromLocal8Bit(argv[1]));
    if (!font.open(QIODevice::ReadOnly))
        return EXIT_FAILURE;
    fontFile = font.readAll();
    // A fontconfig with no font folder.
    const QTemporaryDir config;
    QFile empty(config.filePath(QStringLiteral("fonts.conf")));
    if (!config.isValid() || !empty.open(QIODevice::WriteOnly) ||
        empty.write("<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n") < 0)
        return EXIT_FAILURE;
    empty.close();
    setenv("FONTCONFIG_FILE", qPrintable(empty.fileName()), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
