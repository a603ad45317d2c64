#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "door/kit/line/system.h"
#include "door/kit/line/telnet.h"
#include "platform/clock.h"

namespace kitsys {
namespace {

// SIGHUP: the line itself is gone. SIGTERM, SIGINT, SIGQUIT: the board (or
// the system) ends the door, and the caller's line is still there.
volatile sig_atomic_t hangup_seen = 0;
volatile sig_atomic_t terminate_seen = 0;
volatile sig_atomic_t sysop_hangup_seen = 0;
volatile sig_atomic_t drop_seen = 0;

// Set once the SIGALRM handler is in: only then may a write arm the timer
// (its default action would end the process).
volatile sig_atomic_t alarm_ready = 0;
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

void make_raw(int fd) {
  if (saved_mode.saved || !isatty(fd)) return;
  termios mode{};
  if (tcgetattr(fd, &mode) != 0) return;
  saved_mode = {true, fd, mode};
  static bool registered = false;
  if (!registered) registered = std::atexit(restore_at_exit) == 0;
  cfmakeraw(&mode);
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &mode);
}

// Waits until `fd` is ready; 1 ready, 0 timeout or a signal, -1 error.
int wait_fd(int fd, short events, int timeout_ms) {
  pollfd p{fd, events, 0};
  int r = poll(&p, 1, timeout_ms);
  if (r < 0) return errno == EINTR ? 0 : -1;
  if (r == 0) return 0;
  return 1;
}

// How long a write may go without moving a byte before the caller counts as
// gone; the kit sets it from the inactivity limit and the caller's time.
int64_t write_limit_ms = 60'000;
bool write_stalled_out = false;
bool final_writes = false;
// When the door took its way out (the first look at a pending signal from
// a write, or door_exit's last words); -1 while it has not.
int64_t way_out_ms = -1;
constexpr int kWriteSliceMs = 500;

// A write on a blocking line (a pipe, a pseudo-terminal) whose reader
// stopped would sleep in the kernel for ever; the timer wakes it every slice
// (EINTR, or a short count) so the limit and the signals are looked at. A
// socket needs no timer: each send is non-blocking on its own
// (MSG_DONTWAIT, the board's descriptor keeps its flags) and a full one is
// waited for in poll, to the limit's millisecond. Pipes and terminals have
// no such per-call flag, and their descriptor's O_NONBLOCK is shared with
// the board; nor can one timer armed for the whole visit serve them: a
// periodic one would end a stuck write up to a period late (or wake the
// whole visit often), and a one-shot cannot follow each write's own limit.
ssize_t write_slice(int fd, bool socket, const char* data, size_t size, int64_t slice_ms) {
  if (socket) return send(fd, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
  if (!alarm_ready) return write(fd, data, size);
  itimerval slice{};
  slice.it_value.tv_sec = static_cast<time_t>(slice_ms / 1000);
  slice.it_value.tv_usec = static_cast<suseconds_t>(slice_ms % 1000 * 1000);
  setitimer(ITIMER_REAL, &slice, nullptr);
  ssize_t n = write(fd, data, size);
  const int error = errno;
  itimerval off{};
  setitimer(ITIMER_REAL, &off, nullptr);
  errno = error;
  return n;
}

// How long the write in progress may go without moving a byte: once the
// door is on its way out (a signal came, or door_exit sends its last words)
// no longer than kFinalWriteLimitMs, so a caller who stopped reading cannot
// hold the node past its end.
bool on_way_out() { return final_writes || pending_signal_end() != SignalEnd::none; }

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

bool write_all(int fd, bool socket, const char* data, size_t size) {
  int64_t last_progress = platform::system_monotonic_ms();
  while (size > 0) {
    // SIGHUP: the line is gone, nothing more goes out. The other signals
    // leave the line in place: what the write holds still goes, within the
    // short limit (a signal that came during a write which still moved some
    // bytes returns no EINTR, hence the look before each slice).
    if (hangup_seen) return false;
    const int64_t left = current_write_limit_ms() -
                         (platform::system_monotonic_ms() - limit_counts_from(last_progress));
    if (left <= 0) {
      write_stalled_out = true;
      return false;
    }
    ssize_t n = write_slice(fd, socket, data, size, std::clamp<int64_t>(left, 1, kWriteSliceMs));
    if (n > 0) {
      data += n;
      size -= static_cast<size_t>(n);
      last_progress = platform::system_monotonic_ms();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A non-blocking line that is full: wait until it takes more.
      if (wait_fd(fd, POLLOUT, static_cast<int>(std::clamp<int64_t>(left, 1, kWriteSliceMs))) < 0) {
        return false;
      }
      continue;
    }
    return false;  // EPIPE, ECONNRESET, EIO: the caller is gone
  }
  return true;
}

// Reads what is there within `timeout_ms`: > 0 bytes, 0 nothing (or a
// signal), -1 the connection is gone (end of input, EIO, reset).
int read_fd(int fd, char* buffer, size_t size, int timeout_ms) {
  int ready = wait_fd(fd, POLLIN, timeout_ms);
  if (ready <= 0) return ready;
  ssize_t n = read(fd, buffer, size);
  if (n > 0) return static_cast<int>(n);
  if (n == 0) return -1;
  return (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
}

// A line on descriptors: bytes out on `out`, in from `in`. With
// `strip_commands` telnet commands are taken out of the caller's keys (a read
// that brought only commands is no key and no timeout: the wait goes on for
// what is left of timeout_ms). With `telnet` the stream is known to carry
// telnet: the door asks for character mode first, answers negotiations and
// doubles 0xFF on output.
class FdLine : public DoorLine {
 public:
  FdLine(int in, int out, bool strip_commands, bool telnet)
      : in_(in),
        out_(out),
        strip_(strip_commands || telnet),
        telnet_(telnet),
        socket_(is_socket(out)),
        filter_(telnet) {
    const std::string opening = filter_.opening();
    if (!opening.empty()) write_all(out_, socket_, opening.data(), opening.size());
  }
  bool send(const char* data, size_t size) override {
    if (!telnet_) return write_all(out_, socket_, data, size);
    std::string escaped = TelnetFilter::escape_output(data, size);
    return write_all(out_, socket_, escaped.data(), escaped.size());
  }
  int receive(char* buffer, size_t size, int timeout_ms) override {
    if (!strip_) return read_fd(in_, buffer, size, timeout_ms);
    return telnet_receive(
        filter_, buffer, size, timeout_ms,
        [this](char* raw, size_t n, int ms) { return read_fd(in_, raw, n, ms); },
        [this](const char* data, size_t n) { return write_all(out_, socket_, data, n); });
  }
  bool buffered() const override { return true; }

 protected:
  int in_, out_;

 private:
  bool strip_, telnet_;
  bool socket_;  // `out` is a socket: written without a timer
  TelnetFilter filter_;
};

class StandardLine : public FdLine {
 public:
  explicit StandardLine(bool telnet) : FdLine(STDIN_FILENO, STDOUT_FILENO, false, telnet) {
    make_raw(STDIN_FILENO);
  }
  ~StandardLine() override { restore_terminal(); }
};

// Telnet commands are always taken out of a socket's input; the rest of
// telnet only when the node configuration says the socket carries it.
class SocketLine : public FdLine {
 public:
  SocketLine(int fd, bool telnet) : FdLine(fd, fd, true, telnet) {}
  void hang_up() override { shutdown(in_, SHUT_RDWR); }
};

}  // namespace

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
  return std::make_unique<StandardLine>(telnet && !terminal);
}

bool is_socket(int fd) {
  struct stat st {};
  return fd >= 0 && fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

std::unique_ptr<DoorLine> open_socket_line(int fd, bool telnet) {
  return std::make_unique<SocketLine>(fd, telnet);
}

void restore_terminal() {
  if (!saved_mode.saved) return;
  tcsetattr(saved_mode.fd, TCSANOW, &saved_mode.mode);
  saved_mode.saved = false;
}

void set_crash_cleanup(CrashCleanup cleanup) { crash_cleanup = cleanup; }

}  // namespace kitsys
