// Inside the harness: starting a child.
#pragma once

#include <sys/types.h>

#include <string>

#include "tests/harness/terminal.h"

namespace harness::detail {

// The child's standard input, output and error; with `terminal` the one
// descriptor `in` is a pseudo-terminal's slave, made the child's
// controlling terminal.
struct ChildIo {
  bool terminal = false;
  int in = -1, out = -1, err = -1;
};

// Forks and runs options.argv in a new session with every signal at its
// default, an empty signal mask, no descriptor above 2 and the environment
// of Options. A program that cannot be run ends with exit code 127.
// Returns the child's pid, or -1 when fork failed.
//
// A plain fork, as time(1) does: the child's peak memory (ru_maxrss) then
// counts the program plus only the private pages the test had at the fork.
// vfork or posix_spawn would count the test's whole resident size.
pid_t spawn_child(const Options& options, const ChildIo& io);

// Ignores SIGPIPE in the test process, once.
void ignore_sigpipe();

// A monotonic clock in milliseconds, and what is left until a deadline
// on it (>= 0).
long long now_ms();
int remaining_ms(long long deadline_ms);

}  // namespace harness::detail
