// The caller's line on descriptors on Linux: standard input/output (a
// terminal, a pipe) and an inherited socket, written under the write limit,
// telnet taken out of what comes in.
#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "door/kit/line/line_posix.h"
#include "door/kit/line/system.h"
#include "door/kit/line/telnet.h"
#include "platform/clock.h"

namespace kitsys {
namespace {

// A write stuck on a full line looks at its limit and the signals this often.
constexpr int kWriteSliceMs = 500;

// Waits until `fd` is ready; 1 ready, 0 timeout or a signal, -1 error.
int wait_fd(int fd, short events, int timeout_ms) {
  pollfd p{fd, events, 0};
  int r = poll(&p, 1, timeout_ms);
  if (r < 0) return errno == EINTR ? 0 : -1;
  if (r == 0) return 0;
  return 1;
}

// What a line's descriptor is, for the way its writes are kept within the
// limit.
enum class OutKind {
  socket,    // send(MSG_DONTWAIT): non-blocking per call
  pipe,      // pwritev2(RWF_NOWAIT): non-blocking per call
  blocking,  // a terminal, a file, a pipe whose kernel lacks the flag: the timer
};

OutKind out_kind(int fd) {
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) return OutKind::blocking;
  if (S_ISSOCK(st.st_mode)) return OutKind::socket;
  if (S_ISFIFO(st.st_mode)) return OutKind::pipe;
  return OutKind::blocking;
}

// A write on a blocking line (a pseudo-terminal) whose reader stopped would
// sleep in the kernel for ever; the timer wakes it every slice (EINTR, or a
// short count) so the limit and the signals are looked at. A socket and a
// pipe need no timer: each write is non-blocking on its own (MSG_DONTWAIT;
// RWF_NOWAIT, which a recent Linux takes on a pipe: a full pipe gives
// EAGAIN, a part-full one takes what fits), the board's descriptor keeps its
// flags, and a full line is waited for in poll, to the limit's millisecond.
// A terminal has no such per-call flag, and its descriptor's O_NONBLOCK is
// shared with the board; nor can one timer armed for the whole visit serve
// it: a periodic one would end a stuck write up to a period late (or wake
// the whole visit often), and a one-shot cannot follow each write's own
// limit. A kernel (or an emulator) that refuses the flag on a pipe has the
// line fall back to the timer for the rest of the visit.
ssize_t write_slice(int fd, OutKind& kind, const char* data, size_t size, int64_t slice_ms) {
  if (kind == OutKind::socket) return send(fd, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
  if (kind == OutKind::pipe) {
    iovec piece{const_cast<char*>(data), size};
    const ssize_t n = pwritev2(fd, &piece, 1, -1, RWF_NOWAIT);
    if (n >= 0 || (errno != EOPNOTSUPP && errno != EINVAL && errno != ENOSYS)) return n;
    kind = OutKind::blocking;
  }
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

bool write_all(int fd, OutKind& kind, const char* data, size_t size) {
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
    ssize_t n = write_slice(fd, kind, data, size, std::clamp<int64_t>(left, 1, kWriteSliceMs));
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
        out_kind_(out_kind(out)),
        filter_(telnet) {
    const std::string opening = filter_.opening();
    if (!opening.empty()) write_all(out_, out_kind_, opening.data(), opening.size());
  }
  bool send(const char* data, size_t size) override {
    if (!telnet_) return write_all(out_, out_kind_, data, size);
    std::string escaped = TelnetFilter::escape_output(data, size);
    return write_all(out_, out_kind_, escaped.data(), escaped.size());
  }
  int receive(char* buffer, size_t size, int timeout_ms) override {
    if (!strip_) return read_fd(in_, buffer, size, timeout_ms);
    return telnet_receive(
        filter_, buffer, size, timeout_ms,
        [this](char* raw, size_t n, int ms) { return read_fd(in_, raw, n, ms); },
        [this](const char* data, size_t n) { return write_all(out_, out_kind_, data, n); });
  }
  bool buffered() const override { return true; }

 protected:
  int in_, out_;

 private:
  bool strip_, telnet_;
  OutKind out_kind_;  // how a write on `out` keeps to the limit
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

std::unique_ptr<DoorLine> make_standard_line(bool telnet) {
  return std::make_unique<StandardLine>(telnet);
}

std::unique_ptr<DoorLine> make_socket_line(int fd, bool telnet) {
  return std::make_unique<SocketLine>(fd, telnet);
}

}  // namespace kitsys
