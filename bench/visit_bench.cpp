// The benchmarks: what a visit costs, each figure a ratio against something
// measured in the same run (or an absolute goal the machine hardly moves),
// printed as one table.
//
//   visit_bench [TAVR.EXE] [--runs N] [--nodes N] [--skip-wait] [--hold-ms MS] [--dump DIR]
//
// 1. Bytes to the caller for a full remote visit in ANSI and in AVATAR
//    (node 1, DOOR32.SYS emulation 1 and 2, pipes) against the least those
//    screens can cost (bench/stream_cost.h).
// 2. CPU of a full local visit (node 0, keys on a pipe) against /bin/cat
//    passing the same bytes in the same writes; peak memory.
// 3. CPU of a node that waits 20 seconds for a ledger another node holds.
// 4. Many nodes (2 to N+1) visiting at once on one host directory against
//    one visit alone, with the shared files checked afterwards.
// CPU and peak memory are the kernel's account of the child (wait4).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/cat_cost.h"
#include "bench/many_nodes.h"
#include "bench/nodes.h"
#include "bench/stream_cost.h"
#include "bench/visit_setup.h"
#include "bench/watched_visit.h"
#include "door/kit/codes/encode.h"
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

struct Options {
  std::string exe = harness::shipped_program("TAVR.EXE");
  int runs = 7;
  int cat_runs = 42;  // shared out between the visits
  int nodes = 64;
  bool wait = true;
  int hold_ms = 20000;
  std::string dump_dir;  // --dump DIR: the visits' bytes are saved there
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
// at the time: each visit is followed by its share of cat runs, all passing
// the first visit's bytes.
void cpu_rows(const Options& o, const char* name, const bench::Visit& visit, const char* cpu_goal) {
  const std::string measure = std::string("CPU / cat (same bytes), ") + name;
  std::vector<double> cpu, cat;
  std::vector<std::string> pieces;
  double peak = 0;
  size_t bytes = 0;
  const int cats_per_visit = std::max(1, o.cat_runs / o.runs);
  for (int i = 0; i < o.runs; ++i) {
    const bench::Figures f = bench::run_visit(o.exe, visit);
    if (!f.ok) return fail_row(measure, "none set", f.failure);
    if (i == 0) {
      dump(o, std::string(name) + ".out", f.output);
      pieces = bench::write_pattern(f.output, f.key_marks);
      bytes = f.output.size();
    }
    cpu.push_back(f.cpu_ms);
    peak = std::max(peak, f.peak_mb);
    std::string why;
    const std::vector<double> more = bench::cat_cpu_ms(pieces, cats_per_visit, &why);
    if (more.empty()) return fail_row(measure, "none set", why);
    cat.insert(cat.end(), more.begin(), more.end());
  }
  const double visit_ms = bench::median(cpu), cat_ms = bench::median(cat);
  table.push_back({measure, fixed(visit_ms / cat_ms, 2), "none set", Result::none});
  add_row(std::string("peak memory MB, ") + name, fixed(peak, 2), "< 4", peak < 4);
  add_note(std::string(name) + ": CPU median " + fixed(visit_ms, 2) + " ms of " +
           std::to_string(cpu.size()) + " runs (" + cpu_goal + "); cat " + fixed(cat_ms, 3) +
           " ms (median of " + std::to_string(cat.size()) + ") for " + std::to_string(bytes) +
           " bytes in " + std::to_string(pieces.size()) + " writes; peak " + fixed(peak, 2) +
           " MB");
}

// ---- 3. a held ledger ------------------------------------------------------

void wait_row(const Options& o) {
  const std::string measure = "CPU s, waiting 20 s for a held ledger";
  bench::Visit held{kAdmittedAndLeave};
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
  bytes_rows(o, "ANSI", 1, bench::Protocol::ansi);
  bytes_rows(o, "AVATAR", 2, bench::Protocol::avatar);
  encoder_note("ANSI", DoorTerminal::ansi, bench::Protocol::ansi);
  encoder_note("AVATAR", DoorTerminal::avatar, bench::Protocol::avatar);
  cpu_rows(o, "full local visit", bench::Visit{kFullVisit}, "goal < 20 ms");
  bench::Visit refused{kRefusedForBones};
  refused.bones = 0;
  cpu_rows(o, "visit refused (no bones)", refused, "goal < 10 ms");
  if (o.wait) wait_row(o);
  nodes_rows(o);
  watched_row(o);
  print_table();
  bool failed = false;
  for (const Row& r : table) failed = failed || r.result == Result::fail;
  return failed ? 1 : 0;
}
