// A clock for tests: it stands on 22 December 2026, a Tuesday, at noon, and
// sleeping moves it forward instead of waiting.
#pragma once

#include <cstdint>
#include <ctime>

#include "platform/clock.h"

namespace platform {

class FakeClock : public Clock {
 public:
  int64_t wall = 1'800'000'000;  // wall_seconds(); with wall_follows, plus now_ms / 1000
  bool wall_follows = false;
  int64_t now_ms = 0;  // monotonic_ms()
  int day_of_month = 22;
  int sleeps = 0;  // sleep_ms calls so far

  int64_t wall_seconds() override { return wall_follows ? wall + now_ms / 1000 : wall; }
  int64_t monotonic_ms() override { return now_ms; }
  void sleep_ms(int ms) override {
    ++sleeps;
    now_ms += ms;
  }
  std::tm local_time() override {
    std::tm t{};
    t.tm_year = 126;
    t.tm_mon = 11;
    t.tm_mday = day_of_month;
    t.tm_wday = 2;
    t.tm_hour = 12;
    return t;
  }
};

}  // namespace platform
