// A clock for test builds of the programs: real time, except that a pause
// costs a fraction of itself. sleep_ms(2000) waits 2000 / scale ms and then
// moves the clock on by the whole 2000 ms, so every deadline the program
// measures on it (the inactivity limit, a terminal's answer, the wait for a
// held file) keeps its place on the program's time line; waits outside the
// clock (a poll on the caller's line) still run at the real pace, so a
// caller who types late is late by the real clock, never by the scale.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "platform/clock.h"

namespace platform {

class ScaledClock : public Clock {
 public:
  // `real` is the clock underneath (not owned): the system clock in the
  // programs, a fake in tests.
  ScaledClock(Clock& real, int scale) : real_(real), scale_(scale > 1 ? scale : 1) {}

  int64_t wall_seconds() override { return real_.wall_seconds() + skipped_ms_ / 1000; }
  int64_t monotonic_ms() override { return real_.monotonic_ms() + skipped_ms_; }

  // The time skipped is what the sleep would have lasted at the real pace,
  // less what it did: a sleep that a signal cut short skips in proportion,
  // one that overslept skips nothing more, so the clock never goes back.
  void sleep_ms(int ms) override {
    if (ms <= 0) return;
    const int64_t before = real_.monotonic_ms();
    real_.sleep_ms(std::max(1, ms / scale_));
    const int64_t slept = real_.monotonic_ms() - before;
    const int64_t felt = std::min<int64_t>(ms, slept * scale_);
    if (felt > slept) skipped_ms_ += felt - slept;  // atomic: threads may share the clock
  }

  int64_t skipped_ms() const { return skipped_ms_; }

 private:
  Clock& real_;
  const int scale_;
  std::atomic<int64_t> skipped_ms_{0};
};

}  // namespace platform
