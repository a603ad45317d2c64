// Linked into the test build of TAVR.EXE (bin/fast/) beside fast_line.cpp:
// TAVR_TEST_SYSTEM_LOG=<path> in the environment sends the system log's
// messages to the syslog socket at <path> (one the test binds) in place of
// /dev/log, the same bytes the shipped door sends there. Unset, the system
// log is the machine's. The shipped program never links this.
#include <cstdlib>

#include "platform/system_log.h"

namespace {

struct Install {
  Install() {
    if (const char* place = std::getenv("TAVR_TEST_SYSTEM_LOG")) {
      platform::set_system_log_place(place);
    }
  }
} install;

}  // namespace
