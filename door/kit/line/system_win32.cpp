// The kit's operating-system layer on Windows: Ctrl+C / Ctrl+Break /
// console close as a lost carrier, the write limit, and the openers of the
// caller's line: on an inherited handle (the board's socket, a serial port,
// or pipes on standard input/output: handle_line_win32.cpp) or the sysop's
// console for local play (console_line_win32.cpp).
//
// The board's socket is read and written with ReadFile/WriteFile, never with
// Winsock calls: that works on every Windows (a socket of the system's
// provider is a file handle) and under Wine, whose Winsock does not know a
// socket inherited from another process. The connection belongs to the
// board: the door never shuts it down, never closes it and never changes its
// mode, so the board carries on with the caller when the door ends.
#include <windows.h>
#include <winsock2.h>

#include <algorithm>
#include <atomic>

#include "door/kit/line/line_win32.h"
#include "door/kit/line/system.h"
#include "platform/clock.h"

namespace kitsys {

std::atomic<bool> hangup_seen{false};
HANDLE hangup_event = nullptr;
std::atomic<bool> write_stalled_out{false};

namespace {

// How long a write may go without moving a byte before the caller counts as
// gone; the kit sets it from the inactivity limit and the caller's time.
std::atomic<int64_t> write_limit_ms{60'000};
std::atomic<bool> final_writes{false};
// When the door took its way out (a write's first look at a console event,
// or door_exit's last words); -1 while it has not.
std::atomic<int64_t> way_out_ms{-1};

}  // namespace

// Once the door is on its way out (Ctrl+C, Ctrl+Break or the console
// closed, while the caller's socket or pipe is still there; or door_exit's
// last words) a write goes without moving a byte for kFinalWriteLimitMs at
// most, so a caller who stopped reading cannot hold the node past its end.
int64_t current_write_limit_ms() {
  const int64_t limit = write_limit_ms;
  return final_writes || hangup_seen ? std::min(limit, kFinalWriteLimitMs) : limit;
}

// The last words get a second of their own, however long the write had
// been stuck before the console event.
int64_t limit_counts_from(int64_t last_progress) {
  if (!final_writes && !hangup_seen) return last_progress;
  int64_t none = -1;
  way_out_ms.compare_exchange_strong(none, platform::system_monotonic_ms());
  return std::max<int64_t>(last_progress, way_out_ms);
}

namespace {

BOOL WINAPI on_console_control(DWORD type) {
  hangup_seen = true;
  if (hangup_event) SetEvent(hangup_event);
  switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      return TRUE;
    default:
      // Console closed, log-off, shut-down: Windows ends the process when
      // this returns; give the door the time to end the visit itself (it
      // sees the flag within a second and exits with code 1).
      Sleep(5000);
      return TRUE;
  }
}

bool is_console(HANDLE h) {
  DWORD mode = 0;
  return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode);
}

}  // namespace

SignalEnd pending_signal_end() { return hangup_seen ? SignalEnd::carrier_lost : SignalEnd::none; }

void install_signal_handlers() {
  if (!hangup_event) hangup_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(on_console_control, TRUE);
}

void clear_signals() {
  hangup_seen = false;
  write_stalled_out = false;
  final_writes = false;
  way_out_ms = -1;
  if (hangup_event) ResetEvent(hangup_event);
}

void sleep_unless_signalled(int ms) {
  constexpr int kSliceMs = 100;
  for (int left = ms; left > 0 && !hangup_seen; left -= kSliceMs) {
    platform::clock().sleep_ms(left < kSliceMs ? left : kSliceMs);
  }
}

void set_write_limit_ms(int64_t limit_ms) { write_limit_ms = limit_ms > 0 ? limit_ms : 1; }

bool write_stalled() { return write_stalled_out; }

void begin_final_writes() {
  final_writes = true;
  limit_counts_from(0);  // the way out is taken now, if no event took it before
}

// A console event ends the door but leaves the caller's socket or pipe in
// place; only the line's own end says the caller is gone.
bool line_lost_by_signal() { return false; }

// The sysop's console carries no telnet, whatever the node says: `telnet`
// applies to pipes (a board or a bridge handing a telnet stream over as
// standard input and output), and not to a pipe whose other side is the
// console.
std::unique_ptr<DoorLine> open_standard_line(bool telnet) {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (is_console(in) && is_console(out)) return make_console_line(in, out);
  return make_pipe_line(in, out, telnet && !is_console(in) && !is_console(out));
}

// Windows has no fstat for a socket, and Wine's Winsock does not recognise
// an inherited one: any open handle of a pipe kind (what a socket is) is
// taken for the board's socket.
bool is_socket(int fd) {
  if (fd <= 0) return false;
  HANDLE h = reinterpret_cast<HANDLE>(static_cast<intptr_t>(fd));
  DWORD flags = 0;
  if (!GetHandleInformation(h, &flags)) return false;
  DWORD type = GetFileType(h);
  return type == FILE_TYPE_PIPE || type == FILE_TYPE_UNKNOWN;
}

std::unique_ptr<DoorLine> open_socket_line(int fd, bool telnet) {
  static bool started = false;
  if (!started) {
    WSADATA data;
    started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }
  HANDLE h = reinterpret_cast<HANDLE>(static_cast<intptr_t>(fd));
  return make_socket_line(h, telnet);
}

bool is_serial(int handle) {
  if (handle <= 0) return false;
  HANDLE h = reinterpret_cast<HANDLE>(static_cast<intptr_t>(handle));
  DWORD status = 0;
  return GetFileType(h) == FILE_TYPE_CHAR && GetCommModemStatus(h, &status);
}

std::unique_ptr<DoorLine> open_serial_line(int handle) {
  return make_serial_line(reinterpret_cast<HANDLE>(static_cast<intptr_t>(handle)));
}
// No crash handler here: the Windows build has no watch socket to remove.
void set_crash_cleanup(CrashCleanup) {}

}  // namespace kitsys
