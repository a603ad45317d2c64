// What tcp_caller and serial_caller share: the caller's terminal (standard
// input and output, made raw) joined to the line, both ways, byte for
// byte, until either side closes.
#pragma once

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace caller {

inline void make_raw(int fd) {
  termios mode{};
  if (tcgetattr(fd, &mode) == 0) {
    cfmakeraw(&mode);
    tcsetattr(fd, TCSANOW, &mode);
  }
}

// Moves what is waiting on `from` to `to`; false once either has closed.
inline bool pass(int from, int to) {
  char buffer[4096];
  ssize_t n = read(from, buffer, sizeof buffer);
  if (n < 0 && errno == EINTR) return true;
  if (n <= 0) return false;
  for (ssize_t at = 0; at < n;) {
    ssize_t w = write(to, buffer + at, static_cast<size_t>(n - at));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    at += w;
  }
  return true;
}

// Returns when the terminal or `line` has closed.
inline void join(int line) {
  make_raw(STDIN_FILENO);
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {line, POLLIN, 0}};
  for (;;) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents && !pass(STDIN_FILENO, line)) return;
    if (fds[1].revents && !pass(line, STDOUT_FILENO)) return;
  }
}

}  // namespace caller
