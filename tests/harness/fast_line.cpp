// Linked into the test build of TAVR.EXE (bin/fast/) beside fast_clock.cpp:
// TAVR_TEST_LINE_SECOND_MS=<ms> in the environment shortens the second of
// the line's own limits (the inactivity limit, a stalled write, the cursor
// probe's wait) for a test that would otherwise sit them out; its
// expectations shrink by the same factor. Unset, every limit keeps its
// length. The shipped program never links this.
#include <cstdlib>

#include "door/kit/test_seams.h"

namespace {

struct Install {
  Install() {
    if (const char* ms = std::getenv("TAVR_TEST_LINE_SECOND_MS")) {
      door_set_line_second_ms(std::atoi(ms));
    }
  }
} install;

}  // namespace
