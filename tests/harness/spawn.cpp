/*
 * Forks a child and turns it into the wanted program, and keeps the clock that the harness's
 * deadlines are measured on. Argument and environment arrays are built before the fork, so the
 * child allocates nothing on its way to exec.
 */
#include "tests/harness/spawn.h"

#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <csignal>
#include <vector>

#include "tests/harness/exec.h"

namespace harness::detail {

namespace {

// The comparison includes the '=', so "TERM=ansi" replaces "TERM=xterm" but leaves a "TERMINFO="
// entry alone.
void set_env(std::vector<std::string>& env, const std::string& entry) {
  std::string name = entry.substr(0, entry.find('='));
  for (std::string& e : env) {
    if (e.compare(0, name.size() + 1, name + "=") == 0) {
      e = entry;
      return;
    }
  }
  env.push_back(entry);
}

std::vector<std::string> environment(const Options& options) {
  std::vector<std::string> env = {"PATH=/usr/local/bin:/usr/bin:/bin", "TERM=xterm"};
  for (const std::string& e : options.env) set_env(env, e);
  return env;
}

// The result points into `texts`, which must stay alive and unchanged until exec. The closing null
// is the end mark execve needs.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (std::string& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

// In the child, between fork and exec: only plain system calls.
[[noreturn]] void become_program(const ChildIo& io, const char* cwd, char* const argv[],
                                 char* const envp[]) {
  // Only a session leader can take a controlling terminal, and kill_now relies on the child
  // leading its own process group.
  setsid();
  if (io.terminal) {
    // Fails only on a line already hung up; the program then finds out.
    ioctl(io.in, TIOCSCTTY, 0);
    dup2(io.in, 0), dup2(io.in, 1), dup2(io.in, 2);
  } else {
    dup2(io.in, 0), dup2(io.out, 1), dup2(io.err, 2);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // Ignored signals stay ignored across exec, so the SIGPIPE setting of the test process would
  // otherwise reach the program.
  for (int sig = 1; sig < NSIG; ++sig) std::signal(sig, SIG_DFL);
  syscall(SYS_close_range, 3u, ~0u, 0u);
  if (*cwd && chdir(cwd) != 0) _exit(127);
  exec_program(argv, envp);
  // _exit skips the exit handlers and stream buffers that the fork copied from the test.
  _exit(127);
}

}  // namespace

pid_t spawn_child(const Options& options, const ChildIo& io) {
  if (options.argv.empty()) return -1;
  std::vector<std::string> args = options.argv;
  std::vector<std::string> env = environment(options);
  std::vector<char*> argv = pointers(args);
  std::vector<char*> envp = pointers(env);
  pid_t pid = fork();
  if (pid == 0) become_program(io, options.cwd.c_str(), argv.data(), envp.data());
  return pid;
}

void ignore_sigpipe() {
  static bool done = false;
  if (!done) std::signal(SIGPIPE, SIG_IGN);
  done = true;
}

long long now_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int remaining_ms(long long deadline_ms) {
  // Stops at 0 because poll takes a negative timeout as no limit.
  long long left = deadline_ms - now_ms();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace harness::detail
