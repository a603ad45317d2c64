// The programs' own console before a caller's line: the locale's character
// set, and messages printed to standard output at once.
#include "platform/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <string>

namespace {

TEST(Terminal, LocaleIsUtf8AsTheEnvironmentSaysAndTheProgramsLocaleStays) {
  struct Case {
    const char* lc_all;
    bool utf8;
  };
  const char* before = setlocale(LC_CTYPE, nullptr);
  const std::string kept = before ? before : "C";
  for (const Case c : {Case{"C.UTF-8", true}, Case{"C", false}, Case{"POSIX", false}}) {
    setenv("LC_ALL", c.lc_all, 1);
    EXPECT_EQ(platform::locale_is_utf8(), c.utf8) << c.lc_all;
    const char* after = setlocale(LC_CTYPE, nullptr);
    EXPECT_EQ(std::string(after ? after : "C"), kept) << c.lc_all;
  }
  unsetenv("LC_ALL");
}

// Waits up to `ms` for the child to end, sending it `signal` (when not 0)
// every tenth of a second; its exit status, or -1 (then it is killed).
int wait_child(pid_t pid, int ms, int signal = 0) {
  int status = 0;
  for (int waited = 0; waited < ms; waited += 10) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    if (signal && waited % 100 == 0) kill(pid, signal);
    usleep(10'000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

TEST(Terminal, PrintConsoleSendsTheBytesAsTheyAre) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const std::string text = "TAVR: no node\n\r\x1b[0m\xB0\xDB\r\n";
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    platform::print_console(text);
    _exit(0);
  }
  close(out[1]);
  std::string got;
  char buffer[256];
  ssize_t n;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  EXPECT_EQ(wait_child(pid, 5000), 0);
  EXPECT_EQ(got, text);
}

extern "C" void note_signal(int) {}

// Standard output nobody reads (a board that stopped reading its pipe): a
// signal that comes to end the program ends the write instead of leaving
// it blocked for ever.
TEST(Terminal, PrintConsoleToAFullPipeGivesUpOnASignal) {
  int out[2], ready[2];
  ASSERT_EQ(pipe(out), 0);
  ASSERT_EQ(pipe(ready), 0);
  fcntl(out[1], F_SETFL, O_NONBLOCK);
  const std::string block(4096, 'x');
  while (write(out[1], block.data(), block.size()) > 0) {
  }
  fcntl(out[1], F_SETFL, 0);
  pid_t pid = fork();
  if (pid == 0) {
    struct sigaction action {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART, as the kit installs its handlers
    sigaction(SIGTERM, &action, nullptr);
    dup2(out[1], STDOUT_FILENO);
    if (write(ready[1], "r", 1) != 1) _exit(3);
    platform::print_console("TAVR: Unable to read door information (drop) file.\n");
    _exit(7);
  }
  close(ready[1]);
  char r;
  ASSERT_EQ(read(ready[0], &r, 1), 1);
  // Again until it ends: a signal before its write began is no test.
  EXPECT_EQ(wait_child(pid, 5000, SIGTERM), 7);
  close(out[0]);
  close(out[1]);
  close(ready[0]);
}

}  // namespace
