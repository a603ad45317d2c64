#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/clock.h"
#include "platform/path.h"
#include "platform/scaled_clock.h"

namespace {

TEST(Path, DirectoryAndBaseNames) {
  struct Case {
    const char* path;
    const char* directory;
    const char* base;
  };
  const Case cases[] = {
      {"/opt/tavr/TAVR.EXE", "/opt/tavr/", "TAVR.EXE"},
      {"C:\\PAWLANDS\\PWL2.CFG", "C:\\PAWLANDS\\", "PWL2.CFG"},
      {"C:PWL2.CFG", "", "PWL2.CFG"},
      {"mixed/dir\\FILE", "mixed/dir\\", "FILE"},
      {"TAVR.EXE", "", "TAVR.EXE"},
      {"/opt/", "/opt/", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::directory_part(c.path), c.directory) << c.path;
    EXPECT_EQ(platform::base_name(c.path), c.base) << c.path;
  }
}

TEST(Path, OwnDirectoryIsWhereTheProgramLies) {
  std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string dir = platform::own_directory("ignored/argv0");
  EXPECT_EQ(dir, exe.substr(0, exe.rfind('/') + 1));
}

class StoppedClock : public platform::Clock {
 public:
  int64_t wall_seconds() override { return 86400 * 4 + 12 * 3600; }  // 5 Jan 1970, noon
  int64_t monotonic_ms() override { return now; }
  void sleep_ms(int ms) override { now += ms; }
  int64_t now = 0;
};

TEST(Clock, SeamReplacesAndRestoresTheSystemClock) {
  StoppedClock fake;
  platform::set_clock(&fake);
  const int64_t system_before = platform::system_monotonic_ms();
  platform::clock().sleep_ms(40);
  EXPECT_EQ(platform::clock().monotonic_ms(), 40);
  // The line's write limits count on the system's clock, which the seam
  // leaves alone: an hour on the installed clock is no hour there.
  platform::clock().sleep_ms(3'600'000);
  EXPECT_LT(platform::system_monotonic_ms() - system_before, 3'600'000);
  EXPECT_GE(platform::system_monotonic_ms(), system_before);
  fake.now = 40;
  EXPECT_EQ(platform::clock().local_time().tm_mday, 5) << "noon is the 5th in every zone";
  platform::set_clock(nullptr);
  int64_t before = platform::clock().monotonic_ms();
  platform::clock().sleep_ms(20);
  EXPECT_GE(platform::clock().monotonic_ms() - before, 20);
  EXPECT_NEAR(platform::clock().wall_seconds(), time(nullptr), 1);
}

// The test builds' clock: a pause costs a twentieth of the clock
// underneath, yet the program's own clock moves on by the whole pause, and
// time that passes outside a sleep counts once.
TEST(Clock, ScaledClockSkipsWhatAPauseWouldHaveLasted) {
  StoppedClock real;
  platform::ScaledClock fast(real, 20);
  const int64_t wall = fast.wall_seconds();
  fast.sleep_ms(2000);
  EXPECT_EQ(real.now, 100);
  EXPECT_EQ(fast.monotonic_ms(), 2000);
  EXPECT_NEAR(fast.wall_seconds(), wall + 2, 1);  // whole seconds underneath
  real.now += 300;                                // the program waits on its line, at the real pace
  EXPECT_EQ(fast.monotonic_ms(), 2300);
  fast.sleep_ms(5);  // shorter than the scale: at least 1 ms of real sleep
  EXPECT_EQ(real.now, 401);
  EXPECT_EQ(fast.monotonic_ms(), 2305);
  fast.sleep_ms(0);
  fast.sleep_ms(-3);
  EXPECT_EQ(fast.monotonic_ms(), 2305);
}

}  // namespace
