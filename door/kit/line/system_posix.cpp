// The kit's operating-system layer on Linux: the signals as flags the
// service loop acts on, the crash handler that gives the terminal back, the
// terminal's raw mode, the write limit, and the openers of the caller's
// line: standard input/output or an inherited socket (fd_line_posix.cpp);
// a serial caller comes on standard input/output (serial_posix.cpp).
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>

#include "door/kit/line/line_posix.h"
#include "door/kit/line/system.h"
#include "platform/clock.h"

namespace kitsys {

// SIGHUP: the line itself is gone. SIGTERM, SIGINT, SIGQUIT: the board (or
// the system) ends the door, and the caller's line is still there.
volatile sig_atomic_t hangup_seen = 0;
volatile sig_atomic_t alarm_ready = 0;
bool write_stalled_out = false;

namespace {

volatile sig_atomic_t terminate_seen = 0;
volatile sig_atomic_t sysop_hangup_seen = 0;
volatile sig_atomic_t drop_seen = 0;

extern "C" void on_alarm(int) {}

// Set while sleep_unless_signalled runs: from its look at the flags to the
// end of its sleep.
volatile sig_atomic_t sleeping = 0;

extern "C" void on_signal(int sig) {
  if (sig == SIGUSR1) {
    sysop_hangup_seen = 1;
  } else if (sig == SIGUSR2) {
    drop_seen = 1;
  } else if (sig == SIGHUP) {
    hangup_seen = 1;
  } else {
    terminate_seen = 1;
  }
  // A signal that came after the sleep looked at the flags and before it
  // began would not cut it short: the alarm, a millisecond on, does
  // (setitimer is one system call on Linux, safe in a handler).
  if (sleeping && alarm_ready) {
    itimerval soon{};
    soon.it_value.tv_usec = 1000;
    setitimer(ITIMER_REAL, &soon, nullptr);
  }
}

// The terminal mode before raw mode, for every way out.
struct SavedMode {
  bool saved = false;
  int fd = -1;
  termios mode{};
};
SavedMode saved_mode;

void restore_at_exit() { restore_terminal(); }

// What a crash cleans up besides the terminal (set_crash_cleanup).
std::atomic<CrashCleanup> crash_cleanup{nullptr};
static_assert(std::atomic<CrashCleanup>::is_always_lock_free, "read in a signal handler");

// A crash still gives the caller's terminal back: restore the mode (tcsetattr
// is safe in a handler), run the cleanup, then let the signal do what it
// would have done.
extern "C" void on_fatal_signal(int sig) {
  if (saved_mode.saved) tcsetattr(saved_mode.fd, TCSANOW, &saved_mode.mode);
  if (CrashCleanup cleanup = crash_cleanup.load()) cleanup();
  signal(sig, SIG_DFL);
  raise(sig);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizerOwnsFaults = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitizerOwnsFaults = true;
#else
constexpr bool kSanitizerOwnsFaults = false;
#endif
#else
constexpr bool kSanitizerOwnsFaults = false;
#endif

// How long a write may go without moving a byte before the caller counts as
// gone; the kit sets it from the inactivity limit and the caller's time.
int64_t write_limit_ms = 60'000;
bool final_writes = false;
// When the door took its way out (the first look at a pending signal from
// a write, or door_exit's last words); -1 while it has not.
int64_t way_out_ms = -1;

// Once the door is on its way out (a signal came, or door_exit sends its
// last words) a write goes without moving a byte for kFinalWriteLimitMs at
// most, so a caller who stopped reading cannot hold the node past its end.
bool on_way_out() { return final_writes || pending_signal_end() != SignalEnd::none; }

}  // namespace

void make_raw(int fd) {
  if (saved_mode.saved) return;
  termios mode{};
  if (tcgetattr(fd, &mode) != 0) return;  // no terminal (isatty asks the same)
  saved_mode = {true, fd, mode};
  static bool registered = false;
  if (!registered) registered = std::atexit(restore_at_exit) == 0;
  cfmakeraw(&mode);
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &mode);
}

int64_t current_write_limit_ms() {
  return on_way_out() ? std::min(write_limit_ms, kFinalWriteLimitMs) : write_limit_ms;
}

// The moment a write's limit counts from: its last progress, or the moment
// the door took its way out when that came later. The last words get their
// own second, however long the write had been stuck before the signal.
int64_t limit_counts_from(int64_t last_progress) {
  if (!on_way_out()) return last_progress;
  if (way_out_ms < 0) way_out_ms = platform::system_monotonic_ms();
  return std::max(last_progress, way_out_ms);
}

SignalEnd pending_signal_end() {
  if (hangup_seen || terminate_seen) return SignalEnd::carrier_lost;
  if (sysop_hangup_seen) return SignalEnd::sysop_hangup;
  if (drop_seen) return SignalEnd::drop_to_board;
  return SignalEnd::none;
}

void install_signal_handlers() {
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a wait in poll() ends at once
  for (int sig : {SIGHUP, SIGTERM, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2}) {
    sigaction(sig, &action, nullptr);
  }
  struct sigaction wake {};
  wake.sa_handler = on_alarm;
  sigemptyset(&wake.sa_mask);
  wake.sa_flags = 0;  // no SA_RESTART: the write returns
  sigaction(SIGALRM, &wake, nullptr);
  alarm_ready = 1;
  signal(SIGPIPE, SIG_IGN);
  // A door left in a background process group must not stop on the
  // terminal: its mode changes go through and its reads fail (carrier lost).
  signal(SIGTTOU, SIG_IGN);
  signal(SIGTTIN, SIG_IGN);

  struct sigaction fatal {};
  fatal.sa_handler = on_fatal_signal;
  sigemptyset(&fatal.sa_mask);
  fatal.sa_flags = SA_RESETHAND;
  sigaction(SIGABRT, &fatal, nullptr);
  // Under AddressSanitizer its own handler reports the fault instead.
  if (!kSanitizerOwnsFaults) {
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) sigaction(sig, &fatal, nullptr);
  }
}

