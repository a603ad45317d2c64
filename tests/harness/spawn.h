// Inside the harness: what every child gets before exec.
#pragma once

#include <string>
#include <vector>

#include "tests/harness/terminal.h"

namespace harness::detail {

// argv and environment as exec wants them, built before fork.
struct ExecPlan {
  std::vector<std::string> args;
  std::vector<std::string> env;
  std::vector<char*> argv;
  std::vector<char*> envp;
  std::string cwd;
};
ExecPlan plan_exec(const Options& options);

// In the child after fork: default signals, no inherited descriptors above
// 2, the working directory, then exec. Never returns (126: no directory,
// 127: no program).
[[noreturn]] void exec_child(ExecPlan& plan);

// Ignores SIGPIPE in the test process, once.
void ignore_sigpipe();

// Milliseconds left until `deadline_ms` of a monotonic clock (>= 0).
long long now_ms();
int remaining_ms(long long deadline_ms);

}  // namespace harness::detail
