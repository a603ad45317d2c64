// The benchmarks: what a visit costs, each figure a ratio against something
// measured in the same run (or an absolute goal the machine hardly moves),
// printed as one table.
//
//   visit_bench [TAVR.EXE] [--runs N] [--growth-runs N] [--nodes N] [--only ROWS] [--skip-wait]
//   [--hold-ms MS] [--dump DIR]
//
// TAVR.EXE is the benchmarks' build (bin/bench/): the shipped program with
// a wall clock that starts at bench::kStartSeconds, so every visit draws the
// same random picks and sends the same bytes.
//
// 1. Bytes to the caller for a full remote visit in ANSI and in AVATAR
//    (node 1, DOOR32.SYS emulation 1 and 2, pipes) against the least those
//    screens can cost (bench/stream_cost.h).
// 2. CPU of a full local visit (node 0, keys on a pipe) against /bin/cat
//    passing the same bytes in the same writes, beside the floors (a static
//    C and a static C++ program passing them); peak memory; the system calls
//    of each visit (strace).
// 2b. Growth: the same visit with a large ledger, thousands of other notes
//    or a large news file against one with a small one.
// 3. CPU of a node that waits 20 seconds for a ledger another node holds.
// 4. Many nodes (2 to N+1) visiting at once on one host directory against
//    one visit alone, with the shared files checked afterwards.
// CPU and peak memory are the kernel's account of the child (wait4).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "bench/cat_cost.h"
#include "bench/many_nodes.h"
#include "bench/nodes.h"
#include "bench/stream_cost.h"
#include "bench/visit_setup.h"
#include "bench/watched_visit.h"
#include "door/hostlink/turn_record.h"
#include "door/kit/codes/encode.h"
#include "platform/clock.h"
#include "tests/harness/terminal.h"

namespace {

using bench::Step;

const std::vector<Step> kRefusedForBones = {{"PAW A KEY!", "x"}, {"PAW A KEY!", "x"}};

// Title, entrance, bar menu, talk (its award pauses), order meal B (its
// award pauses), back out to the street and home.
const std::vector<Step> kFullVisit = {
    {"PAW A KEY!", "x"}, {"Bones in PAW", "G"},          {"Here are your choices", "T"},
    {"PAW A KEY!", "x"}, {"Here are your choices", "O"}, {"BONES IN PAW", "B"},
    {"PAW A KEY!", "x"}, {"Here are your choices", "Q"}, {"Bones in PAW", "R"},
};

const std::vector<Step> kAdmittedAndLeave = {{"PAW A KEY!", "x"}, {"Bones in PAW", "R"}};

bench::Visit visit_of(const std::vector<Step>& steps) {
  bench::Visit visit;
  visit.steps = steps;
  return visit;
}

struct Options {
  std::string exe = harness::shipped_program("bench/TAVR.EXE");
  // Rounds of the CPU rows: each round one visit, then its two cat runs and
  // a run of each floor, so all see the machine as it is at the time. The
  // gate is on the median of the rounds' visits against the median of the
  // cat runs; 21 rounds keep the median within a few per cent on a machine
  // whose single runs spread by half (see bench/RESULTS.md).
  int runs = 21;
  int cat_runs = 42;  // shared out between the visits
  // Rounds of each growth row, the small visit and the large taking turns.
  // 21 as well: at 9, a row with the same files on both sides gave 0.96 to
  // 1.07 from run to run, half the margin of the rows' 1.2.
  int growth_runs = 21;
  int nodes = 256;
  bool wait = true;
  int hold_ms = 20000;
  std::string dump_dir;  // --dump DIR: the visits' bytes are saved there
  // --only ROWS: some of bytes,cpu,calls,growth,wait,nodes,watched (all by default)
  std::string only;
  bool wants(const char* rows) const {
    return only.empty() ||
           ("," + only + ",").find("," + std::string(rows) + ",") != std::string::npos;
  }
};

enum class Result { pass, fail, none };

struct Row {
  std::string measure, value, goal;
  Result result = Result::none;
};

std::vector<Row> table;
std::vector<std::string> notes;

std::string fixed(double value, int digits) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", digits, value);
  return text;
}

void add_row(const std::string& measure, const std::string& value, const std::string& goal,
             bool ok) {
  table.push_back({measure, value, goal, ok ? Result::pass : Result::fail});
}

void add_note(const std::string& text) { notes.push_back(text); }

void fail_row(const std::string& measure, const std::string& goal, const std::string& why) {
  table.push_back({measure, "failed", goal, Result::fail});
  add_note(measure + ": " + why);
}

