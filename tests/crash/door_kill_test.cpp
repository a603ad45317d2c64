// Door processes killed with SIGKILL at random moments of their visits, many
// at once on one host game: afterwards the ledger, the note files and the
// news file still read whole, and a visit after the kills goes through.
//
// Now and then midnight passes, so kills fall into the first visits of a
// day (which empty the ledger) as well. The normal test run kills 200 visits. The long run and a
// failure's rerun:
//   TAVR_CRASH=full build/bin/crash_test --gtest_filter='DoorKill*'   (2000 kills)
//   TAVR_CRASH_SEED=<seed printed by the failing run> build/bin/crash_test
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "door/hostlink/info_file.h"
#include "door/hostlink/note_record.h"
#include "door/hostlink/share.h"
#include "door/hostlink/turn_record.h"
#include "tests/crash/crash_config.h"
#include "tests/soak/host_game.h"

namespace {

constexpr int kWorkers = 12;
constexpr int kPlayers = 3;

soak::Caller caller(int worker, const std::string& name) {
  soak::Caller c;
  c.node = 2 + worker;
  c.user_name = name;
  c.player = 100 + worker % kPlayers;
  c.door32 = worker % 4 == 1;
  return c;
}

// The days of the run: even while a day lasts, odd while midnight is being
// written. A visit that starts and ends in the same even number lay within
// one day.
std::atomic<int> day_number{0};

// Midnight passes: the ledger holds yesterday's callers, whose visits were
// used up (written under the ledger's lock, as a node would).
void midnight(const soak::HostGame& game) {
  ++day_number;
  struct Done {
    ~Done() { ++day_number; }
  } done;
  const int16_t yesterday = static_cast<int16_t>(soak::today() % 28 + 1);
  std::string bytes;
  for (int n = 0; n < 5; ++n) {
    TurnRecord r = make_turn_record(("Yesterday " + std::to_string(n)).c_str(), yesterday);
    r.turns = 4;
    const auto record = encode_turn_record(r);
    bytes.append(record.begin(), record.end());
  }
  platform::File ledger = share_open_create(game.door_dir() + "TAVR.DAT", "wb");
  if (ledger.is_open()) ledger.write(bytes.data(), bytes.size());
}

// What one visit got, by the day numbers it started and ended in.
struct Seen {
  std::string name;  // lower case
  int first_day = 0, last_day = 0;
  bool let_in = false;       // the bar's entrance was shown
  bool turned_away = false;  // "Maximum turns for today!"
};

// Nobody let in more often than the day's limit on one day, and nobody
// turned away before the day's visits were used up: of the visits that
// were running at some moment of that day (only they can have counted in
// it), at least the limit's worth were not turned away themselves. Killed
// visits may have been counted or not, so a day is judged on what the
// callers saw: a caller let in 8 times shows here whatever the ledger says.
void expect_days_counted(const std::vector<Seen>& seen, int limit) {
  std::map<std::pair<std::string, int>, int> let_in;
  for (const Seen& v : seen) {
    if (v.let_in && v.first_day == v.last_day && v.first_day % 2 == 0)
      ++let_in[{v.name, v.first_day}];
  }
  for (const auto& [day, count] : let_in) {
    EXPECT_LE(count, limit) << day.first << " let in " << count << " times on day " << day.second;
  }
  for (const Seen& v : seen) {
    if (!v.turned_away || v.first_day != v.last_day || v.first_day % 2 != 0) continue;
    int could_count = 0;
    for (const Seen& o : seen) {
      could_count += o.name == v.name && !o.turned_away && o.first_day <= v.first_day &&
                     v.first_day <= o.last_day;
    }
    EXPECT_GE(could_count, limit) << v.name << " turned away on day " << v.first_day;
  }
}

// Every file the visits share, read as the host game and the next visit read
// it; `visits` gives how many visits each (lower-case) name started.
void expect_files_whole(const soak::HostGame& game, const std::map<std::string, int>& visits) {
  std::string why;
  std::vector<soak::LedgerRecord> ledger;
  ASSERT_TRUE(soak::parse_ledger(game.read("door/TAVR.DAT"), ledger, why)) << why;
  std::map<std::string, int> seen;
  for (const auto& record : ledger) {
    const std::string name = soak::lower(record.name);
    EXPECT_EQ(seen[name]++, 0) << "two records for " << record.name;
    // Every record belongs to the day of record 1: yesterday's ledger as it
    // was (no visit has started the day yet), or today's alone.
    EXPECT_EQ(record.day, ledger[0].day) << record.name;
    if (record.day != soak::today()) {
      EXPECT_EQ(name.rfind("yesterday", 0), 0u) << record.name;
      continue;
    }
    const auto started = visits.find(name);
    ASSERT_NE(started, visits.end()) << "a record for nobody: \"" << record.name << "\"";
    EXPECT_GE(record.turns, 1) << record.name;
    EXPECT_LE(record.turns, std::min(started->second, 4)) << record.name;
  }
  for (int p = 0; p < kPlayers; ++p) {
    std::vector<std::string> texts;
    EXPECT_TRUE(soak::check_notes(game.read("host/NOTE." + std::to_string(100 + p)), texts, why))
        << "NOTE." << 100 + p << ": " << why;
  }
  std::vector<std::string> news;
  int launches = 0;
  EXPECT_TRUE(soak::check_news(game.read("host/PWL.NWS"), news, launches, why)) << why;
  EXPECT_EQ(launches, 1);
}

TEST(DoorKill, AtRandomMomentsOfVisitsLeavesEveryFileWhole) {
  const crash::Config config = crash::config();
  const int kills = config.full ? 2000 : 200;
  std::printf("crash: seed %llu (TAVR_CRASH_SEED=%llu reruns it)\n",
              static_cast<unsigned long long>(config.seed),
              static_cast<unsigned long long>(config.seed));
  soak::HostGame game(4, 1);
  ASSERT_TRUE(game.ok());

  // How long the part of a visit that writes files takes, alone: the kills
  // fall within three times that (the closing screen's pause after it
  // writes nothing).
  ASSERT_TRUE(game.add(caller(0, "Measured Caller")));
  const soak::Visit measured = soak::run_visit(game, caller(0, "Measured Caller"));
  ASSERT_EQ(measured.outcome, soak::Outcome::full) << measured.why;
  const int64_t window_us =
      std::max<int64_t>(3000, static_cast<int64_t>(measured.active_ms * 3000));

  std::mutex mutex;
  std::map<std::string, int> visits = {{"measured caller", 1}};
  std::vector<std::string> failures;
  std::vector<Seen> seen;
  std::atomic<int> killed{0}, finished{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&, w] {
      std::mt19937_64 random(config.seed + static_cast<uint64_t>(w));
      for (int j = 0; killed.load() < kills; ++j) {
        // Half the visits by callers of their own (full visits that write
        // notes and news), half by four callers shared by every node (their
        // ledger records are counted by many at once).
        const std::string name = random() % 2 == 0
                                     ? "Killed " + std::to_string(w) + "-" + std::to_string(j)
                                     : "Shared Caller " + std::to_string(random() % 4);
        const soak::Caller c = caller(w, name);
        if (random() % 40 == 0) midnight(game);
        soak::VisitPlan plan;
        plan.kill_after_us = static_cast<int64_t>(random() % static_cast<uint64_t>(window_us));
        {
          std::lock_guard<std::mutex> lock(mutex);
          ++visits[soak::lower(name)];
        }
        if (!game.add(c)) return;
        Seen what{soak::lower(name), day_number.load()};
        const soak::Visit v = soak::run_visit(game, c, plan);
        what.last_day = day_number.load();
        what.let_in = v.output.find("eturn to Streets") != std::string::npos;
        what.turned_away = v.outcome == soak::Outcome::turns_used;
        {
          std::lock_guard<std::mutex> lock(mutex);
          seen.push_back(what);
        }
        if (v.outcome == soak::Outcome::killed) {
          ++killed;
        } else if (v.outcome == soak::Outcome::failed) {
          std::lock_guard<std::mutex> lock(mutex);
          failures.push_back("node " + std::to_string(c.node) + ": " + v.why);
        } else {
          ++finished;
        }
      }
    });
  }
  for (auto& t : workers) t.join();
  std::printf("crash: %d visits killed within %lld us of their start, %d ended before the kill\n",
              killed.load(), static_cast<long long>(window_us), finished.load());
  for (const std::string& f : failures) ADD_FAILURE() << f;
  expect_files_whole(game, visits);
  expect_days_counted(seen, 4);
  size_t notes = 0;
  for (int p = 0; p < kPlayers; ++p)
    notes += game.read("host/NOTE." + std::to_string(100 + p)).size();
  const std::string news = game.read("host/PWL.NWS");
  std::printf("crash: the killed visits left %zu ledger records, %zu notes, %zu news lines\n",
              game.read("door/TAVR.DAT").size() / 41, notes / 715,
              static_cast<size_t>(std::count(news.begin(), news.end(), '\n')));

  // Nothing was left held or broken: the next caller walks through.
  const soak::Caller after = caller(0, "After The Kills");
  ASSERT_TRUE(game.add(after));
  const soak::Visit v = soak::run_visit(game, after);
  EXPECT_EQ(v.outcome, soak::Outcome::full) << v.why << "\n" << v.output;
  ++visits["after the kills"];
  expect_files_whole(game, visits);

  // And the ledger the kills left still counts: one more caller on six
  // nodes at once is let in four times and turned away twice.
  std::vector<soak::Visit> last(6);
  std::vector<std::thread> nodes;
  for (int n = 0; n < 6; ++n) {
    const soak::Caller c = caller(n, "Counted After The Kills");
    ASSERT_TRUE(game.add(c));
    nodes.emplace_back([&, n, c] { last[n] = soak::run_visit(game, c); });
  }
  for (auto& t : nodes) t.join();
  int full = 0, turned_away = 0;
  for (const soak::Visit& l : last) {
    full += l.outcome == soak::Outcome::full;
    turned_away += l.outcome == soak::Outcome::turns_used;
    EXPECT_NE(l.outcome, soak::Outcome::failed) << l.why;
  }
  EXPECT_EQ(full, 4);
  EXPECT_EQ(turned_away, 2);
  visits["counted after the kills"] += 6;
  expect_files_whole(game, visits);
}

}  // namespace

