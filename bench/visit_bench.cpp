// Measures what a visit costs the machine: CPU time (user + system) and
// peak memory of the door program as the kernel accounts them for a child
// (wait4), and the bytes it sends to the caller.
//
//   visit_bench [TAVR.EXE] [--runs N] [--skip-wait] [--hold-ms MS]
//
// Each run installs its own copy of the program in a fresh directory with a
// sample host game, plays node 0 with keys written to its standard input
// (no terminal: local play reads them from the pipe), each key sent once
// the scene it answers has been drawn.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/visit_setup.h"
#include "tests/harness/terminal.h"

namespace {

using bench::Figures;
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

struct Row {
  std::string name;
  std::string goal;
  std::vector<Figures> runs;
  bool show_wait = false;
};

void print_row(const Row& row) {
  double cpu_max = 0, cpu_sum = 0, mb_max = 0, wall_max = 0;
  size_t bytes = 0;
  int failed = 0;
  for (const Figures& f : row.runs) {
    cpu_max = std::max(cpu_max, f.cpu_ms);
    cpu_sum += f.cpu_ms;
    mb_max = std::max(mb_max, f.peak_mb);
    wall_max = std::max(wall_max, f.wall_s);
    bytes = std::max(bytes, f.bytes_out);
    failed += f.ok ? 0 : 1;
  }
  double n = row.runs.empty() ? 1 : static_cast<double>(row.runs.size());
  std::printf("%-44s %4zu %9.2f %9.2f %8.2f %8.1f %9zu  %s%s\n", row.name.c_str(), row.runs.size(),
              cpu_sum / n, cpu_max, mb_max, wall_max, bytes, row.goal.c_str(),
              failed ? "  FAILED RUNS" : "");
  for (const Figures& f : row.runs) {
    if (!f.ok) std::printf("    failed: %s\n", f.failure.c_str());
  }
  if (row.show_wait && !row.runs.empty()) {
    const Figures& f = row.runs.front();
    std::printf("    first byte to the caller after %.1f s; TAVR.DAT holds %ld bytes after\n",
                f.first_output_s, f.ledger_bytes);
  }
}

Row measure(const std::string& exe, const char* name, const char* goal, int runs,
            const bench::Visit& visit) {
  Row row{name, goal, {}};
  for (int i = 0; i < runs; ++i) row.runs.push_back(bench::run_visit(exe, visit));
  return row;
}

}  // namespace

int main(int argc, char** argv) {
  std::string exe = harness::program("TAVR.EXE");
  int runs = 20;
  bool wait = true;
  int hold_ms = 20000;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (!std::strcmp(argv[i], "--hold-ms") && i + 1 < argc) {
      hold_ms = std::max(1, std::atoi(argv[++i]));
    } else if (!std::strcmp(argv[i], "--skip-wait")) {
      wait = false;
    } else {
      exe = argv[i];
    }
  }
  std::printf("TAVR.EXE: %s\n", exe.c_str());
  std::printf("%-44s %4s %9s %9s %8s %8s %9s  %s\n", "measure", "runs", "cpu ms", "cpu max",
              "peak MB", "wall s", "bytes out", "goal");

  // What starting any program this way costs: the floor under every row.
  harness::PipedResult floor = harness::run_piped(harness::Options({"/bin/true"}), "", 5000);
  std::printf("%-44s %4d %9.2f %9s %8.2f\n", "baseline: /bin/true started the same way", 1,
              floor.usage.cpu_ms, "", floor.usage.max_rss_kb / 1024.0);

  bench::Visit refused{kRefusedForBones};
  refused.bones = 0;
  print_row(measure(exe, "a) local visit refused for bones", "< 10 ms, < 4 MB", runs, refused));

  if (wait) {
    bench::Visit held{kAdmittedAndLeave};
    held.hold_ledger_ms = hold_ms;
    held.step_timeout_ms = 60000;
    Row row = measure(exe, "b) waits 20 s for a ledger another holds", "< 200 ms in all", 1, held);
    row.show_wait = true;
    print_row(row);
  }

  bench::Visit full{kFullVisit};
  print_row(measure(exe, "c) full scripted local visit", "< 20 ms, < 4 MB", runs, full));
  std::printf(
      "cpu ms: mean of the runs; peak MB: largest ru_maxrss; bytes out: bytes the\n"
      "caller received (code page 437, no terminal), largest run.\n");
  return 0;
}