void dump(const Options& o, const std::string& name, const std::string& bytes) {
  if (o.dump_dir.empty()) return;
  FILE* f = std::fopen((o.dump_dir + "/" + name).c_str(), "wb");
  if (!f) return;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// ---- 1. bytes against the lower bound ------------------------------------

void bytes_rows(const Options& o, const char* name, int emulation, bench::Protocol protocol) {
  const std::string measure = std::string("bytes / lower bound, ") + name + " visit";
  bench::HostGame game(o.exe, 4, 1);
  bench::Caller caller;
  caller.emulation = emulation;
  if (!game.ok() || !game.add(caller)) return fail_row(measure, "<= 1.05", "cannot set up");
  bench::RemoteVisit v = bench::remote_visit(game, caller);
  if (!v.ok) return fail_row(measure, "<= 1.05", v.why);
  dump(o, std::string(name) + ".out", v.output);
  const bench::StreamCost c = bench::measure_stream(v.output, protocol);
  add_row(measure, fixed(c.ratio(), 3), "<= 1.05", c.ratio() <= 1.05);
  add_row(std::string("attribute sequences changing nothing, ") + name, std::to_string(c.no_change),
          "0", c.no_change == 0);
  add_row(std::string("characters in the terminal's default colours, ") + name,
          std::to_string(c.in_default), "0", c.in_default == 0);
  add_note(std::string(name) + ": " + std::to_string(c.total) + " bytes sent, lower bound " +
           std::to_string(c.lower_bound()) + " = " + std::to_string(c.visible) + " visible + " +
           std::to_string(c.other) + " other (line ends, probe, cursor) + " +
           std::to_string(c.bound_attr) + " for " + std::to_string(c.changes) +
           " changes; attributes sent " + std::to_string(c.attr_bytes) + " bytes in " +
           std::to_string(c.attr_sequences) + " sequences (" + std::to_string(c.superseded) +
           " replaced before anything showed)");
}

// The kit's encoder for every change of attribute (from unknown or any
// attribute to any other) against the shortest sequence for it.
void encoder_note(const char* name, DoorTerminal terminal, bench::Protocol protocol) {
  int longer = 0;
  size_t most = 0;
  for (int from = -1; from < 256; ++from) {
    for (int to = 0; to < 256; ++to) {
      if (from == to) continue;
      const size_t sent = encode_attribute(terminal, from, to).size();
      const size_t least = bench::shortest_attribute(protocol, from, to);
      if (sent > least) ++longer, most = std::max(most, sent - least);
    }
  }
  add_note(std::string("kit encoder, ") + name + ": " + std::to_string(longer) +
           " of 65,792 attribute changes longer than the shortest" +
           (longer ? ", by " + std::to_string(most) + " byte(s) at most" : std::string()));
}

// ---- 2. CPU against cat, peak memory --------------------------------------

// The visits and the cat runs take turns, so both see the machine as it is
// at the time: each visit is followed by its share of cat runs and one run
// of each floor, all passing the first visit's bytes.
void cpu_rows(const Options& o, const char* name, const bench::Visit& visit, double goal,
              const char* cpu_goal) {
  const std::string measure = std::string("CPU / cat (same bytes), ") + name;
  const std::string goal_text = "<= " + fixed(goal, 1);
  std::vector<double> cpu, cat, floor_c, floor_cxx;
  std::vector<std::string> pieces;
  double peak = 0;
  size_t bytes = 0;
  const int cats_per_visit = std::max(1, o.cat_runs / o.runs);
  for (int i = 0; i < o.runs; ++i) {
    const bench::Figures f = bench::run_visit(o.exe, visit);
    if (!f.ok) return fail_row(measure, goal_text, f.failure);
    if (i == 0) {
      dump(o, std::string(name) + ".out", f.output);
      pieces = bench::write_pattern(f.output, f.key_marks);
      bytes = f.output.size();
    } else if (f.output.size() != bytes) {
      return fail_row(measure, goal_text, "the visits sent different bytes");
    }
    cpu.push_back(f.cpu_ms);
    peak = std::max(peak, f.peak_mb);
    std::string why;
    const std::vector<double> more = bench::cat_cpu_ms(pieces, cats_per_visit, &why);
    const std::vector<double> c = bench::cat_cpu_ms(pieces, 1, &why, TAVR_BENCH_FLOOR_C);
    const std::vector<double> cxx = bench::cat_cpu_ms(pieces, 1, &why, TAVR_BENCH_FLOOR_CXX);
    if (more.empty() || c.empty() || cxx.empty()) return fail_row(measure, goal_text, why);
    cat.insert(cat.end(), more.begin(), more.end());
    floor_c.push_back(c[0]);
    floor_cxx.push_back(cxx[0]);
  }
  const double visit_ms = bench::median(cpu), cat_ms = bench::median(cat);
  const double ratio = visit_ms / cat_ms;
  add_row(measure, fixed(ratio, 2), goal_text, ratio <= goal);
  table.push_back({std::string("  floor: static C / cat, same bytes"),
                   fixed(bench::median(floor_c) / cat_ms, 2), "-", Result::none});
  table.push_back({std::string("  floor: static C++ / cat, same bytes"),
                   fixed(bench::median(floor_cxx) / cat_ms, 2), "-", Result::none});
  add_row(std::string("peak memory MB, ") + name, fixed(peak, 2), "< 4", peak < 4);
  add_note(std::string(name) + ": CPU median " + fixed(visit_ms, 2) + " ms of " +
           std::to_string(cpu.size()) + " rounds (" + cpu_goal + "; quartiles " +
           fixed(bench::quantile(cpu, 0.25), 2) + "-" + fixed(bench::quantile(cpu, 0.75), 2) +
           "); cat " + fixed(cat_ms, 3) + " ms (median of " + std::to_string(cat.size()) +
           "), floors C " + fixed(bench::median(floor_c), 3) + " ms, C++ " +
           fixed(bench::median(floor_cxx), 3) + " ms, for " + std::to_string(bytes) + " bytes in " +
           std::to_string(pieces.size()) + " writes; peak " + fixed(peak, 2) + " MB");
}

// The door's system calls for one visit, under strace -f.
void calls_row(const Options& o, const char* name, bench::Visit visit, long goal) {
  const std::string measure = std::string("system calls, ") + name;
  visit.trace = true;
  visit.step_timeout_ms = 30000;
  const bench::Figures f = bench::run_visit(o.exe, visit);
  if (!f.ok || f.system_calls < 0) {
    return fail_row(measure, "<= " + std::to_string(goal), f.ok ? "no trace" : f.failure);
  }
  add_row(measure, std::to_string(f.system_calls), "<= " + std::to_string(goal),
          f.system_calls <= goal);
  add_note(std::string(name) + ": " + std::to_string(f.system_calls) + " system calls (" +
           f.calls_by_name + ", ...)");
}

// ---- 2b. growth ------------------------------------------------------------

// Everything written under the visit's directory on the disk.
bool on_disk(const harness::TestDir& dir) {
  const int fd = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool synced = fd >= 0 && syncfs(fd) == 0;
  if (fd >= 0) close(fd);
  return synced;
}

// Files a growth row writes before a visit, under `base` of the visit's
// directory: "" for the visit's own layout (TAVR.DAT beside the door, the
// host game's files in pawlands/), "elsewhere/" for the same layout where
// the door never looks.
using Files = std::function<bool(const harness::TestDir&, const std::string& base)>;

// The same visit in a small and in a large host directory, taking turns:
// the median CPU of the large ones against the small ones'.
//
// Both visits get the same set-up work, and find it as a board's files
// are found: the small visit's directory also holds the large files, under
// "elsewhere/", which the door never looks at, and everything written is
// on the disk (syncfs) before the door starts, as a board's news of months
// and its notes are. What the set-up writes (100 MB of news, 10,000 files)
// otherwise leaves the machine's caches, its free memory and the file
// system's dirty pages unlike for the two visits, and the row weighs the
// bench's writing rather than the door's reading: measured on this machine,
// 100 MB of news written just before made a visit 0.5 ms dearer whether the
// door was to read it or not.
void growth_row(const Options& o, const std::string& measure, const Files& small_files,
                const Files& large_files, bool news, const std::string& details) {
  bench::Visit small = visit_of(kFullVisit), large = visit_of(kFullVisit);
  small.news = large.news = news;
  small.prepare = [&](const harness::TestDir& dir) {
    return dir.make_directory("elsewhere") && dir.make_directory("elsewhere/pawlands") &&
           large_files(dir, "elsewhere/") && small_files(dir, "") && on_disk(dir);
  };
  large.prepare = [&](const harness::TestDir& dir) { return large_files(dir, "") && on_disk(dir); };
  std::vector<double> a, b;
  for (int i = 0; i < o.growth_runs; ++i) {
    const bench::Figures fa = bench::run_visit(o.exe, small);
    const bench::Figures fb = bench::run_visit(o.exe, large);
    if (!fa.ok || !fb.ok) return fail_row(measure, "<= 1.2", fa.ok ? fb.failure : fa.failure);
    a.push_back(fa.cpu_ms);
    b.push_back(fb.cpu_ms);
  }
  const double ratio = bench::median(b) / bench::median(a);
  add_row(measure, fixed(ratio, 2), "<= 1.2", ratio <= 1.2);
  add_note(details + ": CPU median " + fixed(bench::median(b), 2) + " ms against " +
           fixed(bench::median(a), 2) + " ms, " + std::to_string(o.growth_runs) +
           " rounds of each");
}

// TAVR.DAT of today (the day the bench's clock starts on) with `records`
// other callers, the visiting one not among them.
Files ledger_of(int records) {
  return [records](const harness::TestDir& dir, const std::string& base) {
    const std::tm today = platform::local_time_at(bench::kStartSeconds);
    std::string bytes;
    bytes.reserve(static_cast<size_t>(records) * TURN_RECORD_SIZE);
    for (int i = 0; i < records; ++i) {
      const std::string name = "Caller " + std::to_string(i + 1);
      const TurnRecord r = make_turn_record(name.c_str(), static_cast<int16_t>(today.tm_mday));
      const auto encoded = encode_turn_record(r);
      bytes.append(reinterpret_cast<const char*>(encoded.data()), encoded.size());
    }
    return dir.write_file(base + "TAVR.DAT", bytes);
  };
}

// `count` notes of other players in the host directory, the visiting
// player's (NOTE.7) not among them. The directory's modification time is
// then set an hour back, as that of a host directory whose notes came in
// over the days before; the door keeps a listing only of a directory not
// changed in the last two seconds (platform/names_posix.cpp).
Files notes_of(int count) {
  return [count](const harness::TestDir& dir, const std::string& base) {
    const std::string record(715, '\0');
    for (int i = 0; i < count; ++i) {
      if (!dir.write_file(base + "pawlands/NOTE." + std::to_string(1000 + i), record)) return false;
    }
    struct timespec times[2] = {{0, UTIME_OMIT}, {0, 0}};
    times[1].tv_sec = time(nullptr) - 3600;
    return utimensat(AT_FDCWD, dir.file(base + "pawlands").c_str(), times, 0) == 0;
  };
}

// PWL.NWS of `bytes` bytes of earlier news.
Files news_of(size_t bytes) {
  return [bytes](const harness::TestDir& dir, const std::string& base) {
    const std::string line = "  Some dog ate a meal at Grumbleby's.\r\n";
    std::string news;
    news.reserve(bytes + line.size());
    while (news.size() < bytes) news += line;
    return dir.write_file(base + "pawlands/PWL.NWS", news);
  };
}

void growth_rows(const Options& o) {
  growth_row(o, "ledger 100,000 records / 10, full visit CPU", ledger_of(10), ledger_of(100000),
             false, "ledger of 100,000 records against 10 (the caller in neither)");
  growth_row(o, "10,000 note files / 10, full visit CPU", notes_of(10), notes_of(10000), false,
             "10,000 other players' notes against 10 (the player's own missing)");
  growth_row(o, "PWL.NWS 100 MB / 1 KB, full visit CPU", news_of(1024), news_of(100u << 20), true,
             "news of 100 MB against 1 KB (news on)");
}

// ---- 3. a held ledger ------------------------------------------------------

void wait_row(const Options& o) {
  const std::string measure = "CPU s, waiting 20 s for a held ledger";
  bench::Visit held = visit_of(kAdmittedAndLeave);
  held.hold_ledger_ms = o.hold_ms;
  held.step_timeout_ms = 60000;
  bench::Figures f = bench::run_visit(o.exe, held);
  if (!f.ok) return fail_row(measure, "< 0.2", f.failure);
  add_row(measure, fixed(f.cpu_ms / 1000, 3), "< 0.2", f.cpu_ms < 200);
  add_note("held ledger: first byte to the caller after " + fixed(f.first_output_s, 1) + " s of " +
           fixed(o.hold_ms / 1000.0, 0) + " s held; visit " + fixed(f.wall_s, 1) +
           " s wall; TAVR.DAT " + std::to_string(f.ledger_bytes) +
           " bytes after (held for the whole wait, the visit goes on uncounted)");
}

// ---- 4. many nodes at once --------------------------------------------------

void nodes_rows(const Options& o) {
  const std::string n = std::to_string(o.nodes);
  const std::string measure = n + " nodes at once / one visit, wall";
  bench::ManyNodes m = bench::run_many_nodes(o.exe, o.nodes);
  if (m.solo_ms <= 0) return fail_row(measure, "<= 1.5", m.why);
  const double ratio = m.all_ms / m.solo_ms;
  add_row(measure, fixed(ratio, 2), "<= 1.5", ratio <= 1.5 && m.visits_ok == m.nodes);
  add_row(n + " nodes: turns, notes, news add up", m.counts_ok ? "yes" : "no", "yes", m.counts_ok);
  add_note(n + " nodes: one visit alone " + fixed(m.solo_ms, 0) + " ms (" +
           fixed(m.solo_active_ms, 0) + " ms to the closing screen), all at once " +
           fixed(m.all_ms, 0) + " ms (" + fixed(m.all_active_ms, 0) + " ms); " +
           std::to_string(m.visits_ok) + " visits whole, " + std::to_string(m.awards) +
           " awards; " + std::to_string(m.ledger_records) + " ledger records, " +
           std::to_string(m.note_records) + " note records, " + std::to_string(m.news_lines) +
           " news lines" + (m.why.empty() ? "" : "; " + m.why));
}

// ---- 5. a watcher that stops reading ---------------------------------------

void watched_row(const Options& o) {
  const std::string measure = "watched visit (watcher never reads) / unwatched";
  bench::WatchedVisits w = bench::run_watched_visits(o.exe, 5);
  if (!w.ok) return fail_row(measure, "<= 1.5", w.why);
  const double ratio = w.watched_ms / w.plain_ms;
  add_row(measure, fixed(ratio, 2), "<= 1.5", ratio <= 1.5);
  add_note("watched visits: " + std::to_string(w.runs) + " of each, median " +
           fixed(w.plain_ms, 1) + " ms unwatched and " + fixed(w.watched_ms, 1) +
           " ms watched to the closing screen; the watcher attached in " +
           std::to_string(w.attached));
}

void print_table() {
  std::printf("%-50s %8s %9s  %s\n", "measure", "value", "goal", "result");
  for (const Row& r : table) {
    const char* result = r.result == Result::pass   ? "pass"
                         : r.result == Result::fail ? "FAIL"
                                                    : "-";
    std::printf("%-50s %8s %9s  %s\n", r.measure.c_str(), r.value.c_str(), r.goal.c_str(), result);
  }
  std::printf("\n");
  for (const std::string& n : notes) std::printf("  %s\n", n.c_str());
}

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const bool more = i + 1 < argc;
    if (!std::strcmp(argv[i], "--runs") && more) {
      o.runs = std::max(1, std::atoi(argv[++i]));
    } else if (!std::strcmp(argv[i], "--only") && more) {
      o.only = argv[++i];
    } else if (!std::strcmp(argv[i], "--growth-runs") && more) {
      o.growth_runs = std::max(1, std::atoi(argv[++i]));
    } else if (!std::strcmp(argv[i], "--nodes") && more) {
      o.nodes = std::max(1, std::atoi(argv[++i]));
    } else if (!std::strcmp(argv[i], "--hold-ms") && more) {
      o.hold_ms = std::max(1, std::atoi(argv[++i]));
    } else if (!std::strcmp(argv[i], "--dump") && more) {
      o.dump_dir = argv[++i];
    } else if (!std::strcmp(argv[i], "--skip-wait")) {
      o.wait = false;
    } else {
      o.exe = argv[i];
    }
  }
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = parse(argc, argv);
  std::printf("TAVR.EXE: %s\n", o.exe.c_str());
  std::fflush(stdout);
  if (o.wants("bytes")) {
    bytes_rows(o, "ANSI", 1, bench::Protocol::ansi);
    bytes_rows(o, "AVATAR", 2, bench::Protocol::avatar);
    encoder_note("ANSI", DoorTerminal::ansi, bench::Protocol::ansi);
    encoder_note("AVATAR", DoorTerminal::avatar, bench::Protocol::avatar);
  }
  bench::Visit refused = visit_of(kRefusedForBones);
  refused.bones = 0;
  if (o.wants("cpu")) {
    cpu_rows(o, "full local visit", visit_of(kFullVisit), 2.0, "goal < 20 ms");
    cpu_rows(o, "visit refused (no bones)", refused, 1.3, "goal < 10 ms");
  }
  if (o.wants("calls")) {
    calls_row(o, "full local visit", visit_of(kFullVisit), 250);
    calls_row(o, "visit refused (no bones)", refused, 70);
  }
  if (o.wants("growth")) growth_rows(o);
  if (o.wait && o.wants("wait")) wait_row(o);
  if (o.wants("nodes")) nodes_rows(o);
  if (o.wants("watched")) watched_row(o);
  print_table();
  bool failed = false;
  for (const Row& r : table) failed = failed || r.result == Result::fail;
  return failed ? 1 : 0;
}
