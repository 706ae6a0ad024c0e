#include "platform/end_requests.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

// Runs the event loop for a while: where a request is taken in.
void runEventLoop(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

class EndRequestDeathTest : public ::testing::TestWithParam<int>
{
};

TEST_P(EndRequestDeathTest, RunsTheWorkThenEndsAsTheSignal)
{
    const int signal = GetParam();
    EXPECT_EXIT(
        {
            const platform::EndRequests ends([] { std::fputs("kept before the end\n", stderr); });
            std::raise(signal);
            runEventLoop(1000);
            std::exit(1);
        },
        ::testing::KilledBySignal(signal), "kept before the end");
}

// Work that hangs (a disk that does not answer) does not keep the program
// from ending: a second request, of any of the three, ends it at once.
TEST_P(EndRequestDeathTest, ASecondRequestEndsAtOnce)
{
    const int signal = GetParam();
    for (const int second : {SIGTERM, SIGHUP, SIGINT}) {
        EXPECT_EXIT(
            {
                const platform::EndRequests ends([second] {
                    std::raise(second);
                    _exit(3);
                });
                std::raise(signal);
                runEventLoop(1000);
                std::exit(1);
            },
            ::testing::KilledBySignal(second), "")
            << "then " << sigabbrev_np(second);
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, EndRequestDeathTest, ::testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(sigabbrev_np(info.param));
                         });

// Started under nohup, a closed terminal does not end the program.
TEST(EndRequests, ASignalIgnoredAtTheStartStaysIgnored)
{
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before = {};
    ASSERT_EQ(sigaction(SIGHUP, &ignore, &before), 0);
    bool ran = false;
    {
        const platform::EndRequests ends([&] { ran = true; });
        std::raise(SIGHUP);
        runEventLoop(200);
    }
    struct sigaction after = {};
    sigaction(SIGHUP, &before, &after);
    EXPECT_FALSE(ran);
    EXPECT_EQ(after.sa_handler, SIG_IGN) << "the disposition comes back as it was";
}

} // namespace
