// The Windows door under Wine and the Linux door, the same scripted visit
// on the same host game files: every byte to the caller the same.
//
// The door seeds its random picks with the second it starts in (see
// play_linux_and_windows); when the two still fall into two seconds the
// pair is played again.
#include <gtest/gtest.h>

#include "tests/soak/host_game.h"
#include "tests/windows/windows_board.h"

namespace winboard {
namespace {

TEST(WindowsWire, TheSameVisitSendsTheCallerTheSameBytesAsTheLinuxDoor) {
  if (windows_bin().empty()) GTEST_SKIP() << "TAVR_WINDOWS_BIN is not set (make test-windows)";
  DoorPair pair;
  for (int attempt = 0; attempt < 3; ++attempt) {
    pair = play_linux_and_windows();
    ASSERT_EQ(pair.linux_door.outcome, soak::Outcome::full) << pair.linux_door.why;
    ASSERT_EQ(pair.windows_door.outcome, soak::Outcome::full) << pair.windows_door.why;
    if (pair.linux_door.output == pair.windows_door.output) break;
  }
  EXPECT_GT(pair.linux_door.output.size(), 4000u);
  ASSERT_EQ(pair.windows_door.output.size(), pair.linux_door.output.size());
  EXPECT_TRUE(pair.windows_door.output == pair.linux_door.output);
}

}  // namespace
}  // namespace winboard
