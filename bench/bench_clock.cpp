// Linked into the benchmarks' build of TAVR.EXE (bin/bench/): with
// TAVR_BENCH_WALL_SECONDS=<seconds since the epoch> in the environment the
// program's wall clock starts at that moment and runs on at the real pace,
// so the game's random picks (seeded from the wall clock at start) are the
// same in every run and the bytes of two builds' visits can be compared.
// Everything else (pauses, waits, the line) is the system clock's. Unset,
// the system clock is used as it is. The shipped program never links this.
#include <cstdlib>

#include "platform/clock.h"

namespace {

class StartAt : public platform::Clock {
 public:
  // The system clock object is taken by address only; it is first asked
  // once main runs, after every static object is built.
  StartAt(platform::Clock& real, int64_t start) : real_(real), start_(start) {}
  int64_t wall_seconds() override {
    if (started_ms_ < 0) started_ms_ = real_.monotonic_ms();
    return start_ + (real_.monotonic_ms() - started_ms_) / 1000;
  }
  int64_t monotonic_ms() override { return real_.monotonic_ms(); }
  void sleep_ms(int ms) override { real_.sleep_ms(ms); }

 private:
  platform::Clock& real_;
  int64_t start_;
  int64_t started_ms_ = -1;
};

struct Install {
  Install() {
    if (const char* start = std::getenv("TAVR_BENCH_WALL_SECONDS")) {
      static StartAt clock(platform::clock(), std::strtoll(start, nullptr, 10));
      platform::set_clock(&clock);
    }
  }
} install;

}  // namespace
