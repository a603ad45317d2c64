// fsize_limit BYTES PROGRAM [ARGS...]: runs PROGRAM with no file allowed to
// grow past BYTES, as on a disk that has just filled up. SIGXFSZ is ignored,
// so a write that crosses the limit comes back short (then fails with
// EFBIG) instead of killing the program.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "tests/harness/exec.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: fsize_limit BYTES PROGRAM [ARGS...]\n", stdout);
    return 2;
  }
  const rlim_t bytes = std::strtoull(argv[1], nullptr, 10);
  const rlimit limit{bytes, bytes};
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 126;
  signal(SIGXFSZ, SIG_IGN);  // kept across exec
  harness::exec_program(argv + 2, environ);
  return 127;
}
