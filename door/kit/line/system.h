// The kit's operating-system layer: the real lines (a terminal or a pipe on
// standard input/output, an inherited socket, a serial port), the terminal's
// raw mode and the signals. The kit talks to a DoorLine and to these few
// calls only; the generic services of the system (files, paths, the clock,
// the locale, the current directory) are platform/'s.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "door/kit/line/line.h"

namespace kitsys {

// What the signals seen so far ask for, most urgent first (on Windows a
// console event, Ctrl+C, Ctrl+Break or the console closed, is the first).
enum class SignalEnd {
  none,
  carrier_lost,   // SIGHUP, SIGTERM, SIGINT, SIGQUIT
  sysop_hangup,   // SIGUSR1
  drop_to_board,  // SIGUSR2
};
SignalEnd pending_signal_end();
// Installs the handlers (they only set flags) and ignores SIGPIPE.
void install_signal_handlers();
// Forgets signals seen so far, and a stalled write (tests).
void clear_signals();
// Sleeps `ms` on the program's clock (platform::clock()), ending at once
// when one of the signals above comes, also one that comes just before the
// sleep begins. On Linux one sleep; on Windows, whose sleep no console
// event cuts short, a look at the event every 100 ms.
void sleep_unless_signalled(int ms);

// One cleanup that a crash (SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL) runs
// after the terminal is given back and before the signal ends the process:
// the watch's socket file is removed that way. It runs in a signal handler,
// so it may make async-signal-safe calls only. nullptr: none (the default).
// A later call replaces the earlier cleanup. On Windows no crash runs it.
using CrashCleanup = void (*)();
void set_crash_cleanup(CrashCleanup cleanup);

// A write to the caller that moves no byte for `limit_ms` gives up, and the
// line counts as gone (a caller who stopped reading must not hold the node).
// While a signal above is pending the limit is kFinalWriteLimitMs at most,
// counted from the moment the door took the signal if the write was stuck
// before it (the last words get a second of their own), and after SIGHUP
// (the line itself is gone) writes give up at once.
void set_write_limit_ms(int64_t limit_ms);
// True once a write gave up that way.
bool write_stalled();
// The door's last words at a way out (what is buffered, the terminal handed
// back): from here on every write gives up after kFinalWriteLimitMs without
// progress, whatever the limit above, counted from this call at the
// earliest (or from the signal that began the way out).
inline constexpr int64_t kFinalWriteLimitMs = 1000;
void begin_final_writes();
// True when the line is gone by a signal (SIGHUP): nothing more is sent.
bool line_lost_by_signal();

// Standard input and output as the caller's line. When standard input is a
// terminal it is switched to raw mode and restored when the line is destroyed,
// at exit and on the signals above (via the kit's way out). Input that is not
// a terminal (keys piped from a script) is read as it comes. With `telnet`
// the stream carries telnet (a board, inetd or socat handing the connection
// over as standard input and output): the door asks for character mode at
// once, commands are taken out and answered, 0xFF is doubled on output.
// On a terminal (input or output a tty or pseudo-terminal; on Windows the
// console) `telnet` is ignored: no telnet byte is sent and none taken out.
std::unique_ptr<DoorLine> open_standard_line(bool telnet);
// True when `fd` is an open socket.
bool is_socket(int fd);
// An inherited socket. Telnet commands in input are always taken out and
// 0xFF is doubled on output; with `telnet` the door asks for character mode
// at once and negotiations are answered.
std::unique_ptr<DoorLine> open_socket_line(int fd, bool telnet);
// True when `handle` is a serial port the board opened for the caller (on
// Windows a comm handle that reports a modem status; on Linux never: a
// serial caller comes on standard input and output there).
bool is_serial(int handle);
// An inherited serial port; the carrier is the modem's DCD line.
std::unique_ptr<DoorLine> open_serial_line(int handle);
// Puts back the terminal mode the program started with (idempotent).
void restore_terminal();

}  // namespace kitsys
