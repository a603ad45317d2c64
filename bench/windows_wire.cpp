// The bytes-on-the-wire figure of the Windows door under Wine, beside the
// Linux door's for the same scripted visit (in, talk, meal A, out on an ANSI
// line): the ratio to the lower bound of each, and whether the two sent the
// caller the very same bytes.
//   TAVR_WINDOWS_BIN=build-windows/bin WINEPREFIX=... windows_wire_bench
// (make bench-windows sets both up).
#include <cstdio>

#include "bench/wire_pair.h"
#include "tests/windows/windows_board.h"

int main() {
  if (winboard::windows_bin().empty()) {
    std::fprintf(stderr, "windows_wire_bench: TAVR_WINDOWS_BIN is not set\n");
    return 1;
  }
  return bench::report_wire_pair({"Linux door", "Windows door", "linux.out", "windows.out", [] {
                                    winboard::DoorPair pair = winboard::play_linux_and_windows();
                                    return soak::VisitPair{pair.linux_door, pair.windows_door};
                                  }});
}
