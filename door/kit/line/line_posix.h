// What the Linux line's files share: the flags and the write limit of
// system_posix.cpp that a write looks at, the terminal's raw mode, and the
// lines on descriptors (fd_line_posix.cpp) the openers there make.
#pragma once

#include <signal.h>

#include <cstdint>
#include <memory>

#include "door/kit/line/line.h"

namespace kitsys {

// Set by SIGHUP's handler: the line itself is gone, a write gives up at once.
extern volatile sig_atomic_t hangup_seen;
// Set once the SIGALRM handler is in: only then may a write arm the timer
// (its default action would end the process).
extern volatile sig_atomic_t alarm_ready;
// True once a write gave up for want of progress (write_stalled()).
extern bool write_stalled_out;
// How long a write may now go without moving a byte, and the moment (in
// platform::system_monotonic_ms) that counts from: the write's last
// progress, or the moment the door took its way out when that came later.
int64_t current_write_limit_ms();
int64_t limit_counts_from(int64_t last_progress);

// Switches the terminal `fd` to raw mode, keeping the mode before for
// restore_terminal, a crash and the program's exit; nothing when `fd` is no
// terminal or a mode is kept already.
void make_raw(int fd);

// Standard input and output, and an inherited socket (fd_line_posix.cpp).
std::unique_ptr<DoorLine> make_standard_line(bool telnet);
std::unique_ptr<DoorLine> make_socket_line(int fd, bool telnet);

}  // namespace kitsys
