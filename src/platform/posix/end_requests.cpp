#include "end_requests.h"

#include "unique_fd.h"

#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr std::array<int, 3> endSignals = {SIGTERM, SIGHUP, SIGINT};

// A signal handler reaches only what is global: the pipe's end it writes the
// signal's number into, set while a watch lives.
volatile sig_atomic_t signalPipe = -1;

extern "C" void takeEndSignal(int signal)
{
    const int savedErrno = errno;
    const auto number = static_cast<unsigned char>(signal);
    // A full pipe already holds a request: this one may go.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe, &number, 1);
    errno = savedErrno;
}

// As the signal would have ended the process without the handler.
[[noreturn]] void endAsSignalled(int signal)
{
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    std::raise(signal);
    // Not reached for these signals; an end all the same.
    _exit(128 + signal);
}

} // namespace

struct EndRequests::Watch
{
    UniqueFd readEnd;
    UniqueFd writeEnd;
    std::unique_ptr<QSocketNotifier> notifier;
    std::array<struct sigaction, endSignals.size()> previous{};
    std::array<bool, endSignals.size()> taken{};
};

EndRequests::EndRequests(std::function<void()> beforeEnd) : watch_(std::make_unique<Watch>())
{
    std::array<int, 2> ends{};
    if (::pipe2(ends.data(), O_CLOEXEC | O_NONBLOCK) != 0)
        return; // the signals keep their plain effect
    watch_->readEnd.reset(ends[0]);
    watch_->writeEnd.reset(ends[1]);
    signalPipe = watch_->writeEnd.get();

    watch_->notifier =
        std::make_unique<QSocketNotifier>(watch_->readEnd.get(), QSocketNotifier::Read);
    QObject::connect(watch_->notifier.get(), &QSocketNotifier::activated,
                     [watch = watch_.get(), beforeEnd = std::move(beforeEnd)] {
                         unsigned char number = 0;
                         if (::read(watch->readEnd.get(), &number, 1) != 1)
                             return;
                         // From here any further request ends the program at
                         // once, should the work before the end hang.
                         for (std::size_t i = 0; i < endSignals.size(); ++i)
                             if (watch->taken[i])
                                 std::signal(endSignals[i], SIG_DFL);
                         if (beforeEnd)
                             beforeEnd();
                         endAsSignalled(number);
                     });

    for (std::size_t i = 0; i < endSignals.size(); ++i) {
        struct sigaction current = {};
        if (sigaction(endSignals[i], nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
            continue;
        struct sigaction handler = {};
        handler.sa_handler = takeEndSignal;
        sigemptyset(&handler.sa_mask);
        // A second request ends the program at once, whatever it is doing.
        handler.sa_flags = SA_RESTART | SA_RESETHAND;
        watch_->taken[i] = sigaction(endSignals[i], &handler, &watch_->previous[i]) == 0;
    }
}

EndRequests::~EndRequests()
{
    for (std::size_t i = 0; i < endSignals.size(); ++i)
        if (watch_->taken[i])
            sigaction(endSignals[i], &watch_->previous[i], nullptr);
    signalPipe = -1;
}

} // namespace platform
