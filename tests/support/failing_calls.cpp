/*
 * Keeps one CallState per SystemCall for the whole process: arm sets its counts, failsNow spends
 * them call by call, and FailingCall reads the totals.
 */
#include "failing_calls_state.h"

#include <array>
#include <cstddef>

namespace {

std::array<CallState, 4>& states()
{
    static std::array<CallState, 4> all;
    return all;
}

} // namespace

CallState& stateOf(SystemCall call)
{
    return states()[static_cast<std::size_t>(call)];
}

bool failsNow(SystemCall call)
{
    CallState& state = stateOf(call);
    if (!state.armed)
        return false;
    ++state.calls;
    if (state.passing.fetch_sub(1) > 0)
        return false;
    // After arm(call, 1, 2) one call passes, two fail, and the fourth finds 0 here; putting 0 back
    // keeps the count from turning negative, which fails every call.
    if (state.failing.fetch_sub(1) == 0) {
        state.failing = 0;
        return false;
    }
    ++state.failures;
    return true;
}

int FailingCall::calls() const
{
    return stateOf(call_).calls;
}

int FailingCall::failures() const
{
    return stateOf(call_).failures;
}

void arm(SystemCall call, int passing, int failing)
{
    CallState& state = stateOf(call);
    state.passing = passing;
    state.failing = failing;
    state.calls = 0;
    state.failures = 0;
    state.armed = true;
}

void disarm(SystemCall call)
{
    stateOf(call).armed = false;
}
