// The main of every test program: a QApplication on the offscreen platform
// (widget tests need one; the rest do no harm), Tokyo time, and a fresh
// photo table before each test.

#include "catalogue/module1.h"

#include <QApplication>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

namespace {

class FreshTable : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo&) override { Module1 = PhotoTable{}; }
};

} // namespace

int main(int argc, char* argv[])
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("TZ", "JST-9", 0);
    tzset();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshTable);
    return RUN_ALL_TESTS();
}
