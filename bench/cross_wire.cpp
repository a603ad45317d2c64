// The bytes-on-the-wire figure of the door of a Linux cross build (arm64,
// armhf) under qemu-user, beside this build's door for the same scripted
// visit (in, talk, meal A, out on an ANSI line): the ratio to the lower
// bound of each, and whether the two sent the caller the very same bytes.
//   cross_wire_bench NAME CROSS_BIN EMULATOR
//   cross_wire_bench arm64 build-arm64/bin /usr/bin/qemu-aarch64   (make bench-arm64)
#include <sys/utsname.h>

#include <cstdio>
#include <string>

#include "bench/wire_pair.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: cross_wire_bench NAME CROSS_BIN EMULATOR\n");
    return 2;
  }
  const std::string name = argv[1], exe = std::string(argv[2]) + "/TAVR.EXE", emulator = argv[3];
  utsname host{};
  uname(&host);
  soak::VisitPlan cross;
  cross.wrapper = {emulator};
  return bench::report_wire_pair({std::string(host.machine) + " door", name + " door", "native.out",
                                  name + ".out", [&] { return soak::play_beside(exe, cross); }});
}
