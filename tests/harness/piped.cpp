/*
 * Runs a program on three pipes and gathers what it writes. The constructor gives one end of each
 * pipe to the child and keeps the others non-blocking. Sending and waiting both go through
 * pump_once, which empties standard output and standard error together, so a program stuck on a
 * full pipe can go on and take its input. run_piped does a whole run under one deadline: send,
 * close the input, wait, copy the results.
 */
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "tests/harness/spawn.h"
#include "tests/harness/terminal.h"

namespace harness {

using detail::now_ms;
using detail::remaining_ms;

namespace {

// Leaves -1 behind, so a second close does nothing and poll skips the entry.
void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

Piped::Piped(const Options& options) {
  detail::ignore_sigpipe();
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) != 0) {
    start_failed();
    return;
  }
  if (pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]), ::close(in[1]);
    start_failed();
    return;
  }
  if (pipe2(err, O_CLOEXEC) != 0) {
    ::close(in[0]), ::close(in[1]), ::close(out[0]), ::close(out[1]);
    start_failed();
    return;
  }
  // Its own session and no controlling terminal, as a door started by a
  // board that joins the caller's connection to pipes.
  detail::ChildIo io;
  io.in = in[0];
  io.out = out[1];
  io.err = err[1];
  pid_ = detail::spawn_child(options, io);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // The child's ends are closed in this process by now. A write end still held here would keep the
  // outputs from ever reading as ended.
  in_ = in[1];
  out_ = out[0];
  errfd_ = err[0];
  if (pid_ < 0) {
    close_fd(in_), close_fd(out_), close_fd(errfd_);
    start_failed();
    return;
  }
  // The read loops in pump_once stop only when a read finds nothing, and send must get EAGAIN from
  // a full pipe instead of hanging.
  for (int fd : {in_, out_, errfd_}) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

Piped::~Piped() {
  kill_now();
  close_fd(in_), close_fd(out_), close_fd(errfd_);
}

bool Piped::send(std::string_view bytes, int timeout_ms) {
  long long deadline = now_ms() + timeout_ms;
  while (!bytes.empty()) {
    if (in_ < 0) return false;
    ssize_t n = ::write(in_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;  // EPIPE: it has gone
    if (remaining_ms(deadline) == 0) return false;
    pump_once(5);  // the program may be waiting for us to read its output
  }
  return true;
}

void Piped::close_input() { close_fd(in_); }

int Piped::pump_once(int timeout_ms) {
  if (out_ < 0 && errfd_ < 0) return -1;
  pollfd p[2] = {{out_, POLLIN, 0}, {errfd_, POLLIN, 0}};
  if (poll(p, 2, timeout_ms) <= 0) return 0;
  int got = 0;
  ssize_t n;
  while ((n = read_chunk(out_, raw_)) > 0) got += static_cast<int>(n);
  if (n < 0) close_fd(out_);
  while ((n = read_chunk(errfd_, err_)) > 0) got += static_cast<int>(n);
  if (n < 0) close_fd(errfd_);
  // Bytes that came with the close are reported first; the next call returns -1. One closed output
  // alone does not end the line.
  if (got == 0 && out_ < 0 && errfd_ < 0) return -1;
  return got;
}

PipedResult run_piped(const Options& options, std::string_view input, int timeout_ms) {
  long long deadline = now_ms() + timeout_ms;
  Piped p(options);
  PipedResult result;
  if (!p.started()) return result;
  // The result is not checked, since a program may end without reading all of its input.
  p.send(input, remaining_ms(deadline));
  p.close_input();
  result.exit_code = p.wait_exit(remaining_ms(deadline));
  result.out = p.raw();
  result.err = p.err();
  result.usage = p.usage();
  return result;
}

}  // namespace harness
