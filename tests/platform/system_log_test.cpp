// The system log as the sysop reads it: on Linux the syslog message a
// socket the test binds gets (as syslogd or journald at /dev/log would), on
// Windows the lines of the log file.
#include "platform/system_log.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/clock.h"
#include "platform/fake_clock.h"
#include "tests/temp_dir.h"

#ifndef _WIN32
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#endif

namespace {

// The clock at 22 December, noon; the system log's place put back after.
class SystemLogTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::set_clock(&clock); }
  void TearDown() override {
    platform::set_system_log_place("");
    platform::set_clock(nullptr);
  }
  platform::FakeClock clock;
  test_support::TempDir dir;
};

TEST_F(SystemLogTest, SinkTakesEveryLineInsteadOfTheSystemLog) {
  std::string got;
  platform::set_system_log_place(dir.path() + "nowhere");
  platform::set_system_log_sink([&](const std::string& line) { got += line + "|"; });
  platform::system_log("node 2: one");
  platform::system_log("node 2: two");
  platform::set_system_log_sink(nullptr);
  EXPECT_EQ(got, "node 2: one|node 2: two|");
}

#ifndef _WIN32

// A socket the test listens on in place of /dev/log.
int bound(const std::string& path, int type) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return -1;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
  if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      (type == SOCK_DGRAM || listen(fd, 4) == 0)) {
    return fd;
  }
  if (fd >= 0) close(fd);
  return -1;
}

// What reached the socket within a second: a datagram, or what one stream
// connection carried.
std::string received(int fd, int type) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, 1000) != 1) return "";
  char buffer[2048];
  if (type == SOCK_DGRAM) {
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : "";
  }
  const int conn = accept(fd, nullptr, nullptr);
  std::string got;
  for (ssize_t n; conn >= 0 && (n = recv(conn, buffer, sizeof buffer, 0)) > 0;) {
    got.append(buffer, static_cast<size_t>(n));
  }
  if (conn >= 0) close(conn);
  return got;
}

// The message syslog(3) and logger(1) send: the user facility's warning
// (<12>), the local time, the ident TAVR with the process id; a stream
// socket (an old syslogd) gets the message ended by a NUL.
TEST_F(SystemLogTest, SyslogMessageOnTheSocket) {
  const std::string pid = std::to_string(getpid());
  for (int type : {SOCK_DGRAM, SOCK_STREAM}) {
    SCOPED_TRACE(type == SOCK_DGRAM ? "datagram" : "stream");
    const std::string path = dir.path() + (type == SOCK_DGRAM ? "dgram.sok" : "stream.sok");
    const int fd = bound(path, type);
    ASSERT_GE(fd, 0);
    platform::set_system_log_place(path);
    platform::system_log("node 2: a news entry was not written: /srv/PWL.NWS: cannot open");
    const std::string end = type == SOCK_DGRAM ? "" : std::string(1, '\0');
    EXPECT_EQ(received(fd, type), "<12>Dec 22 12:00:00 TAVR[" + pid +
                                      "]: node 2: a news entry was not written: /srv/PWL.NWS: "
                                      "cannot open" +
                                      end);
    close(fd);
  }
}

// The same form as logger's (what journald and rsyslog read the ident
// from), the time and the process aside; nothing listening costs nothing.
TEST_F(SystemLogTest, SameFormAsLoggerAndNoListenerIsNoFault) {
  const std::string path = dir.path() + "log.sok";
  platform::set_system_log_place(path);
  platform::system_log("nobody listens");  // no socket yet: lost, no fault
  if (access("/usr/bin/logger", X_OK) != 0) GTEST_SKIP() << "no logger (bsdutils)";
  const int fd = bound(path, SOCK_DGRAM);
  ASSERT_GE(fd, 0);
  const std::string command = "/usr/bin/logger -u " + path + " --id=" + std::to_string(getpid()) +
                              " -t TAVR -p user.warning 'node 2: lost'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::string theirs = received(fd, SOCK_DGRAM);
  platform::system_log("node 2: lost");
  std::string ours = received(fd, SOCK_DGRAM);
  close(fd);
  ASSERT_GT(theirs.size(), 20u);
  ASSERT_GT(ours.size(), 20u);
  theirs.replace(4, 15, "TIME");  // "Jan  2 06:31:48" after "<12>"
  ours.replace(4, 15, "TIME");
  EXPECT_EQ(ours, theirs);
}

#else

// TAVR.LOG: a line each, with the date and time first, CR LF, appended.
TEST_F(SystemLogTest, LinesAppendedToTheLogFile) {
  const std::string path = dir.path() + "TAVR.LOG";
  platform::set_system_log_place(path);
  platform::system_log("node 2: one");
  platform::system_log("node 2: two");
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "2026-12-22 12:00:00 node 2: one\r\n2026-12-22 12:00:00 node 2: two\r\n");
}

#endif

}  // namespace
