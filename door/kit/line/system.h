// The kit's operating-system layer: the real lines (a terminal or a pipe on
// standard input/output, an inherited socket), the terminal's raw mode,
// signals, the locale and the current directory. Everything above this file
// talks to a DoorLine and to these few calls only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "door/kit/line/line.h"

namespace kitsys {

// What the signals asked for since the last call, most urgent first:
// DOOR_EXIT_CARRIER_LOST (SIGHUP, SIGTERM, SIGINT, SIGQUIT),
// DOOR_EXIT_SYSOP_HANGUP (SIGUSR1), DOOR_EXIT_DROP_TO_BBS (SIGUSR2); 0: none.
int pending_signal_exit();
// Installs the handlers (they only set flags) and ignores SIGPIPE.
void install_signal_handlers();
// Forgets signals seen so far, and a stalled write (tests).
void clear_signals();

// A write to the caller that moves no byte for `limit_ms` gives up, and the
// line counts as gone (a caller who stopped reading must not hold the node).
// While a signal above is pending the limit is kFinalWriteLimitMs at most,
// and after SIGHUP (the line itself is gone) writes give up at once.
void set_write_limit_ms(int64_t limit_ms);
// True once a write gave up that way.
bool write_stalled();
// The door's last words at a way out (what is buffered, the terminal handed
// back): from here on every write gives up after kFinalWriteLimitMs without
// progress, whatever the limit above.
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

// The locale's character set is UTF-8 (LANG, LC_ALL, LC_CTYPE).
bool locale_is_utf8();

// The current directory, "" when it cannot be read.
std::string current_directory();
bool change_directory(const std::string& path);

// Writes to standard output at once (the local console before the session).
void print_console(const std::string& text);

}  // namespace kitsys
