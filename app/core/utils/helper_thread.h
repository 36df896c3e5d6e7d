#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace orvanta {

// Starts `work` on a new thread that begins on another processor than the caller's, when the
// caller may run on more than one. Linux may otherwise queue a new thread behind its creator on
// the creator's processor while the creator keeps busy, which at start-up held a helper back for
// about two milliseconds. Once running, the thread may move to any processor the caller could.
std::thread startHelperThread(std::function<void()> work);

// Waits up to `limit` for `done` without going to sleep, when the caller may run on more than one
// processor (a helper elsewhere is then finishing; on one processor the caller would only take
// its time away). A thread that sleeps on a short wait is woken late: up to a millisecond here.
// Returns whether `done` was set.
bool awaitWithoutSleeping(const std::atomic<bool>& done, std::chrono::microseconds limit);

}  // namespace orvanta
