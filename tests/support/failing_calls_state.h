#pragma once

// What the two systems' sides of failing_calls.h share.

#include "failing_calls.h"

#include <atomic>

struct CallState
{
    std::atomic<bool> armed = false;
    std::atomic<int> passing = 0;
    std::atomic<int> failing = -1; // still to fail; negative: every one
    std::atomic<int> calls = 0;
    std::atomic<int> failures = 0;
};

CallState& stateOf(SystemCall call);

// Counts a call and says whether it is to fail.
bool failsNow(SystemCall call);

// Arms and disarms the call's state.
void arm(SystemCall call, int passing, int failing);
void disarm(SystemCall call);
