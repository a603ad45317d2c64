// The held file across two machines: a node on this client holds a player's
// note file while a caller of that player visits on the other client. The
// other node waits for the file, up to its 20-second limit, as it would on
// one machine: a shorter hold delays the award's note, a longer one loses it
// ("Can't open file: ...") and the next award's note gets in once the hold
// ends. Run by tests/netshare/run.sh, which sets
//   TAVR_NETSHARE_ROOT          a fresh directory on the shared mount, ending in '/'
//   TAVR_NETSHARE_OTHER_CLIENT  a program that runs the rest of its arguments
//                               on the other client, in the directory given first
// The visits are the shipped door's, on the real clock: the wait is timed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <thread>

#include "door/hostlink/note_record.h"
#include "door/hostlink/share.h"
#include "tests/soak/host_game.h"

namespace {

std::string env_text(const char* name) {
  const char* text = std::getenv(name);
  return text ? text : "";
}

struct Hold {
  int seconds;
  bool talk_note_lost;  // the first award's note waits past the door's limit
};

class HeldFile : public ::testing::TestWithParam<Hold> {};

TEST_P(HeldFile, NoteHeldOnOneClientWhileTheOtherVisits) {
  const Hold hold = GetParam();
  const std::string root = env_text("TAVR_NETSHARE_ROOT");
  std::istringstream words(env_text("TAVR_NETSHARE_OTHER_CLIENT"));
  std::vector<std::string> other;
  for (std::string w; words >> w;) other.push_back(w);
  ASSERT_FALSE(root.empty() || other.empty())
      << "run by tests/netshare/run.sh (TAVR_NETSHARE_ROOT, TAVR_NETSHARE_OTHER_CLIENT)";

  soak::HostGame game(4, 1, root + "hold" + std::to_string(hold.seconds) + "/");
  ASSERT_TRUE(game.ok());
  {
    std::unique_lock<std::shared_mutex> copying(soak::program_copy_lock());
    std::error_code ec;
    std::filesystem::copy_file(harness::shipped_program("TAVR.EXE"), game.exe(),
                               std::filesystem::copy_options::overwrite_existing, ec);
    ASSERT_FALSE(ec) << ec.message();
  }
  soak::Caller caller;
  caller.node = 2;
  caller.user_name = "Held Note Caller";
  caller.player = 7;
  ASSERT_TRUE(game.add(caller));
  const std::string note = game.host_dir() + "NOTE.7";

  // This client's node takes the note file and keeps it for the hold.
  platform::File held = share_open_update(note, "r+b");
  ASSERT_TRUE(held.is_open());
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::seconds(hold.seconds));
    share_close(held);
  });
  soak::VisitPlan plan;
  plan.step_timeout_ms = (hold.seconds + 15) * 1000;
  plan.wrapper = other;
  plan.wrapper.push_back(game.drop_dir(caller.node));
  const soak::Visit v = soak::run_visit(game, caller, plan);
  release.join();

  ASSERT_EQ(v.outcome, soak::Outcome::full) << v.why << "\n" << v.output;
  EXPECT_EQ(v.awards, 2);
  const std::string message = "Can't open file: " + note + ".";
  EXPECT_EQ(v.output.find(message) != std::string::npos, hold.talk_note_lost) << v.output;
  // The visit waited: for the hold, or for the door's 20 seconds and then
  // the rest of the hold at the meal's note.
  EXPECT_GE(v.wall_ms, (hold.seconds - 2) * 1000.0);

  std::this_thread::sleep_for(std::chrono::seconds(2));  // this client's caches
  std::string why;
  std::vector<std::string> texts, news;
  ASSERT_TRUE(soak::check_notes(game.read("host/NOTE.7"), texts, why)) << why;
  EXPECT_EQ(texts.size(), hold.talk_note_lost ? 1u : 2u);
  int launches = 0;
  ASSERT_TRUE(soak::check_news(game.read("host/PWL.NWS"), news, launches, why)) << why;
  // The news tells only of what the host game will pay: the notes written.
  EXPECT_EQ(launches, 1);
  std::sort(news.begin(), news.end());
  std::sort(texts.begin(), texts.end());
  EXPECT_TRUE(news == texts) << "the news and the notes tell different awards";
  std::printf("held file: %d s hold on this client, the visit on the other took %.1f s%s\n",
              hold.seconds, v.wall_ms / 1000.0,
              hold.talk_note_lost ? ", the first note lost after the door's wait" : "");
}

INSTANTIATE_TEST_SUITE_P(Holds, HeldFile, ::testing::Values(Hold{5, false}, Hold{25, true}),
                         [](const auto& info) {
                           return std::to_string(info.param.seconds) + "Seconds";
                         });

}  // namespace
