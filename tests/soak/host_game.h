// A host game's directory with many nodes, the door installed beside it, and
// scripted callers who visit the bar on those nodes: shared by the soak test
// (many nodes at once) and the crash tests (visits killed half-way).
//
//   <root>/door/      TAVR.EXE, TAVR.CFG, TAVR.DAT (the visit ledger)
//   <root>/host/      INFO.<node>, PWL<node>.CFG, NOTE.<player>, PWL.NWS
//   <root>/drop<n>/   the board's drop file for node n (DOOR.SYS or DOOR32.SYS);
//                     the door is started in this directory
#pragma once

#include <cstdint>
#include <map>
#include <shared_mutex>
#include <string>
#include <vector>

#include "tests/harness/terminal.h"

namespace soak {

// One node's caller: the board's user (drop file) and the host game's dog
// (INFO.<node>).
struct Caller {
  int node = 2;
  std::string user_name;  // as the board writes it in the drop file
  int player = 1;         // INFO line 1: names NOTE.<player>
  bool door32 = false;    // DOOR32.SYS (comm type 0, handle -1) instead of DOOR.SYS
  bool pty = false;       // the caller on a pseudo-terminal instead of pipes
  int level = 1;
  long bones = 100000;
  int fleas = 10;
};

// The first line of the launch announcement the utility writes, and the
// separator line every news entry ends with.
extern const char* const kLaunchLine;
extern const char* const kNewsSeparator;

class HostGame {
 public:
  // A fresh directory tree with the door installed (turns per day, news),
  // under the system's temporary folder or, when given, in `root` (an
  // existing, empty directory ending in '/': a small file system, say).
  HostGame(int turns_per_day, int news, const std::string& root = "");
  bool ok() const { return ok_; }

  // Writes INFO.<node>, PWL<node>.CFG and the drop file for `caller`.
  bool add(const Caller& caller);

  const std::string& root() const { return root_; }
  std::string door_dir() const { return root_ + "door/"; }
  std::string host_dir() const { return root_ + "host/"; }
  std::string drop_dir(int node) const { return root_ + "drop" + std::to_string(node) + "/"; }
  std::string exe() const { return door_dir() + "TAVR.EXE"; }
  // A file below root(), byte for byte ("" when missing).
  std::string read(const std::string& relative) const;
  bool write(const std::string& relative, const std::string& bytes) const;
  // The command line a board uses for `caller`, optionally behind a wrapper
  // (a program that sets limits, then runs the rest of its arguments).
  harness::Options options(const Caller& caller,
                           const std::vector<std::string>& wrapper = {}) const;

 private:
  bool make_directory(const std::string& relative) const;

  harness::TestDir dir_;
  std::string root_;
  bool ok_ = false;
};

// Tests here start programs from many threads, and copy programs in as
// well. A child forked while another thread holds a copy's file open for
// writing keeps that descriptor until it execs, and the copy then fails to
// start (ETXTBSY). So copies of a program take this lock exclusively and
// program starts take it shared.
std::shared_mutex& program_copy_lock();

std::string info_file(const Caller& caller);
std::string door_sys(const Caller& caller);
std::string door32_sys(const Caller& caller);

// How a visit went.
enum class Outcome {
  full,        // walked in, talked, ordered, left through the closing screen
  turns_used,  // turned away: the day's visits were used up
  killed,      // killed on purpose (kill_after_us)
  failed,      // anything else: a screen that never came, a bad exit code
};

struct Visit {
  Outcome outcome = Outcome::failed;
  int exit_code = harness::kStillRunning;
  int awards = 0;             // award messages answered (talk and meal)
  bool note_message = false;  // "Can't open file: " was shown
  double wall_ms = 0;         // start to exit
  double active_ms = 0;       // start to the closing screen (before its 2-second pause)
  int64_t started_us = 0;     // now_us() at the start
  std::string why;            // for failed: what went wrong
  std::string output;         // every byte the door sent
};

struct VisitPlan {
  // Kill -9 the door this long after it was started; -1: never.
  int64_t kill_after_us = -1;
  // Longest wait for any one screen.
  int step_timeout_ms = 30000;
  std::vector<std::string> wrapper;
};

// One scripted visit on pipes or a pseudo-terminal: answers the terminal
// probe (on pipes) and every "PAW A KEY!" pause; goes in, talks, orders
// meal A, leaves the bar and the street.
Visit run_visit(const HostGame& game, const Caller& caller, const VisitPlan& plan = {});

// One scripted visit (in, talk, meal A, out) by this build's door and by
// another build of it, `other_exe` behind `other.wrapper` (Wine, qemu-user),
// each on a host game of its own with the same files, started together:
// the door seeds its random picks (the waiter, the talk's outcome) with the
// second it starts in. The two doors must send the caller the same bytes.
struct VisitPair {
  Visit native, other;
};
VisitPair play_beside(const std::string& other_exe, const VisitPlan& other);

// ---- Checks of the shared files -------------------------------------------

struct LedgerRecord {
  std::string name;
  int day = 0;
  int turns = 0;
};
// The ledger's records; false (with `why`) when its size is no multiple of
// 41 bytes. A missing ledger is empty.
bool parse_ledger(const std::string& bytes, std::vector<LedgerRecord>& out, std::string& why);
std::string lower(std::string text);

// Every record of a note file checked: first word 0, change codes the host
// game reads, extra code "0", a heading of the two kinds, a message text
// ending in "!  `n". `texts` gets each message without that ending.
bool check_notes(const std::string& bytes, std::vector<std::string>& texts, std::string& why);

// PWL.NWS as whole two-line entries: a news line of the door (or the
// utility's launch line) followed by the separator, CR LF after each; one
// Ctrl-Z may end the file.
// `messages` gets the award message of each door entry; `launches` counts
// launch entries.
bool check_news(const std::string& bytes, std::vector<std::string>& messages, int& launches,
                std::string& why);

// Today's day of the month, as the ledger stores it.
int today();
int64_t now_us();

}  // namespace soak
