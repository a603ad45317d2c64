// The kit's own lines on a real pseudo-terminal, in a child process: raw mode
// while the door runs, the starting mode back on every way out.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

#include "door/kit/door.h"
#include "door/kit/test_seams.h"

namespace {

// Reads from `fd` until `text` came or 5 seconds passed.
bool wait_for(int fd, const std::string& text, std::string& seen) {
  for (int tries = 0; tries < 50 && seen.find(text) == std::string::npos; ++tries) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buffer[256];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) seen.append(buffer, n);
  }
  return seen.find(text) != std::string::npos;
}

// Exit status of `pid`, or -1 when it has not ended within 5 seconds.
int wait_exit(pid_t pid) {
  for (int tries = 0; tries < 1000; ++tries) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    usleep(5'000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

bool same_mode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         a.c_cflag == b.c_cflag;
}

// In a forked child: a local kit session on `fd` as standard input and
// output, through the kit's real line.
void start_kit_on(int fd) {
  dup2(fd, STDIN_FILENO);
  dup2(fd, STDOUT_FILENO);
  door_reset_for_tests();
  door_use_line(nullptr);
  door_set_exit_hook(nullptr);
  door_control.force_local = true;
  strcpy(door_control.user_name, "Rex");
  door_init();
}

// A local visit in a child whose standard input and output are the pty.
pid_t start_local_visit(int slave) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  start_kit_on(slave);
  door_display("ready");
  int key = door_get_key(true);
  door_printf("got %d.", key);
  door_get_key(true);
  door_exit(0, false);
}

TEST(KitRealLine, TheTerminalIsRawDuringTheVisitAndRestoredOnEveryWayOut) {
  struct Case {
    const char* name;
    int signal;  // 0: the visit ends by itself
    int code;
  };
  for (Case c :
       {Case{"door_exit", 0, 0}, Case{"SIGTERM", SIGTERM, DOOR_EXIT_CARRIER_LOST},
        Case{"SIGHUP", SIGHUP, DOOR_EXIT_CARRIER_LOST},
        Case{"SIGUSR1", SIGUSR1, DOOR_EXIT_SYSOP_HANGUP}, Case{"SIGABRT (a crash)", SIGABRT, -2}}) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios before{};
    tcgetattr(slave, &before);
    pid_t pid = start_local_visit(slave);
    std::string seen;
    ASSERT_TRUE(wait_for(master, "ready", seen)) << c.name;
    termios during{};
    tcgetattr(slave, &during);
    EXPECT_FALSE(during.c_lflag & (ICANON | ECHO | ISIG)) << c.name;
    // Enter as a cooked terminal would not pass it: CR comes through as 13.
    ASSERT_EQ(write(master, "\r", 1), 1);
    EXPECT_TRUE(wait_for(master, "got 13.", seen)) << c.name;
    if (c.signal) {
      kill(pid, c.signal);
    } else {
      ASSERT_EQ(write(master, "q", 1), 1);
    }
    EXPECT_EQ(wait_exit(pid), c.code) << c.name;
    termios after{};
    tcgetattr(slave, &after);
    EXPECT_TRUE(same_mode(before, after)) << c.name;
    close(master);
    close(slave);
  }
}

// A caller whose line stops taking bytes (the other end of a blocking
// pseudo-terminal or socket stopped reading) does not hold the door in a
// write: past the inactivity limit the visit ends as a lost carrier.
TEST(KitRealLine, ACallerWhoStopsReadingEndsTheVisitAsCarrierLost) {
  // Both lines at once, each waiting out its own limit: the socket's on the
  // real second, the pseudo-terminal's on a shortened one.
  struct Kind {
    const char* name;
    int second_ms;
  };
  const Kind kinds[] = {{"pseudo-terminal", 500}, {"socket", 1000}};
  int ours[2], theirs[2];
  pid_t pids[2];
  const auto started = std::chrono::steady_clock::now();
  for (int k = 0; k < 2; ++k) {
    if (kinds[k].name[0] == 'p') {
      ASSERT_EQ(openpty(&ours[k], &theirs[k], nullptr, nullptr, nullptr), 0);
    } else {
      int pair[2];
      ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
      ours[k] = pair[0], theirs[k] = pair[1];
    }
    pids[k] = fork();
    if (pids[k] == 0) {
      for (int other = 0; other < k; ++other) close(ours[other]), close(theirs[other]);
      door_set_line_second_ms(kinds[k].second_ms);
      start_kit_on(theirs[k]);
      door_control.inactivity_timeout = 2;
      const std::string row(400, 'x');
      for (int i = 0; i < 5000; ++i) door_display(row.c_str());  // 2 MB nobody reads
      door_get_key(true);
      door_exit(0, false);
    }
  }
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(wait_exit(pids[k]), DOOR_EXIT_CARRIER_LOST) << kinds[k].name;
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_GE(took, std::chrono::milliseconds(2 * kinds[k].second_ms - 100))
        << kinds[k].name << ": ended before the limit";
    close(ours[k]);
    close(theirs[k]);
  }
}

}  // namespace
