// The bytes-on-the-wire figure of a door built for another system (the
// Windows door under Wine, an ARM door under qemu-user) beside this build's
// door, for the same scripted visit: the ratio to the lower bound of each,
// and whether the two sent the caller the very same bytes.
#pragma once

#include <functional>
#include <string>

#include "tests/soak/host_game.h"

namespace bench {

struct WirePair {
  std::string native_name, other_name;  // "Linux door", "arm64 door"
  std::string native_file, other_file;  // the names under TAVR_WIRE_DUMP
  std::function<soak::VisitPair()> play;
};

// Plays the pair (again when the two doors seeded in two seconds, up to
// three times), prints the table and returns the program's exit code:
// 0 when the bytes are the same and the other door's ratio meets its goal.
// TAVR_WIRE_DUMP=DIR saves both streams there.
int report_wire_pair(const WirePair& pair);

}  // namespace bench
