// Many nodes on one host game: N door processes visit the bar at the same
// time, round after round, on one TAVR.DAT, shared NOTE.<player> files and
// one PWL.NWS; afterwards every count, note and news line must add up.
//
// The normal test run takes 8 nodes for 5 rounds. The long soak:
//   TAVR_SOAK=long ctest -R soak --output-on-failure     (64 nodes, 50 rounds)
//   TAVR_SOAK_NODES=32 TAVR_SOAK_ROUNDS=20 build/bin/soak_test
// It prints one round's wall time against one visit alone.
//
// On a shared directory (tests/netshare/run.sh: two clients of one network
// file system), TAVR_SOAK_ROOT names the host game's root there and
// TAVR_SOAK_OTHER_CLIENT a program that runs the rest of its arguments on
// the other client, in the directory given first: every other pair of nodes
// visits from there.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <latch>
#include <map>
#include <sstream>
#include <thread>

#include "door/hostlink/share.h"
#include "door/hostlink/turn_record.h"
#include "tests/soak/host_game.h"

namespace {

constexpr int kTurnsPerDay = 4;

int env_number(const char* name, int fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::atoi(text) : fallback;
}

bool long_soak() {
  const char* text = std::getenv("TAVR_SOAK");
  return text && std::string(text) == "long";
}

// Node 2 + i. Two nodes share each user name, the second in other letter
// case (the ledger counts them as one caller); four nodes share each player
// number (one note file); every third node's board writes DOOR32.SYS;
// every other caller is on a pseudo-terminal, the rest on pipes.
soak::Caller caller_of(int i, int nodes) {
  soak::Caller c;
  c.node = 2 + i;
  const int names = std::max(1, nodes / 2);
  c.user_name = "Caller Number " + std::to_string(i % names);
  if (i >= names) c.user_name = "cALLER nUMBER " + std::to_string(i % names);
  c.player = 100 + i % std::max(1, nodes / 4);
  c.door32 = i % 3 == 1;
  c.pty = i % 2 == 1;
  c.fleas = i % 2 == 0 ? 10 : 60;
  return c;
}

std::string env_text(const char* name) {
  const char* text = std::getenv(name);
  return text ? text : "";
}

// The host game's root: TAVR_SOAK_ROOT (a directory ending in '/'), or a
// fresh one under the system's temporary folder.
std::string soak_root(const std::string& below) {
  const std::string root = env_text("TAVR_SOAK_ROOT");
  return root.empty() ? "" : root + below;
}

// The wrapper that starts node i's door: none, or for nodes 4, 5, 8, 9, ...
// (pipes and pseudo-terminals, DOOR.SYS and DOOR32.SYS alike) the other
// client's, given the node's directory.
std::vector<std::string> wrapper_of(const soak::HostGame& game, const soak::Caller& c, int i) {
  std::istringstream words(env_text("TAVR_SOAK_OTHER_CLIENT"));
  std::vector<std::string> wrapper;
  for (std::string w; words >> w;) wrapper.push_back(w);
  if (wrapper.empty() || i / 2 % 2 == 0) return {};
  wrapper.push_back(game.drop_dir(c.node));
  return wrapper;
}

// Every fourth node (3, 7, ...) visits in the first round only, so its
// caller (shared with node i + nodes/2 when that is one too) stays under
// the day's limit.
bool visits_in(int i, int round) { return i % 4 != 3 || round == 0; }

std::string ledger_of_another_day(const std::vector<soak::Caller>& callers) {
  std::string bytes;
  for (const soak::Caller& c : callers) {
    TurnRecord r =
        make_turn_record(c.user_name.c_str(), static_cast<int16_t>(soak::today() % 28 + 1));
    r.turns = kTurnsPerDay;
    const auto record = encode_turn_record(r);
    bytes.append(record.begin(), record.end());
  }
  return bytes;
}

struct Round {
  std::vector<soak::Visit> visits;
  double wall_ms = 0;
  double active_ms = 0;  // the start to the last closing screen
};

Round run_round(const soak::HostGame& game, const std::vector<soak::Caller>& callers,
                const std::vector<int>& who) {
  Round round;
  round.visits.resize(who.size());
  std::latch go(static_cast<std::ptrdiff_t>(who.size()) + 1);
  std::vector<std::thread> threads;
  for (size_t k = 0; k < who.size(); ++k) {
    threads.emplace_back([&, k] {
      go.arrive_and_wait();
      soak::VisitPlan plan;
      plan.wrapper = wrapper_of(game, callers[who[k]], who[k]);
      round.visits[k] = soak::run_visit(game, callers[who[k]], plan);
    });
  }
  const int64_t start = soak::now_us();
  go.arrive_and_wait();
  for (auto& t : threads) t.join();
  round.wall_ms = static_cast<double>(soak::now_us() - start) / 1000.0;
  for (const soak::Visit& v : round.visits) {
    const double lag = static_cast<double>(v.started_us - start) / 1000.0;
    round.active_ms = std::max(round.active_ms, lag + v.active_ms);
  }
  return round;
}

struct Solo {
  double wall_ms = 0, active_ms = 0;
};

// One full visit alone on its own host game: the median of a few.
Solo solo_visit() {
  soak::HostGame game(kTurnsPerDay, 1, soak_root("solo/"));
  std::vector<double> times, active;
  for (int n = 0; n < 5; ++n) {
    soak::Caller c;
    c.node = 2;
    c.user_name = "Solo Caller " + std::to_string(n);
    if (!game.add(c)) return {};
    const soak::Visit v = soak::run_visit(game, c);
    if (v.outcome != soak::Outcome::full) return {};
    times.push_back(v.wall_ms);
    active.push_back(v.active_ms);
  }
  std::sort(times.begin(), times.end());
  std::sort(active.begin(), active.end());
  return {times[times.size() / 2], active[active.size() / 2]};
}

TEST(Soak, ManyNodesVisitAtOnceOnOneHostGame) {
  const int nodes = env_number("TAVR_SOAK_NODES", long_soak() ? 64 : 8);
  const int rounds = env_number("TAVR_SOAK_ROUNDS", long_soak() ? 50 : 5);
  const int day = soak::today();
  soak::HostGame game(kTurnsPerDay, 1, soak_root("game/"));
  ASSERT_TRUE(game.ok());
  std::vector<soak::Caller> callers;
  for (int i = 0; i < nodes; ++i) {
    callers.push_back(caller_of(i, nodes));
    ASSERT_TRUE(game.add(callers.back()));
  }
  // Yesterday's ledger, with every caller's visits used up: the first
  // visits of the day, all at once, must start the day afresh.
  ASSERT_TRUE(game.write("door/TAVR.DAT", ledger_of_another_day(callers)));
  // The news as a DOS program leaves it: the launch entry, then a Ctrl-Z.
  ASSERT_TRUE(game.write(
      "host/PWL.NWS", std::string(soak::kLaunchLine) + "\r\n" + soak::kNewsSeparator + "\r\n\x1a"));

  const Solo solo = solo_visit();
  std::map<std::string, int> visits;    // by lower-case user name
  std::map<std::string, int> full;      // visits let in, as the callers saw them
  std::map<int, int> awards_by_player;  // awards seen on the callers' screens
  std::vector<double> round_ms;
  Round first;
  for (int r = 0; r < rounds; ++r) {
    std::vector<int> who;
    for (int i = 0; i < nodes; ++i) {
      if (visits_in(i, r)) who.push_back(i);
    }
    const Round round = run_round(game, callers, who);
    if (r == 0) first = round;
    round_ms.push_back(round.wall_ms);
    for (size_t k = 0; k < who.size(); ++k) {
      const soak::Caller& c = callers[who[k]];
      const soak::Visit& v = round.visits[k];
      ASSERT_NE(v.outcome, soak::Outcome::failed)
          << "round " << r << ", node " << c.node << ": " << v.why << "\noutput:\n"
          << v.output;
      ++visits[soak::lower(c.user_name)];
      if (v.outcome == soak::Outcome::full) ++full[soak::lower(c.user_name)];
      awards_by_player[c.player] += v.awards;
      EXPECT_FALSE(v.note_message) << "node " << c.node;
    }
  }
  // Counts, names and days only hold when the run stayed within one day.
  if (soak::today() != day) GTEST_SKIP() << "the day changed during the soak";

  // Every caller let in once per visit, up to the day's limit, and turned
  // away after: what the callers got, whatever the ledger ends up saying.
  for (const auto& [name, count] : visits) {
    EXPECT_EQ(full[name], std::min(count, kTurnsPerDay)) << name << " visited " << count;
  }
  // A shared directory's caches on this machine may lag the other client's
  // last writes by a second; the files are read after that.
  if (!env_text("TAVR_SOAK_ROOT").empty()) std::this_thread::sleep_for(std::chrono::seconds(2));

  // Every caller counted once per visit, up to the day's limit.
  std::string why;
  std::vector<soak::LedgerRecord> ledger;
  ASSERT_TRUE(soak::parse_ledger(game.read("door/TAVR.DAT"), ledger, why)) << why;
  std::map<std::string, int> turns;
  for (const auto& record : ledger) {
    EXPECT_EQ(record.day, day) << record.name;
    EXPECT_EQ(turns.count(soak::lower(record.name)), 0u) << "two records for " << record.name;
    turns[soak::lower(record.name)] = record.turns;
  }
  for (const auto& [name, count] : visits) {
    EXPECT_EQ(turns[name], std::min(count, kTurnsPerDay)) << name << " visited " << count;
  }
  EXPECT_EQ(turns.size(), visits.size());

  // Every note whole and readable, one per award; each award once in the news.
  std::vector<std::string> note_texts;
  for (const auto& [player, awards] : awards_by_player) {
    std::vector<std::string> texts;
    ASSERT_TRUE(soak::check_notes(game.read("host/NOTE." + std::to_string(player)), texts, why))
        << "NOTE." << player << ": " << why;
    EXPECT_EQ(static_cast<int>(texts.size()), awards) << "NOTE." << player;
    note_texts.insert(note_texts.end(), texts.begin(), texts.end());
  }
  std::vector<std::string> news;
  int launches = 0;
  ASSERT_TRUE(soak::check_news(game.read("host/PWL.NWS"), news, launches, why)) << why;
  EXPECT_EQ(launches, 1);
  std::sort(news.begin(), news.end());
  std::sort(note_texts.begin(), note_texts.end());
  EXPECT_EQ(news.size(), note_texts.size());
  EXPECT_TRUE(news == note_texts) << "the news and the notes tell different awards";

  std::sort(round_ms.begin(), round_ms.end());
  const double median_round = round_ms[round_ms.size() / 2];
  int let_in = 0, allowed = 0;
  for (const auto& [name, count] : visits) {
    let_in += full[name];
    allowed += std::min(count, kTurnsPerDay);
  }
  std::printf(
      "soak: %d nodes x %d rounds, %d full visits (%d allowed), %zu note records, "
      "%zu news entries\n",
      nodes, rounds, let_in, allowed, note_texts.size(), news.size());
  std::printf("soak: one visit alone %.1f ms (%.1f ms before the closing screen's pause)\n",
              solo.wall_ms, solo.active_ms);
  std::printf("soak: first round, all full visits: %.1f ms (%.1f ms); median round %.1f ms\n",
              first.wall_ms, first.active_ms, median_round);
  std::vector<double> active;
  for (const soak::Visit& v : first.visits) active.push_back(v.active_ms);
  std::sort(active.begin(), active.end());
  std::printf(
      "soak: first round, each visit before the closing pause: min %.1f, median %.1f, "
      "max %.1f ms\n",
      active.front(), active[active.size() / 2], active.back());
  if (solo.wall_ms > 0 && solo.active_ms > 0) {
    std::printf(
        "soak: %d nodes at once / one visit = %.2f wall (goal at most 1.5), %.2f for "
        "the part before the closing pause\n",
        nodes, first.wall_ms / solo.wall_ms, first.active_ms / solo.active_ms);
  }
}

}  // namespace
