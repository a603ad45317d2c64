// What the door loses without telling the caller reaches the sysop's system
// log. The board's user (nobody here) runs the door on node 2; PWL.NWS and
// TAVR.DAT are root's, mode 0644, as TAVRCFG run as root once left them. The
// caller plays on and sees nothing of it; the test build of the door sends
// its syslog messages to a socket the test binds (TAVR_TEST_SYSTEM_LOG) in
// place of /dev/log.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/harness/board_files.h"
#include "tests/harness/exec.h"
#include "tests/harness/other_user.h"
#include "tests/remote/remote.h"

namespace remote {
namespace {

// The datagrams that reached `fd` until none came for half a second.
std::vector<std::string> messages(int fd) {
  std::vector<std::string> got;
  char buffer[2048];
  for (pollfd p{fd, POLLIN, 0}; poll(&p, 1, 500) == 1;) {
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    got.emplace_back(buffer, static_cast<size_t>(n));
  }
  return got;
}

TEST(SystemLog, LostNewsAndUncountedVisitReachTheSysopOnce) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the door as nobody";
  if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "no setpriv (util-linux)";
  Board board;
  ASSERT_TRUE(board.ok());
  ASSERT_TRUE(board.write_drop("DOOR.SYS", door_sys()));
  ASSERT_TRUE(board.dir.write_file("TAVR.CFG", harness::crlf_lines({board.dir.path(), "4", "1"})));
  for (const char* name : {"PWL.NWS", "TAVR.DAT"}) {
    ASSERT_TRUE(board.dir.write_file(name, ""));
    ASSERT_EQ(chmod(board.dir.file(name).c_str(), 0644), 0);
  }
  ASSERT_EQ(chown(board.dir.path().c_str(), harness::kNobody, harness::kNogroup), 0);

  const std::string log_path = board.dir.file("log.sok");
  sockaddr_un address;
  ASSERT_TRUE(unix_address(log_path, address));
  const int log = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(log, 0);
  ASSERT_EQ(bind(log, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(chmod(log_path.c_str(), 0666), 0);

  harness::Options o = board.options();
  o.argv = harness::with_emulator(o.argv);
  o.argv.insert(o.argv.begin(),
                {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  o.env.push_back("TAVR_TEST_SYSTEM_LOG=" + log_path);
  harness::Terminal door(o);
  ASSERT_TRUE(door.wait_for_text("PAW A KEY!", kWaitMs)) << door.screen_text();
  ASSERT_TRUE(door.send(" "));
  ASSERT_TRUE(door.wait_for_text("eturn to Streets", kWaitMs)) << door.screen_text();
  // Two talks, two awards: each entry is lost, the loss told once.
  for (int talk = 0; talk < 2; ++talk) {
    const size_t mark = door.raw().size();
    ASSERT_TRUE(door.send("g"));
    ASSERT_TRUE(door.wait_for_bytes("rder your food", kWaitMs, mark)) << door.screen_text();
    ASSERT_TRUE(door.send("t"));
    ASSERT_TRUE(door.wait_for_bytes("PAW A KEY!", kWaitMs, mark)) << door.screen_text();
    ASSERT_TRUE(door.send(" "));
    ASSERT_TRUE(door.wait_for_bytes("rder your food", kWaitMs, mark + 1)) << door.screen_text();
    ASSERT_TRUE(door.send("q"));
    door.pump(300);
  }
  ASSERT_TRUE(door.send("r"));
  EXPECT_EQ(door.wait_exit(kWaitMs), 0) << door.screen_text();
  EXPECT_EQ(board.dir.read_file("PWL.NWS"), "");
  EXPECT_EQ(door.raw().find("PWL.NWS"), std::string::npos) << "the caller was told";
  EXPECT_EQ(door.raw().find("TAVR.DAT"), std::string::npos) << "the caller was told";

  const std::vector<std::string> got = messages(log);
  close(log);
  const std::string ident = "TAVR[" + std::to_string(door.pid()) + "]: ";
  const std::vector<std::string> expected = {
      ident + "node 2: the visit was not counted in the ledger: " + board.dir.file("TAVR.DAT") +
          ": cannot open: Permission denied",
      ident + "node 2: a news entry was not written: " + board.dir.file("PWL.NWS") +
          ": cannot open: Permission denied",
  };
  ASSERT_EQ(got.size(), expected.size()) << ::testing::PrintToString(got);
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].rfind("<12>", 0), 0u) << got[i];
    EXPECT_EQ(got[i].substr(got[i].find(" TAVR[") + 1), expected[i]);
  }
}

}  // namespace
}  // namespace remote
