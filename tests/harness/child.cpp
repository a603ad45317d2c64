#include <errno.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "tests/harness/spawn.h"
#include "tests/harness/terminal.h"

namespace harness {

using detail::now_ms;
using detail::remaining_ms;

Child::~Child() { kill_now(); }

void Child::start_failed() {
  pid_ = -1;
  exited_ = true;
  exit_code_ = 127;
}

void Child::kill_now() {
  if (pid_ <= 0 || exited_) return;
  // The child leads its own session and process group: take its helpers
  // with it.
  ::kill(-pid_, SIGKILL);
  ::kill(pid_, SIGKILL);
  reap(true);
}

bool Child::reap(bool block) {
  if (pid_ <= 0) return false;
  if (exited_) return true;
  int status = 0;
  rusage ru{};
  pid_t r;
  do {
    r = wait4(pid_, &status, block ? 0 : WNOHANG, &ru);
  } while (r < 0 && errno == EINTR);
  if (r != pid_) return false;
  exited_ = true;
  exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  usage_.cpu_ms = (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1000.0 +
                  (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1000.0;
  usage_.max_rss_kb = ru.ru_maxrss;
  return true;
}

int Child::wait_exit(int timeout_ms) {
  if (pid_ <= 0) return exit_code_;
  long long deadline = now_ms() + timeout_ms;
  while (!reap(false)) {
    if (remaining_ms(deadline) == 0) return kStillRunning;
    // Reading keeps a chatty program from blocking on a full line; an
    // idle or closed line still needs a short nap between looks.
    if (pump_once(std::min(remaining_ms(deadline), 10)) < 0) usleep(2000);
  }
  // What the program wrote just before it ended is still in the line. A
  // helper that kept the line open cannot hold the wait past its deadline
  // (plus a short grace for the last bytes).
  long long drain_deadline = std::max(deadline, now_ms() + 200);
  while (remaining_ms(drain_deadline) > 0 && pump_once(20) > 0) {
  }
  return exit_code_;
}

bool Child::signal(int sig) {
  if (pid_ <= 0 || reap(false)) return false;
  return ::kill(pid_, sig) == 0;
}

bool Child::pump(int timeout_ms) { return pump_once(timeout_ms) >= 0; }

void Child::pump_for(int ms) {
  const long long deadline = now_ms() + ms;
  for (int left; (left = remaining_ms(deadline)) > 0;) {
    if (pump_once(left) < 0) return;
  }
}

bool Child::wait_for_bytes(std::string_view bytes, int timeout_ms, size_t from) {
  long long deadline = now_ms() + timeout_ms;
  for (;;) {
    if (raw_.size() >= from && raw_.find(bytes, from) != std::string::npos) return true;
    int left = remaining_ms(deadline);
    if (left == 0) return false;
    if (pump_once(std::min(left, 50)) < 0) {
      if (raw_.size() >= from && raw_.find(bytes, from) != std::string::npos) return true;
      if (ended()) return false;  // nothing more can come
      usleep(2000);
    }
  }
}

ssize_t Child::read_chunk(int fd, std::string& into) {
  if (fd < 0) return -1;
  char buf[4096];
  ssize_t n;
  do {
    n = ::read(fd, buf, sizeof buf);
  } while (n < 0 && errno == EINTR);
  if (n > 0) {
    into.append(buf, static_cast<size_t>(n));
    return n;
  }
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
  return -1;  // end of file, or EIO once the pty's slave side is gone
}

}  // namespace harness
