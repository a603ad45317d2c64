// One measured visit: a door directory with a sample host game, the keys of
// a scripted caller, and what the run cost.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace harness {
class TestDir;
}

namespace bench {

// The moment every benchmarked door's wall clock starts at (the bench
// build's clock, bench/bench_clock.cpp), 2027-01-01 12:00 UTC: the game's
// random picks are seeded from it, so each run plays the same visit.
inline constexpr int64_t kStartSeconds = 1798804800;
// The environment entry that sets it.
std::string fixed_start_env();

// Waits until `wait_for` has been sent (after the previous step's text),
// lets the scene finish drawing, then types `key`.
struct Step {
  const char* wait_for;
  const char* key;
};

struct Visit {
  std::vector<Step> steps;
  long bones = 12000;      // line 7 of the caller's INFO.0
  int hold_ledger_ms = 0;  // > 0: TAVR.DAT is locked by us for this long
  int step_timeout_ms = 10000;
  bool news = false;  // TAVR.CFG line 3: the door writes PWL.NWS
  // More of the door directory (TAVR.EXE, TAVR.CFG, pawlands/INFO.0 made):
  // a grown ledger, thousands of notes, a large news file.
  std::function<bool(const harness::TestDir&)> prepare;
  // Run under strace -f: Figures::system_calls counts every call the door
  // made (the CPU figures of such a run are strace's, not the door's).
  bool trace = false;
};

struct Figures {
  bool ok = false;
  std::string failure;
  double cpu_ms = 0;   // user + system of the door program
  double peak_mb = 0;  // its peak resident memory
  double wall_s = 0;   // start to end
  size_t bytes_out = 0;
  double first_output_s = 0;  // start to the first byte the caller got
  long ledger_bytes = -1;     // size of TAVR.DAT after the visit (-1: none)
  std::string output;         // every byte the caller got
  // How much of `output` had come when each key was sent: the door writes
  // each scene before it waits for the key that answers it.
  std::vector<size_t> key_marks;
  long system_calls = -1;     // with Visit::trace
  std::string calls_by_name;  // with Visit::trace: the most made, "name count, ..."
};

Figures run_visit(const std::string& exe, const Visit& visit);

}  // namespace bench
