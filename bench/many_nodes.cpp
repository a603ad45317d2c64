/*
 * Stages a crowd of scripted callers against one shared host directory and audits the files they
 * leave behind. Three visits in a row, on a directory of their own, give the baseline. Then one
 * thread per caller is held at a latch, released together and joined. After the join the results
 * are summed by name and by player, and the ledger, the note files and the news file are checked
 * against those sums.
 */
#include "bench/many_nodes.h"

#include <cctype>
#include <chrono>
#include <ctime>
#include <latch>
#include <map>
#include <thread>
#include <vector>

#include "bench/cat_cost.h"
#include "bench/nodes.h"
#include "bench/visit_setup.h"
#include "door/hostlink/info_file.h"
#include "door/hostlink/note_record.h"
#include "door/hostlink/share.h"
#include "door/hostlink/turn_record.h"

namespace bench {

namespace {

constexpr int kTurnsPerDay = 4;

std::string lower(std::string text) {
  // tolower is undefined for negative values, which a plain char above 0x7F can be; hence the
  // cast.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The day of the doors' clock (it starts at kStartSeconds, bench/visit_setup.h).
int today() {
  const std::time_t now = static_cast<std::time_t>(bench::kStartSeconds);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_mday;
}

Caller caller_of(int i, int nodes) {
  // With 8 nodes there are 4 names and 2 players: callers 0 and 4 are both number 0 in different
  // letter case, and callers 0, 2, 4 and 6 share player 100. The lower limit of 1 keeps the modulo
  // from dividing by zero on a small board.
  const int names = std::max(1, nodes / 2);
  Caller c;
  c.node = 2 + i;
  c.user_name = (i < names ? "Caller Number " : "cALLER nUMBER ") + std::to_string(i % names);
  c.player = 100 + i % std::max(1, nodes / 4);
  return c;
}

// The visits run one after another on node 2, each under a new name, so none uses up another's
// turns. On failure the result is 0, the reason is in `why` and `active_ms` is left as it was.
double solo_visit(const std::string& exe, std::string* why, double* active_ms) {
  HostGame game(exe, kTurnsPerDay, 1);
  std::vector<double> walls, active;
  for (int n = 0; n < 3; ++n) {
    Caller c;
    c.node = 2;
    c.user_name = "Solo Caller " + std::to_string(n);
    if (!game.ok() || !game.add(c)) return *why = "cannot set up the host game", 0;
    RemoteVisit v = remote_visit(game, c);
    if (!v.ok) return *why = "the visit alone: " + v.why, 0;
    walls.push_back(v.wall_ms);
    active.push_back(v.active_ms);
  }
  *active_ms = median(active);
  return median(walls);
}

// Every caller counted once per visit (up to the day's limit), today.
bool check_ledger(const std::string& bytes, const std::map<std::string, int>& visits,
                  ManyNodes& m) {
  if (bytes.size() % TURN_RECORD_SIZE) return m.why = "ledger size no multiple of 41", false;
  std::map<std::string, int> turns;
  for (size_t at = 0; at < bytes.size(); at += TURN_RECORD_SIZE) {
    TurnRecord r = decode_turn_record(reinterpret_cast<const unsigned char*>(bytes.data() + at));
    if (r.day != today()) return m.why = std::string("ledger day wrong for ") + r.name, false;
    if (!turns.emplace(lower(r.name), r.turns).second)
      return m.why = std::string("two ledger records for ") + r.name, false;
  }
  // Counted before the loop below, where turns[name] adds an entry of 0 for a name the ledger
  // lacks. Such a name fails there, as its visit count is at least 1, which leaves the final size
  // check to catch extra names.
  m.ledger_records = turns.size();
  for (const auto& [name, count] : visits) {
    if (turns[name] != std::min(count, kTurnsPerDay))
      return m.why = name + ": " + std::to_string(turns[name]) + " turns", false;
  }
  return turns.size() == visits.size() || (m.why = "ledger holds other names", false);
}

// One record per award in each note file; two news lines per award.
bool check_notes_and_news(const HostGame& game, const std::map<int, int>& awards_by_player,
                          ManyNodes& m) {
  for (const auto& [player, awards] : awards_by_player) {
    const size_t size = game.read("host/NOTE." + std::to_string(player)).size();
    if (size % NOTE_RECORD_SIZE || size / NOTE_RECORD_SIZE != static_cast<size_t>(awards))
      return m.why = "NOTE." + std::to_string(player) + " holds " + std::to_string(size) +
                     " bytes for " + std::to_string(awards) + " awards",
             false;
    m.note_records += size / NOTE_RECORD_SIZE;
  }
  const std::string news = game.read("host/PWL.NWS");
  size_t ends = 0;
  for (size_t at = news.find("\r\n"); at != std::string::npos; at = news.find("\r\n", at + 2))
    ++ends;
  m.news_lines = ends;
  // A finished visit answers two awards, so 8 nodes make 16 awards and must leave 34 line ends.
  if (ends != 2 + 2 * static_cast<size_t>(m.awards))  // the launch entry, then two per award
    return m.why = "PWL.NWS holds " + std::to_string(ends) + " lines", false;
  return true;
}

}  // namespace

ManyNodes run_many_nodes(const std::string& exe, int nodes) {
  ManyNodes m;
  m.nodes = nodes;
  m.solo_ms = solo_visit(exe, &m.why, &m.solo_active_ms);
  HostGame game(exe, kTurnsPerDay, 1);
  std::vector<Caller> callers;
  for (int i = 0; i < nodes; ++i) {
    callers.push_back(caller_of(i, nodes));
    if (!game.ok() || !game.add(callers.back())) return m.why = "cannot set up", m;
  }
  // Sized before the threads start, so no element moves while each thread writes its own without a
  // lock.
  std::vector<RemoteVisit> visits(callers.size());
  // The extra place is the main thread's: no visit can begin until it arrives, which it does after
  // reading the clock.
  std::latch go(static_cast<std::ptrdiff_t>(callers.size()) + 1);
  std::vector<std::thread> threads;
  for (size_t k = 0; k < callers.size(); ++k) {
    threads.emplace_back([&, k] {
      go.arrive_and_wait();
      visits[k] = remote_visit(game, callers[k], 60000);
    });
  }
  const auto start = std::chrono::steady_clock::now();
  go.arrive_and_wait();
  for (auto& t : threads) t.join();
  m.all_ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

  std::map<std::string, int> visits_by_name;
  std::map<int, int> awards_by_player;
  for (size_t k = 0; k < callers.size(); ++k) {
    if (!visits[k].ok) {
      if (m.why.empty()) m.why = "node " + std::to_string(callers[k].node) + ": " + visits[k].why;
      continue;
    }
    ++m.visits_ok;
    m.all_active_ms = std::max(m.all_active_ms, visits[k].active_ms);
    ++visits_by_name[lower(callers[k].user_name)];
    awards_by_player[callers[k].player] += visits[k].awards;
    m.awards += visits[k].awards;
  }
  // A failed visit is missing from the sums but may still have written to the files, so they are
  // checked only when every visit succeeded.
  m.counts_ok = m.visits_ok == nodes &&
                check_ledger(game.read("door/TAVR.DAT"), visits_by_name, m) &&
                check_notes_and_news(game, awards_by_player, m);
  return m;
}

}  // namespace bench