// What a writer killed in the middle of its write (a kill lands between the
// pages of one write) leaves at the end of a file, and what the next visit
// must make of it.
class TornTail : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(game.ok());
    ASSERT_TRUE(game.add(c));
  }
  soak::Visit visit() {
    soak::Visit v = soak::run_visit(game, c);
    EXPECT_EQ(v.outcome, soak::Outcome::full) << v.why << "\n" << v.output;
    return v;
  }
  soak::HostGame game{4, 1};
  soak::Caller c = caller(0, "After A Torn Write");
};

// The note file ends in part of a record: the next note goes on the record
// boundary, over the torn part, so the host game reads every record whole.
TEST_F(TornTail, NotePartOfARecordIsOverwrittenByTheNextNote) {
  std::vector<std::string> texts;
  std::string why;
  ASSERT_TRUE(game.add(caller(0, "Writes One Note")));
  visit();  // two whole notes of a first visit
  const std::string whole = game.read("host/NOTE.100");
  ASSERT_EQ(whole.size(), 2 * NOTE_RECORD_SIZE);
  ASSERT_TRUE(game.write("host/NOTE.100", whole + whole.substr(0, 300)));
  ASSERT_TRUE(game.add(c));
  visit();
  const std::string after = game.read("host/NOTE.100");
  EXPECT_EQ(after.size(), 4 * NOTE_RECORD_SIZE);
  EXPECT_EQ(after.substr(0, whole.size()), whole);
  EXPECT_TRUE(soak::check_notes(after, texts, why)) << why;
}
