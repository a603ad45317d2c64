// Two nodes of a Windows board at once under Wine on one host directory:
// both doors visit the bar round after round on one TAVR.DAT, one note file
// and one PWL.NWS, kept apart only by the share modes. Afterwards every
// count, note and news entry must add up, as in the Linux soak.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <latch>
#include <map>
#include <thread>

#include "tests/soak/host_game.h"
#include "tests/windows/windows_board.h"

namespace winboard {
namespace {

constexpr int kRounds = 3;

TEST(WindowsSoak, TwoNodesAtOnceOnOneHostDirectoryLoseNothing) {
  if (windows_bin().empty()) GTEST_SKIP() << "TAVR_WINDOWS_BIN is not set (make test-windows)";
  const int day = soak::today();
  soak::HostGame game(4, 1);
  ASSERT_TRUE(game.ok());
  ASSERT_TRUE(std::filesystem::copy_file(windows_bin() + "TAVR.EXE", game.exe(),
                                         std::filesystem::copy_options::overwrite_existing));
  // One player's note file for both; one caller by DOOR.SYS, the other by
  // DOOR32.SYS; one of them finds fleas in the talk, the other bones.
  std::vector<soak::Caller> callers(2);
  for (int i = 0; i < 2; ++i) {
    callers[i].node = 2 + i;
    callers[i].user_name = "Windows Caller " + std::to_string(i);
    callers[i].player = 100;
    callers[i].door32 = i == 1;
    callers[i].fleas = i == 0 ? 10 : 60;
    ASSERT_TRUE(game.add(callers[i]));
  }
  soak::VisitPlan plan;
  plan.wrapper = wine_wrapper();
  plan.step_timeout_ms = kWaitMs;

  int awards = 0;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<soak::Visit> visits(2);
    std::latch go(2);
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i) {
      threads.emplace_back([&, i] {
        go.arrive_and_wait();
        visits[i] = soak::run_visit(game, callers[i], plan);
      });
    }
    for (auto& t : threads) t.join();
    for (int i = 0; i < 2; ++i) {
      ASSERT_EQ(visits[i].outcome, soak::Outcome::full)
          << "round " << round << ", node " << callers[i].node << ": " << visits[i].why
          << "\noutput:\n"
          << visits[i].output;
      EXPECT_FALSE(visits[i].note_message);
      awards += visits[i].awards;
    }
  }
  if (soak::today() != day) GTEST_SKIP() << "the day changed during the soak";

  std::string why;
  std::vector<soak::LedgerRecord> ledger;
  ASSERT_TRUE(soak::parse_ledger(game.read("door/TAVR.DAT"), ledger, why)) << why;
  ASSERT_EQ(ledger.size(), 2u);
  for (const auto& record : ledger) {
    EXPECT_EQ(record.day, day) << record.name;
    EXPECT_EQ(record.turns, kRounds) << record.name;
  }
  std::vector<std::string> notes;
  ASSERT_TRUE(soak::check_notes(game.read("host/NOTE.100"), notes, why)) << why;
  EXPECT_EQ(static_cast<int>(notes.size()), awards);
  EXPECT_GE(awards, 2 * kRounds) << "every visit orders a meal";
  std::vector<std::string> news;
  int launches = 0;
  ASSERT_TRUE(soak::check_news(game.read("host/PWL.NWS"), news, launches, why)) << why;
  EXPECT_EQ(launches, 1);
  std::sort(news.begin(), news.end());
  std::sort(notes.begin(), notes.end());
  EXPECT_TRUE(news == notes) << "the news and the notes tell different awards";
}

}  // namespace
}  // namespace winboard
