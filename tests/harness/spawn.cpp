#include "tests/harness/spawn.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <csignal>

namespace harness::detail {

namespace {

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

}  // namespace

ExecPlan plan_exec(const Options& options) {
  ExecPlan plan;
  plan.args = options.argv;
  plan.cwd = options.cwd;
  plan.env = {"PATH=/usr/local/bin:/usr/bin:/bin", "TERM=xterm"};
  for (const std::string& e : options.env) set_env(plan.env, e);
  for (std::string& a : plan.args) plan.argv.push_back(a.data());
  plan.argv.push_back(nullptr);
  for (std::string& e : plan.env) plan.envp.push_back(e.data());
  plan.envp.push_back(nullptr);
  return plan;
}

void exec_child(ExecPlan& plan) {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int sig = 1; sig < NSIG; ++sig) std::signal(sig, SIG_DFL);
  syscall(SYS_close_range, 3u, ~0u, 0u);
  if (!plan.cwd.empty() && chdir(plan.cwd.c_str()) != 0) _exit(126);
  if (plan.args.empty()) _exit(127);
  execve(plan.argv[0], plan.argv.data(), plan.envp.data());
  _exit(127);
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
  long long left = deadline_ms - now_ms();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace harness::detail
