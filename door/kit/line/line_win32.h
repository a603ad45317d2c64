// What the Windows line's files share: the console's control events, seen
// by every line's wait, and the write limit every handle line keeps.
// The openers (system_win32.cpp) make the lines of handle_line_win32.cpp and
// console_line_win32.cpp through the calls below.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>

#include "door/kit/line/line.h"

namespace kitsys {

// Set by the console's control handler (another thread); the kit looks at
// it from every wait, as at the signal flags on Linux.
extern std::atomic<bool> hangup_seen;
extern HANDLE hangup_event;  // set with the flag: wakes a wait for input

// True once a write gave up for want of progress (write_stalled()).
extern std::atomic<bool> write_stalled_out;
// How long a write may now go without moving a byte, and the moment (in
// platform::system_monotonic_ms) that counts from: the write's last progress, or the
// moment the door took its way out when that came later.
int64_t current_write_limit_ms();
int64_t limit_counts_from(int64_t last_progress);

// The board's socket, a serial port, pipes on standard input and output
// (handle_line_win32.cpp).
std::unique_ptr<DoorLine> make_socket_line(HANDLE socket, bool telnet);
std::unique_ptr<DoorLine> make_serial_line(HANDLE port);
std::unique_ptr<DoorLine> make_pipe_line(HANDLE in, HANDLE out, bool telnet);
// The sysop's console for local play (console_line_win32.cpp).
std::unique_ptr<DoorLine> make_console_line(HANDLE in, HANDLE out);

}  // namespace kitsys
