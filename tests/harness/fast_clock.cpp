// Linked into the test builds of TAVR.EXE and TAVRCFG.EXE (bin/fast/): the
// program's clock is a ScaledClock over the system clock from before main,
// so the closing screen's two seconds, the utility's pauses and the wait
// for a held file cost a twentieth of their length while keeping their
// order on the program's time line. The shipped programs never link this.
#include "platform/clock.h"
#include "platform/scaled_clock.h"

namespace {

constexpr int kScale = 20;

// The system clock object is taken by address only; it is first used once
// main runs, after every static object is built.
platform::ScaledClock fast_clock(platform::clock(), kScale);

struct Install {
  Install() { platform::set_clock(&fast_clock); }
} install;

}  // namespace
