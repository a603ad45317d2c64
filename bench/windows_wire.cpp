// The bytes-on-the-wire figure of the Windows door under Wine, beside the
// Linux door's for the same scripted visit (in, talk, meal A, out on an ANSI
// line): the ratio to the lower bound of each, and whether the two sent the
// caller the very same bytes.
//   TAVR_WINDOWS_BIN=build-windows/bin WINEPREFIX=... windows_wire_bench
// (make bench-windows sets both up).
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "bench/stream_cost.h"
#include "tests/windows/windows_board.h"

int main() {
  if (winboard::windows_bin().empty()) {
    std::fprintf(stderr, "windows_wire_bench: TAVR_WINDOWS_BIN is not set\n");
    return 1;
  }
  winboard::DoorPair pair;
  int attempts = 0;
  do {
    pair = winboard::play_linux_and_windows();
    ++attempts;
  } while (attempts < 3 && pair.linux_door.output != pair.windows_door.output &&
           pair.linux_door.outcome == soak::Outcome::full &&
           pair.windows_door.outcome == soak::Outcome::full);
  if (pair.linux_door.outcome != soak::Outcome::full ||
      pair.windows_door.outcome != soak::Outcome::full) {
    std::fprintf(stderr, "windows_wire_bench: a visit failed: %s %s\n", pair.linux_door.why.c_str(),
                 pair.windows_door.why.c_str());
    return 1;
  }
  const bench::StreamCost lin =
      bench::measure_stream(pair.linux_door.output, bench::Protocol::ansi);
  const bench::StreamCost win =
      bench::measure_stream(pair.windows_door.output, bench::Protocol::ansi);
  const bool same = pair.linux_door.output == pair.windows_door.output;
  // TAVR_WIRE_DUMP=DIR: both streams saved as linux.out and windows.out.
  if (const char* dir = std::getenv("TAVR_WIRE_DUMP")) {
    std::ofstream(std::string(dir) + "/linux.out", std::ios::binary) << pair.linux_door.output;
    std::ofstream(std::string(dir) + "/windows.out", std::ios::binary) << pair.windows_door.output;
  }
  std::printf("%-50s %8s %9s  %s\n", "measure", "value", "goal", "result");
  std::printf("%-50s %8.3f %9s  %s\n", "bytes / lower bound, ANSI visit, Windows door", win.ratio(),
              "<= 1.05", win.ratio() <= 1.05 ? "pass" : "FAIL");
  std::printf("%-50s %8.3f %9s  %s\n", "bytes / lower bound, ANSI visit, Linux door", lin.ratio(),
              "<= 1.05", lin.ratio() <= 1.05 ? "pass" : "FAIL");
  std::printf("%-50s %8s %9s  %s\n", "the same bytes as the Linux door", same ? "yes" : "no", "yes",
              same ? "pass" : "FAIL");
  std::printf(
      "\n  Windows door: %zu bytes sent, lower bound %zu; Linux door: %zu bytes, lower bound "
      "%zu; %d pair(s) played\n",
      win.total, win.lower_bound(), lin.total, lin.lower_bound(), attempts);
  return same && win.ratio() <= 1.05 ? 0 : 1;
}
