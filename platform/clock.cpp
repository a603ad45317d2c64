#include "platform/clock.h"

#include <time.h>

#include <cerrno>

namespace platform {

std::tm Clock::local_time() { return local_time_at(wall_seconds()); }

std::tm local_time_at(int64_t seconds) {
  std::tm out{};
  local_time_at(seconds, out);
  return out;
}

bool local_time_at(int64_t seconds, std::tm& out) {
  time_t t = static_cast<time_t>(seconds);
  return localtime_r(&t, &out) != nullptr;
}

int64_t system_monotonic_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

namespace {

class SystemClock : public Clock {
 public:
  int64_t wall_seconds() override { return static_cast<int64_t>(time(nullptr)); }

  int64_t monotonic_ms() override { return system_monotonic_ms(); }

  // A signal (a hang-up, say) cuts the sleep short; the caller's service
  // loop then sees its flag at once instead of after the full pause.
  void sleep_ms(int ms) override {
    if (ms <= 0) return;
    timespec ts{ms / 1000, static_cast<long>(ms % 1000) * 1000000};
    nanosleep(&ts, nullptr);
  }
};

SystemClock system_clock;
Clock* current = &system_clock;

}  // namespace

Clock& clock() { return *current; }

void set_clock(Clock* c) { current = c ? c : &system_clock; }

}  // namespace platform
