// One measured visit: a door directory with a sample host game, the keys of
// a scripted caller, and what the run cost.
#pragma once

#include <string>
#include <vector>

namespace bench {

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
};

Figures run_visit(const std::string& exe, const Visit& visit);

}  // namespace bench
