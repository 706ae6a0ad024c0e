// The main of the tests that need no screen: Tokyo time, so that the date
// texts are the same on every machine.

#include "system.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char* argv[])
{
    useTokyoTime();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