void clear_signals() {
  hangup_seen = 0;
  terminate_seen = 0;
  final_writes = false;
  way_out_ms = -1;
  sysop_hangup_seen = 0;
  drop_seen = 0;
  write_stalled_out = false;
}

void sleep_unless_signalled(int ms) {
  platform::Clock& clock = platform::clock();
  const int64_t end = clock.monotonic_ms() + ms;
  sleeping = 1;
  // One sleep; a signal cuts it short (nanosleep gives EINTR), and only one
  // that ends no visit (a window's resize) has it sleep on for the rest.
  for (int64_t left = ms; left > 0 && pending_signal_end() == SignalEnd::none;
       left = end - clock.monotonic_ms()) {
    clock.sleep_ms(static_cast<int>(left));
  }
  sleeping = 0;
}

void set_write_limit_ms(int64_t limit_ms) { write_limit_ms = limit_ms > 0 ? limit_ms : 1; }

bool write_stalled() { return write_stalled_out; }

void begin_final_writes() {
  final_writes = true;
  limit_counts_from(0);  // the way out is taken now, if no signal took it before
}

bool line_lost_by_signal() { return hangup_seen != 0; }

// A terminal device never carries raw telnet: a board or telnetd that
// hands the door a pseudo-terminal has spoken telnet with the caller itself.
// There `telnet` is ignored: the door's own offer of character mode would
// show on the caller's screen, and a typed 0xFF would be taken for a command.
std::unique_ptr<DoorLine> open_standard_line(bool telnet) {
  const bool terminal = isatty(STDIN_FILENO) || isatty(STDOUT_FILENO);
  return make_standard_line(telnet && !terminal);
}

bool is_socket(int fd) {
  struct stat st {};
  return fd >= 0 && fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

std::unique_ptr<DoorLine> open_socket_line(int fd, bool telnet) {
  return make_socket_line(fd, telnet);
}

void restore_terminal() {
  if (!saved_mode.saved) return;
  tcsetattr(saved_mode.fd, TCSANOW, &saved_mode.mode);
  saved_mode.saved = false;
}

void set_crash_cleanup(CrashCleanup cleanup) { crash_cleanup = cleanup; }

}  // namespace kitsys
