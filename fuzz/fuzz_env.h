// What every fuzz target shares: one scratch directory per fuzzing process,
// a clock that never sleeps, and a fresh kit session on a fake line.
//
// A target runs the real reader on the bytes libFuzzer hands it. Readers
// read files, so the bytes go into a file in the scratch directory first;
// everything a reader keeps between calls (the kit's session, the door's
// session values) is reset before each run, so one input never leaks into
// the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "door/kit/line/fake_line.h"
#include "platform/clock.h"
#include "platform/fake_clock.h"

namespace fuzz {

// A clock standing on one December day; sleeps advance it instead of waiting,
// and the wall clock moves with it.
struct StillClock : platform::FakeClock {
  StillClock() { wall_follows = true; }
};

// door_exit's hook throws this, so a target sees the kit end a visit
// instead of the process ending.
struct KitExit {
  int code;
};

// A promise of the reader that did not hold. Under libFuzzer it prints
// `what` and traps, so the input is saved as a finding; a replay of the
// corpus (tests/fuzzregress) installs a handler that reports it instead.
using FailHandler = void (*)(const char* what, const char* file, int line);
void set_fail_handler(FailHandler handler);
void fail(const char* what, const char* file, int line);
#define FUZZ_FAIL(what) ::fuzz::fail(what, __FILE__, __LINE__)
#define FUZZ_FAIL_IF(condition)           \
  do {                                    \
    if (condition) FUZZ_FAIL(#condition); \
  } while (0)

// The process's scratch directory (ends in '/'), made on first use under
// $TAVR_FUZZ_TMP, else /dev/shm, else the temporary directory, and
// removed when the process ends. The board's environment variables ($RA,
// $QUICK, $PCB, $BBS, $TASK) are cleared then too, so the readers look
// only where the target tells them.
const std::string& scratch_dir();

// Writes `bytes` to scratch_dir() + name, replacing what was there.
std::string write_file(const std::string& name, std::string_view bytes);
std::string read_file(const std::string& path);
void remove_file(const std::string& name);

// The fake clock installed, the kit forgotten, the door's session values
// back to their defaults with both directories on the scratch directory.
void reset_door();
// reset_door(), then a local kit session on `line` for caller "Rex" with the
// terminal `terminal` picks (bits 0-1: ASCII, ANSI, AVATAR, RIP; bit 2: UTF-8),
// nothing sent yet.
void start_kit(FakeLine& line, uint8_t terminal);

// The lines a DOS text reader returns when it reads `width` characters at a
// time and skips the rest of a longer line: CR LF comes as '\n' (kept at the
// line's end), a lone CR is a character, a Ctrl-Z ends the file.
std::vector<std::string> dos_text_lines(std::string_view bytes, size_t width);

inline std::string_view as_text(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace fuzz
