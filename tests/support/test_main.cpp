// The main of the tests that need no screen: Tokyo time, so that the date
// texts are the same on every machine.

#include <QCoreApplication>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

int main(int argc, char* argv[])
{
    setenv("TZ", "JST-9", 1);
    tzset();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
