// The main of the widget tests: a QApplication on the offscreen platform,
// Tokyo time, and a data folder of their own, where the window keeps its
// journals instead of the user's home.

#include <QApplication>
#include <QTemporaryDir>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

int main(int argc, char* argv[])
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("TZ", "JST-9", 1);
    tzset();
    const QTemporaryDir data;
    if (!data.isValid())
        return EXIT_FAILURE;
    setenv("XDG_DATA_HOME", qPrintable(data.path()), 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
