// What the door loses without telling the caller reaches the sysop's system
// log: the test build of the door sends its syslog messages to a socket the
// test binds (TAVR_TEST_SYSTEM_LOG) in place of /dev/log.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <string>
#include <utility>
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

// Plays the visit to its end: two talks, two awards, each would write a
// note and a news entry. The door's process id, or -1.
pid_t two_awards(harness::Terminal& door) {
  if (!door.wait_for_text("PAW A KEY!", kWaitMs) || !door.send(" ") ||
      !door.wait_for_text("eturn to Streets", kWaitMs)) {
    return -1;
  }
  for (int talk = 0; talk < 2; ++talk) {
    const size_t mark = door.raw().size();
    if (!door.send("g") || !door.wait_for_bytes("rder your food", kWaitMs, mark) ||
        !door.send("t") || !door.wait_for_bytes("PAW A KEY!", kWaitMs, mark) || !door.send(" ") ||
        !door.wait_for_bytes("rder your food", kWaitMs, mark + 1) || !door.send("q")) {
      return -1;
    }
    door.pump(300);
  }
  if (!door.send("r") || door.wait_exit(kWaitMs) != 0) return -1;
  return door.pid();
}

// Two ways a sysop's set-up loses what the door writes: the files of
// root's (0644) that TAVRCFG run as root left, with the door run as the
// board's user (nobody here); and links the board's user planted, with the
// door run as root, which follows root's links only. Each loss is one
// line, with the node, the file and why, however often it happens in the
// visit; the caller is told only of the note (as ever).
TEST(SystemLog, WhatTheDoorLosesReachesTheSysopOnce) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "no setpriv (util-linux)";
  struct Case {
    const char* name;
    bool door_as_nobody;
    std::vector<std::pair<const char*, const char*>> lost;  // what, file
    const char* why;
  };
  const Case cases[] = {
      {"root's files, the door as the board's user",
       true,
       {{"the visit was not counted in the ledger", "TAVR.DAT"},
        {"a news entry was not written", "PWL.NWS"}},
       ": cannot open: Permission denied"},
      {"the board's user's links, the door as root",
       false,
       {{"the visit was not counted in the ledger", "TAVR.DAT"},
        {"a note was not written", "NOTE.7"}},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    ASSERT_TRUE(board.ok());
    harness::TestDir system;  // root's own files, for the links
    ASSERT_TRUE(board.write_drop("DOOR.SYS", door_sys()));
    ASSERT_TRUE(
        board.dir.write_file("TAVR.CFG", harness::crlf_lines({board.dir.path(), "4", "1"})));
    ASSERT_EQ(chown(board.dir.path().c_str(), harness::kNobody, harness::kNogroup), 0);
    for (const char* name : {"PWL.NWS", "TAVR.DAT", "NOTE.7"}) {
      if (c.door_as_nobody) {
        if (std::string(name) == "NOTE.7") continue;
        ASSERT_TRUE(board.dir.write_file(name, ""));
        ASSERT_EQ(chmod(board.dir.file(name).c_str(), 0644), 0);
      } else {
        ASSERT_TRUE(system.write_file(name, ""));
        ASSERT_TRUE(harness::as_nobody(
            [&] { return symlink(system.file(name).c_str(), board.dir.file(name).c_str()) == 0; }));
      }
    }

    const std::string log_path = board.dir.file("log.sok");
    sockaddr_un address;
    ASSERT_TRUE(unix_address(log_path, address));
    const int log = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(log, 0);
    ASSERT_EQ(bind(log, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(chmod(log_path.c_str(), 0666), 0);

    harness::Options o = board.options();
    if (c.door_as_nobody) {
      o.argv = harness::with_emulator(o.argv);
      o.argv.insert(o.argv.begin(),
                    {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    }
    o.env.push_back("TAVR_TEST_SYSTEM_LOG=" + log_path);
    harness::Terminal door(o);
    const pid_t pid = two_awards(door);
    ASSERT_GT(pid, 0) << door.screen_text();
    for (const char* name : {"PWL.NWS", "TAVR.DAT"}) {
      EXPECT_EQ(door.raw().find(name), std::string::npos) << "the caller was told of " << name;
    }
    for (const char* name : {"PWL.NWS", "TAVR.DAT"}) {  // (the note reached NOTE.7)
      EXPECT_EQ(c.door_as_nobody ? board.dir.read_file(name) : system.read_file(name), "") << name;
    }
    if (!c.door_as_nobody) {
      EXPECT_EQ(system.read_file("NOTE.7"), "");
    }

    const std::vector<std::string> got = messages(log);
    close(log);
    ASSERT_EQ(got.size(), c.lost.size()) << ::testing::PrintToString(got);
    const std::string ident = "TAVR[" + std::to_string(pid) + "]: ";
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].rfind("<12>", 0), 0u) << got[i];
      const std::string line = got[i].substr(got[i].find(" TAVR[") + 1);
      const std::string start =
          ident + "node 2: " + c.lost[i].first + ": " + board.dir.file(c.lost[i].second) + ": ";
      EXPECT_EQ(line.substr(0, start.size()), start) << line;
      if (*c.why) {
        EXPECT_EQ(line.substr(start.size() - 2), c.why) << line;
      }
    }
  }
}

}  // namespace
}  // namespace remote
