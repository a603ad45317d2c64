// The sysop watches node 2: the door on one pseudo-terminal (the caller's),
// tavrwatch on another (the sysop's, a UTF-8 terminal of 27 rows: the
// caller's 25, the help line, the status line).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>

#include "tests/harness/exec.h"
#include "tests/harness/other_user.h"
#include "tests/remote/remote.h"

namespace remote {
namespace {

constexpr int kHelpRow = 25;
constexpr int kStatusRow = 26;

// A board with tavrwatch installed beside TAVR.EXE and a caller on node 2.
struct WatchedBoard {
  // `door32`: the caller on an inherited socket (DOOR32.SYS), else on the
  // board's pseudo-terminal (DOOR.SYS).
  explicit WatchedBoard(const std::string& node_config_extra = "", bool door32 = false,
                        const std::string& user = "Sam Spaniel")
      : board(node_config_extra) {
    ok = board.ok() && !board.dir.install(harness::program("tavrwatch")).empty() &&
         (door32 ? board.write_drop("DOOR32.SYS", door32_sys(user))
                 : board.write_drop("DOOR.SYS", door_sys(user)));
  }
  std::string socket_path() const { return board.dir.file("TAVR2.SOK"); }
  harness::Options watcher(std::vector<std::string> args = {"2"}) const {
    args.insert(args.begin(), board.dir.file("tavrwatch"));
    harness::Options o(args, board.dir.path());
    o.rows = 27;
    o.utf8 = true;
    o.env = {"LANG=C.UTF-8"};
    return o;
  }
  Board board;
  bool ok = false;
};

// One board for each row of a table, all made before any row starts (see
// in_parallel).
std::vector<std::unique_ptr<WatchedBoard>> boards_for(size_t rows,
                                                      const std::string& node_config_extra = "") {
  std::vector<std::unique_ptr<WatchedBoard>> boards;
  for (size_t i = 0; i < rows; ++i) {
    boards.push_back(std::make_unique<WatchedBoard>(node_config_extra));
  }
  return boards;
}

// The caller's door, waiting at the title screen's pause.
std::unique_ptr<harness::Terminal> door_at_title(const WatchedBoard& b, bool utf8 = false) {
  harness::Options options = b.board.options();
  options.utf8 = utf8;
  auto door = std::make_unique<harness::Terminal>(options);
  EXPECT_TRUE(door->wait_for_text("PAW A KEY!", kWaitMs)) << door->screen_text();
  return door;
}

// A row as it looks: a UTF-8 terminal keeps the probe's byte-order mark
// as a cell that shows nothing.
std::string shown(const harness::Terminal& t, int row) {
  std::string text = t.row_text(row);
  for (size_t at; (at = text.find("\xEF\xBB\xBF")) != std::string::npos;) text.erase(at, 3);
  return text;
}

// True when both show the same 25 rows of text, once each has drawn what
// it was sent (tavrwatch's curses may be halfway through moving rows).
::testing::AssertionResult same_screen(harness::Terminal& caller, harness::Terminal& sysop) {
  for (const long long deadline = now_ms() + kWaitMs;;) {
    int r = 0;
    while (r < 25 && shown(caller, r) == shown(sysop, r)) ++r;
    if (r == 25) return ::testing::AssertionSuccess();
    if (now_ms() >= deadline) {
      return ::testing::AssertionFailure() << "row " << r << ": caller \"" << caller.row_text(r)
                                           << "\", sysop \"" << sysop.row_text(r) << "\"\n"
                                           << sysop.screen_text();
    }
    caller.pump(10);
    sysop.pump(10);
  }
}

// Pumps both terminals until `text` shows on the sysop's.
bool sysop_sees(harness::Terminal& caller, harness::Terminal& sysop, const std::string& text) {
  const long long deadline = now_ms() + kWaitMs;
  while (now_ms() < deadline) {
    caller.pump(10);
    if (sysop.wait_for_text(text, 20)) return true;
  }
  return false;
}

// Everything a watcher of the test's own gets until the door closes it (or
// kWaitMs pass).
std::string read_to_end(int fd) {
  std::string got;
  char buffer[65536];
  for (const long long deadline = now_ms() + kWaitMs; now_ms() < deadline;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

// A socket someone else listens on at `path`, as a local user may plant one
// in a door directory others can write.
int listen_at(const std::string& path, int backlog) {
  sockaddr_un address;
  if (!unix_address(path, address)) return -1;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      listen(fd, backlog) == 0) {
    return fd;
  }
  if (fd >= 0) close(fd);
  return -1;
}

// What the accepted connections waiting on `listen_fd` carried: the bytes
// every watcher sent before it closed.
std::string what_watchers_sent(int listen_fd) {
  std::string got;
  for (int fd; (fd = accept4(listen_fd, nullptr, nullptr, SOCK_NONBLOCK)) >= 0; close(fd)) {
    char buffer[4096];
    for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) {
      got.append(buffer, static_cast<size_t>(n));
    }
  }
  return got;
}

void set_non_blocking_for_test(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

bool socket_file(const std::string& path, mode_t* mode = nullptr) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return false;
  if (mode) *mode = st.st_mode & 07777;
  return true;
}

struct SeeCase {
  const char* name;
  bool caller_utf8;
  const char* node_config;
  const char* minutes;  // the status line's minutes, %d for the number
  const char* status_start;
  int status_fg, status_bg;
  // The board writes DOOR32.SYS for a caller on the pseudo-terminal: it
  // has no location.
  bool door32 = false;
};

class WatchSees : public ::testing::TestWithParam<SeeCase> {};

std::string minutes_text(const SeeCase& c, int n) {
  char text[40];
  std::snprintf(text, sizeof text, c.minutes, n);
  return text;
}

TEST_P(WatchSees, SysopSeesTheCallersScreenAndStatusLine) {
  const SeeCase& c = GetParam();
  WatchedBoard b(c.node_config);
  ASSERT_TRUE(b.ok);
  if (c.door32) {
    ASSERT_EQ(std::remove(b.board.dir.file("drop/DOOR.SYS").c_str()), 0);
    ASSERT_TRUE(b.board.write_drop("DOOR32.SYS",
                                   "0\r\n-1\r\n38400\r\nRemote BBS\r\n1\r\nSam Spaniel\r\n"
                                   "Sam Spaniel\r\n50\r\n60\r\n1\r\n2\r\n"));
  }
  auto door = door_at_title(b, c.caller_utf8);
  mode_t mode = 0;
  ASSERT_TRUE(socket_file(b.socket_path(), &mode));
  EXPECT_EQ(mode, 0600u);

  // Attached mid-visit: the title screen as it stands.
  harness::Terminal sysop(b.watcher());
  ASSERT_TRUE(sysop_sees(*door, sysop, "PAW A KEY!")) << sysop.screen_text();
  ASSERT_TRUE(sysop_sees(*door, sysop, minutes_text(c, 60))) << sysop.screen_text();
  EXPECT_TRUE(same_screen(*door, sysop));
  EXPECT_EQ(sysop.row_text(kStatusRow).rfind(c.status_start, 0), 0u) << sysop.row_text(kStatusRow);
  EXPECT_NE(sysop.row_text(kHelpRow).find("H hang up"), std::string::npos);
  EXPECT_EQ(sysop.fg(kStatusRow, 0), c.status_fg);
  EXPECT_EQ(sysop.bg(kStatusRow, 0), c.status_bg);

  // Then everything as it is sent: the entrance, in its colours.
  ASSERT_TRUE(door->send(" "));
  ASSERT_TRUE(door->wait_for_text("eturn to Streets", kWaitMs));
  ASSERT_TRUE(sysop_sees(*door, sysop, "eturn to Streets")) << sysop.screen_text();
  EXPECT_TRUE(same_screen(*door, sysop));
  for (int r = 0; r < 25; ++r) {
    for (int c = 0; c < 80; ++c) {
      if (door->cell_text(r, c) == " ") continue;
      ASSERT_EQ(door->fg(r, c), sysop.fg(r, c)) << "row " << r << " column " << c;
    }
  }
  // The cursor's last move ends the drawing, on either terminal.
  for (const long long deadline = now_ms() + kWaitMs;
       (sysop.cursor_row() != door->cursor_row() || sysop.cursor_col() != door->cursor_col()) &&
       now_ms() < deadline;) {
    door->pump(10);
    sysop.pump(10);
  }
  EXPECT_EQ(sysop.cursor_row(), door->cursor_row());
  EXPECT_EQ(sysop.cursor_col(), door->cursor_col());

  // + gives a minute, - takes one.
  ASSERT_TRUE(sysop.send("++"));
  EXPECT_TRUE(sysop_sees(*door, sysop, minutes_text(c, 62))) << sysop.row_text(kStatusRow);
  ASSERT_TRUE(sysop.send("-"));
  EXPECT_TRUE(sysop_sees(*door, sysop, minutes_text(c, 61))) << sysop.row_text(kStatusRow);

  // Q stops watching; the visit goes on.
  ASSERT_TRUE(sysop.send("q"));
  EXPECT_EQ(sysop.wait_exit(kWaitMs), 0);
  ASSERT_TRUE(door->send("r"));
  EXPECT_EQ(door->wait_exit(kWaitMs), 0);
  EXPECT_FALSE(socket_file(b.socket_path())) << "socket left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Styles, WatchSees,
    ::testing::Values(
        // The standard style is black on grey; a UTF-8 caller's screen is the same.
        SeeCase{"Standard", false, "", "Time: %d", "Sam Spaniel of", 0, 7},
        SeeCase{"Utf8Caller", true, "", "Time: %d", "Sam Spaniel of", 0, 7},
        SeeCase{"PcBoard", false, "Personality pcboard\r\n", "(%d) Sam", "(60) Sam Spaniel", 0, 3},
        SeeCase{"Wildcat", false, "Personality WILDCAT\r\n", "%d mins", "Grumbleby's Bar", 14, 3},
        SeeCase{"Door32NoLocation", false, "", "Time: %d", "Sam Spaniel                 ", 0, 7,
                true}),
    [](const ::testing::TestParamInfo<SeeCase>& info) { return std::string(info.param.name); });

// Another user of the machine reaches neither the socket nor the visit;
// its --list shows the visit as one it may not watch.
TEST(Watch, OtherUserCannotAttach) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run tavrwatch as nobody";
  if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "no setpriv (util-linux)";
  WatchedBoard b;
  ASSERT_TRUE(b.ok);
  ASSERT_EQ(chmod(b.board.dir.path().c_str(), 0755), 0);  // the folder itself is open
  auto door = door_at_title(b);
  const auto as_nobody = [&](std::vector<std::string> args) {
    harness::Options o = b.watcher(std::move(args));
    o.argv = harness::with_emulator(o.argv);
    o.argv.insert(o.argv.begin(),
                  {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    return o;
  };
  harness::Terminal nobody(as_nobody({"2"}));
  EXPECT_EQ(nobody.wait_exit(kWaitMs), 1);
  EXPECT_NE(nobody.raw().find("node 2's door runs as another user"), std::string::npos)
      << nobody.raw();
  harness::Piped list(as_nobody({"--list"}));
  EXPECT_EQ(list.wait_exit(kWaitMs), 0);
  EXPECT_EQ(list.raw(), "Node 2: a visit of another user\n") << list.err();
  ASSERT_TRUE(door->send(" "));
  ASSERT_TRUE(door->wait_for_text("eturn to Streets", kWaitMs)) << door->screen_text();
  ASSERT_TRUE(door->send("r"));
  EXPECT_EQ(door->wait_exit(kWaitMs), 0);
}

// At the title's pause, and while the door waits for the ledger another
// node holds: the command ends the door at once, with its code.
TEST(Watch, HangUpAndDropEndTheDoorWithTheirCodes) {
  struct Case {
    const char* key;
    int code;
    bool held_ledger;
  };
  const Case cases[] = {{"H", 2, false}, {"h", 2, true}, {"D", 5, true}, {"d", 5, false}};
  const auto boards = boards_for(std::size(cases));
  in_parallel(std::size(cases), [&](size_t i) {
    const Case& c = cases[i];
    SCOPED_TRACE(std::string(c.key) + (c.held_ledger ? " held ledger" : " title"));
    const WatchedBoard& b = *boards[i];
    ASSERT_TRUE(b.ok);
    std::unique_ptr<HeldFile> held;
    std::unique_ptr<harness::Terminal> door;
    if (c.held_ledger) {
      held = std::make_unique<HeldFile>(b.board.dir.file("TAVR.DAT"));
      ASSERT_TRUE(held->held());
      door = std::make_unique<harness::Terminal>(b.board.options());
      ASSERT_TRUE(door->wait_for_bytes("\x1b[6n", kWaitMs));
    } else {
      door = door_at_title(b);
    }
    harness::Terminal sysop(b.watcher());
    ASSERT_TRUE(sysop_sees(*door, sysop, "Sam Spaniel")) << sysop.screen_text();
    const long long sent = now_ms();
    ASSERT_TRUE(sysop.send(c.key));
    EXPECT_EQ(door->wait_exit(kWaitMs), c.code);
    EXPECT_LT(now_ms() - sent, 2000);
    EXPECT_EQ(door->raw().find("PAW A KEY!") == std::string::npos, c.held_ledger);
    EXPECT_EQ(sysop.wait_exit(kWaitMs), 0);
    EXPECT_NE(sysop.raw().find("The visit on node 2 has ended."), std::string::npos);
    EXPECT_FALSE(socket_file(b.socket_path()));
  });
}

// At the entrance's menu, and while the door waits for a note file another
// program holds, with the talk's story composed but not yet sent: the chat
// ends with the caller's screen as it would have been without it.
TEST(Watch, ChatCarriesTextBothWaysInTheirColoursThenTheVisitGoesOn) {
  const auto boards =
      boards_for(2, "ChatUserColour bright yellow\r\nChatSysopColour bright green on blue\r\n");
  in_parallel(boards.size(), [&](size_t i) {
    const bool held_note = i == 1;
    SCOPED_TRACE(held_note ? "held note file" : "menu");
    const WatchedBoard& b = *boards[i];
    ASSERT_TRUE(b.ok);
    auto door = door_at_title(b);
    ASSERT_TRUE(door->send(" "));
    ASSERT_TRUE(door->wait_for_text("eturn to Streets", kWaitMs));
    harness::Terminal sysop(b.watcher());
    ASSERT_TRUE(sysop_sees(*door, sysop, "Sam Spaniel")) << sysop.raw();
    std::unique_ptr<HeldFile> held;
    const char* story = "You spend many hours conversing with Grumbleby.";
    if (held_note) {
      ASSERT_TRUE(door->send("g"));
      ASSERT_TRUE(door->wait_for_text("rder your food", kWaitMs));
      held = std::make_unique<HeldFile>(b.board.dir.file("NOTE.7"));
      ASSERT_TRUE(held->held());
      ASSERT_TRUE(door->send("t"));
    }
    door->pump(300);
    std::vector<std::string> before;
    for (int r = 0; r < 25; ++r) before.push_back(door->row_text(r));
    if (held_note) {
      ASSERT_FALSE(door->wait_for_text(story, 0)) << "the story was sent before the wait";
      ASSERT_TRUE(sysop.send("c"));
      ASSERT_TRUE(door->wait_for_text(story, kWaitMs)) << door->screen_text();
      door->pump(100);
      ASSERT_TRUE(sysop.send("\x1b"));
      ASSERT_TRUE(sysop_sees(*door, sysop, "H hang up"));
      door->pump(300);
      EXPECT_TRUE(door->wait_for_text(story, 0)) << door->screen_text();
      EXPECT_FALSE(door->wait_for_text("breaks in", 0)) << door->screen_text();
      held.reset();
      ASSERT_TRUE(door->wait_for_text("worthy!!!", kWaitMs)) << door->screen_text();
      ASSERT_TRUE(sysop_sees(*door, sysop, "worthy!!!")) << sysop.screen_text();
      door->pump(200);
      sysop.pump(200);
      EXPECT_TRUE(door->wait_for_text(story, 0)) << door->screen_text();
      EXPECT_TRUE(same_screen(*door, sysop));
      return;
    }

    ASSERT_TRUE(sysop.send("c"));
    ASSERT_TRUE(door->wait_for_text("The sysop breaks in for a chat.", kWaitMs));
    ASSERT_TRUE(sysop_sees(*door, sysop, "CHAT")) << sysop.row_text(kHelpRow);
    // The chat's shorter help text leaves nothing of the keys' help behind.
    std::string help = sysop.row_text(kHelpRow);
    help.erase(help.find_last_not_of(' ') + 1);
    EXPECT_EQ(help, "CHAT with the caller: type to talk, Esc ends the chat");
    ASSERT_TRUE(sysop.send("Hi dog"));
    ASSERT_TRUE(door->wait_for_text("Hi dog", kWaitMs)) << door->screen_text();
    ASSERT_TRUE(sysop.send("\r"));
    door->pump(100);
    ASSERT_TRUE(door->send("Woof q"));  // keys of the menus are chat text now
    ASSERT_TRUE(door->wait_for_text("Woof q", kWaitMs)) << door->screen_text();
    ASSERT_TRUE(sysop_sees(*door, sysop, "Woof q")) << sysop.screen_text();

    // Each side's text in its colour, on both screens.
    for (harness::Terminal* t : {door.get(), &sysop}) {
      int row = -1;
      for (int r = 0; r < 25 && row < 0; ++r) {
        if (t->find_column(r, "Hi dog") >= 0) row = r;
      }
      ASSERT_GE(row, 0) << t->screen_text();
      const int col = t->find_column(row, "Hi dog");
      EXPECT_EQ(t->fg(row, col), 10);
      EXPECT_EQ(t->bg(row, col), 1);
      EXPECT_EQ(t->fg(row + 1, t->find_column(row + 1, "Woof")), 14);
      EXPECT_EQ(t->bg(row + 1, t->find_column(row + 1, "Woof")), 0);
    }

    // Esc ends the chat: the caller's screen is drawn again as it was.
    ASSERT_TRUE(sysop.send("\x1b"));
    const long long deadline = now_ms() + kWaitMs;
    while (door->find_column(before.size() - 1, before.back()) != 0 && now_ms() < deadline) {
      door->pump(20);
    }
    door->pump(200);
    for (int r = 0; r < 25; ++r) EXPECT_EQ(door->row_text(r), before[r]) << "row " << r;
    ASSERT_TRUE(sysop_sees(*door, sysop, "H hang up"));
    EXPECT_TRUE(same_screen(*door, sysop));

    // And the visit goes on from the same menu.
    const size_t mark = door->raw().size();
    ASSERT_TRUE(door->send("g"));
    ASSERT_TRUE(door->wait_for_bytes("rder your food", kWaitMs, mark)) << door->screen_text();
    ASSERT_TRUE(door->send("qr"));
    EXPECT_EQ(door->wait_exit(kWaitMs), 0);
  });
}

// A watcher killed mid-visit, and one that connected and never reads: the
// caller plays on as if neither were there, and the one that never reads is
// dropped once it has fallen far behind.
TEST(Watch, DeadOrStalledWatcherLeavesTheCallerUnharmed) {
  WatchedBoard b;
  ASSERT_TRUE(b.ok);
  auto door = door_at_title(b);
  const int stalled = attach(b.socket_path());
  ASSERT_GE(stalled, 0);
  {
    harness::Terminal sysop(b.watcher());
    ASSERT_TRUE(sysop_sees(*door, sysop, "PAW A KEY!"));
    ASSERT_TRUE(sysop.signal(SIGKILL));
    EXPECT_EQ(sysop.wait_exit(kWaitMs), -SIGKILL);
  }
  size_t mark = door->raw().size();
  ASSERT_TRUE(door->send(" "));
  ASSERT_TRUE(door->wait_for_bytes("eturn to Streets", kWaitMs, mark));
  // A key off the menu draws the entrance again: far more than the stalled
  // watcher's socket holds.
  const size_t before_keys = door->raw().size();
  // Each batch drawn in full before the next (keys typed ahead are capped):
  // the entrance once for every key.
  const std::string entrance = "eturn to Streets";
  size_t drawn = 0, from = before_keys;
  for (size_t batch = 1; batch <= 6; ++batch) {
    ASSERT_TRUE(door->send(std::string(200, 'x')));
    for (long long deadline = now_ms() + kWaitMs; drawn < 200 * batch;) {
      if (const size_t at = door->raw().find(entrance, from); at != std::string::npos) {
        ++drawn;
        from = at + entrance.size();
        deadline = now_ms() + kWaitMs;
      } else if (now_ms() > deadline) {
        break;
      } else {
        door->pump(10);
      }
    }
    ASSERT_EQ(drawn, 200 * batch);
  }
  const size_t shown = door->raw().size() - before_keys;
  ASSERT_GT(shown, 700u * 1024) << "too little output to fill the watcher";

  // The door, still at its menu, has closed the stalled watcher's socket:
  // what it can read ends before the visit does.
  bool ended = false;
  size_t got = 0;
  char buffer[65536];
  for (const long long deadline = now_ms() + kWaitMs; !ended && now_ms() < deadline;) {
    pollfd p{stalled, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    const ssize_t n = read(stalled, buffer, sizeof buffer);
    ended = n <= 0;
    if (n > 0) got += static_cast<size_t>(n);
  }
  EXPECT_TRUE(ended) << "still attached after " << got << " bytes";
  EXPECT_LT(got, shown);
  EXPECT_EQ(door->wait_exit(0), harness::kStillRunning);

  ASSERT_TRUE(door->send("g"));
  ASSERT_TRUE(door->wait_for_bytes("rder your food", kWaitMs, before_keys + shown));
  ASSERT_TRUE(door->send("qr"));
  EXPECT_EQ(door->wait_exit(kWaitMs), 0);
  close(stalled);
}

// A watcher of the test's own on the door's socket, reading what the door
// sends it while the caller's terminal is kept drawn.
class OwnWatcher {
 public:
  OwnWatcher(harness::Terminal& door, const std::string& path) : door_(door), fd_(attach(path)) {}
  ~OwnWatcher() {
    if (fd_ >= 0) close(fd_);
  }
  OwnWatcher(const OwnWatcher&) = delete;
  OwnWatcher& operator=(const OwnWatcher&) = delete;
  bool attached() const { return fd_ >= 0; }
  bool send(const std::string& bytes) {
    return write(fd_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }
  // Reads until `text` has come in all the door sent (kWaitMs at most).
  bool read_until(const std::string& text) {
    char buffer[65536];
    for (const long long deadline = now_ms() + kWaitMs; got_.find(text) == std::string::npos;) {
      pollfd p{fd_, POLLIN, 0};
      door_.pump(5);
      if (now_ms() > deadline) return false;
      if (poll(&p, 1, 20) <= 0) continue;
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n <= 0) return false;
      got_.append(buffer, static_cast<size_t>(n));
    }
    return true;
  }

 private:
  harness::Terminal& door_;
  const int fd_;
  std::string got_;
};

// How many chats the caller has seen begin.
size_t chats(const harness::Terminal& door) {
  size_t count = 0;
  for (size_t at = 0; (at = door.raw().find("breaks in for a chat", at)) != std::string::npos;
       ++at) {
    ++count;
  }
  return count;
}

// A chat takes what follows its C, so the H in it is text, and after the
// Esc the bytes are commands again.
void chat_and_commands_in_one_write(const WatchedBoard& b) {
  auto door = door_at_title(b);
  OwnWatcher watcher(*door, b.socket_path());
  ASSERT_TRUE(watcher.attached());
  ASSERT_TRUE(watcher.read_until("Time: 60"));
  ASSERT_TRUE(watcher.send("CHowdy H\x1b++"));
  EXPECT_TRUE(watcher.read_until("Time: 62")) << door->screen_text();
  // The chat text reaches the caller's terminal a little after the status.
  for (const long long deadline = now_ms() + kWaitMs;
       door->raw().find("Howdy H") == std::string::npos && now_ms() < deadline;) {
    door->pump(10);
  }
  EXPECT_NE(door->raw().find("Howdy H"), std::string::npos);
  EXPECT_TRUE(door->wait_for_text("PAW A KEY!", kWaitMs)) << door->screen_text();
  EXPECT_EQ(door->wait_exit(0), harness::kStillRunning);
  ASSERT_TRUE(watcher.send("d"));
  EXPECT_EQ(door->wait_exit(kWaitMs), 5);
}

// A hundred chats begun and ended in one write: the first runs, the others
// come within a second of its end and start none (each would draw the
// caller's screen again); the + after them is a command again. A second
// later a chat starts as ever.
void hundred_chats_in_one_write(const WatchedBoard& b) {
  auto door = door_at_title(b);
  OwnWatcher watcher(*door, b.socket_path());
  ASSERT_TRUE(watcher.attached());
  ASSERT_TRUE(watcher.read_until("Time: 60"));
  const size_t chats_before = chats(*door);
  std::string flood;
  for (int i = 0; i < 100; ++i) flood += "C\x1b";
  flood += "+";
  ASSERT_TRUE(watcher.send(flood));
  // The status comes after the chat's end, so from here on the door's
  // clock is past the end too.
  EXPECT_TRUE(watcher.read_until("Time: 61")) << door->screen_text();
  door->pump_for(300);
  EXPECT_EQ(chats(*door), chats_before + 1);
  door->pump_for(900);  // with the 300 above, past the second after the end
  ASSERT_TRUE(watcher.send("C\x1b"));
  for (const long long deadline = now_ms() + kWaitMs;
       chats(*door) < chats_before + 2 && now_ms() < deadline;) {
    door->pump(10);
  }
  EXPECT_EQ(chats(*door), chats_before + 2);
  ASSERT_TRUE(watcher.send("d"));
  EXPECT_EQ(door->wait_exit(kWaitMs), 5);
}

// A watcher's bytes in one write, on two doors side by side.
TEST(Watch, CommandsAndChatTextInOneWrite) {
  const auto boards = boards_for(2);
  for (const auto& b : boards) ASSERT_TRUE(b->ok);
  in_parallel(boards.size(), [&](size_t i) {
    if (i == 0) {
      SCOPED_TRACE("chat and commands");
      chat_and_commands_in_one_write(*boards[i]);
    } else {
      SCOPED_TRACE("a hundred chats");
      hundred_chats_in_one_write(*boards[i]);
    }
  });
}

// A caller on a telnet socket: the sysop sees the screen, not the telnet
// commands. A sysop's terminal without UTF-8 shows the frames in ASCII.
TEST(Watch, TelnetCallerOnAPlainSysopTerminal) {
  WatchedBoard b("Telnet Yes\r\n", true);
  ASSERT_TRUE(b.ok);
  auto line = start(b.board, Transport::socket);
  ASSERT_TRUE(line->wait_for("PAW A KEY!", kWaitMs, 0)) << line->raw();
  harness::Options plain = b.watcher();
  plain.utf8 = false;
  plain.env.clear();  // no LANG: the C locale
  harness::Terminal sysop(plain);
  for (const char* text : {"PAW A KEY!", "Sam Spaniel"}) {
    const long long deadline = now_ms() + kWaitMs;
    while (!sysop.wait_for_text(text, 20) && now_ms() < deadline) {
      line->wait_for("never shown", 10, 0);
    }
  }
  sysop.pump(200);  // the rest of that drawing
  const std::string screen = sysop.screen_text();
  EXPECT_NE(screen.find("+------"), std::string::npos) << screen;
  EXPECT_NE(screen.find("| "), std::string::npos) << screen;
  EXPECT_EQ(screen.find("\xff"), std::string::npos) << screen;
  EXPECT_EQ(sysop.row_text(kStatusRow).rfind("Sam Spaniel", 0), 0u) << screen;
  ASSERT_TRUE(sysop.send("D"));
  EXPECT_EQ(line->wait_exit(kWaitMs), 5);
}

// A door that crashes takes its socket file with it; one killed outright
// leaves it, the next door on the node replaces it, and tavrwatch --list
// names only live visits.
// The socket is named by the game's node (/N:2), not the kit's: a node
// configuration file that names no node gives the kit node 1 on every node,
// and all nodes of a board would fight over TAVR1.SOK.
TEST(Watch, SocketNamedByTheGamesNodeNotTheKits) {
  WatchedBoard b("Node 1\r\n");
  ASSERT_TRUE(b.ok);
  auto door = door_at_title(b);
  EXPECT_TRUE(socket_file(b.socket_path()));
  EXPECT_FALSE(socket_file(b.board.dir.file("TAVR1.SOK")));
  harness::Piped list(b.watcher({"--list"}));
  EXPECT_EQ(list.wait_exit(kWaitMs), 0);
  EXPECT_EQ(list.raw(), "Node 2: Sam Spaniel\n");
  ASSERT_TRUE(door->send("r"));
}

TEST(Watch, NextDoorReplacesTheSocketOfAKilledDoor) {
  WatchedBoard b;
  ASSERT_TRUE(b.ok);
  {
    auto crashed = door_at_title(b);
    ASSERT_TRUE(socket_file(b.socket_path()));
    ASSERT_TRUE(crashed->signal(SIGABRT));
    EXPECT_EQ(crashed->wait_exit(kWaitMs), -SIGABRT);
    EXPECT_FALSE(socket_file(b.socket_path()));
  }
  {
    auto killed = door_at_title(b);
    ASSERT_TRUE(killed->signal(SIGKILL));
    EXPECT_EQ(killed->wait_exit(kWaitMs), -SIGKILL);
  }
  ASSERT_TRUE(socket_file(b.socket_path()));
  harness::Piped none(b.watcher({"--list"}));
  EXPECT_EQ(none.wait_exit(kWaitMs), 0);
  EXPECT_EQ(none.raw(), "No visit is running.\n");
  harness::Terminal refused(b.watcher());
  EXPECT_EQ(refused.wait_exit(kWaitMs), 1);
  EXPECT_NE(refused.raw().find("no visit on node 2"), std::string::npos) << refused.raw();

  auto door = door_at_title(b);
  mode_t mode = 0;
  ASSERT_TRUE(socket_file(b.socket_path(), &mode));
  EXPECT_EQ(mode, 0600u);
  harness::Piped list(b.watcher({"--list"}));
  EXPECT_EQ(list.wait_exit(kWaitMs), 0);
  EXPECT_EQ(list.raw(), "Node 2: Sam Spaniel\n");
  harness::Terminal sysop(b.watcher());
  ASSERT_TRUE(sysop_sees(*door, sysop, "PAW A KEY!")) << sysop.screen_text();
  ASSERT_TRUE(sysop.send("H"));
  EXPECT_EQ(door->wait_exit(kWaitMs), 2);
}

}  // namespace
}  // namespace remote

namespace remote {
namespace {

// tavrwatch started with standard output or input closed, on pipes, or on
// a terminal that cannot move its cursor: it refuses, and the caller's
// visit goes on untouched (with output closed, curses' first bytes once
// reached the door as the sysop's H).
TEST(Watch, RefusedWithoutAUsableTerminal) {
  struct Case {
    const char* name;
    const char* shell;  // tavrwatch from a shell running this script, else directly
    const char* term;   // nullptr: xterm
    bool pipes;
    const char* says;
  };
  const Case cases[] = {
      {"output closed", "exec \"$@\" 2 >&-", nullptr, false,
       "tavrwatch: needs a terminal on standard input and output."},
      {"input closed", "exec \"$@\" 2 <&-", nullptr, false,
       "tavrwatch: needs a terminal on standard input and output."},
      {"pipes", nullptr, nullptr, true,
       "tavrwatch: needs a terminal on standard input and output."},
      {"TERM=dumb", nullptr, "dumb", false,
       "tavrwatch: this terminal cannot move its cursor, so it cannot show the node (TERM=dumb)."},
      {"TERM unknown", nullptr, "\x1b]0;x\x07", false,
       "tavrwatch: this terminal cannot show the node (TERM=\\x1B]0;x\\x07)."},
  };
  const auto boards = boards_for(std::size(cases));
  in_parallel(std::size(cases), [&](size_t i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const WatchedBoard& b = *boards[i];
    ASSERT_TRUE(b.ok);
    auto door = door_at_title(b);
    harness::Options o = b.watcher();
    if (c.shell) {
      // A shell that closes one of its descriptors first (in a cross build
      // through the emulator, as the shell cannot start it).
      o.argv = {"/bin/sh", "-c", c.shell, "sh"};
      for (const std::string& word : harness::with_emulator({b.board.dir.file("tavrwatch")})) {
        o.argv.push_back(word);
      }
    }
    if (c.term) o.env.push_back(std::string("TERM=") + c.term);
    std::string said;
    if (c.pipes) {
      harness::Piped sysop(o);
      EXPECT_EQ(sysop.wait_exit(kWaitMs), 1);
      said = sysop.err();
    } else {
      harness::Terminal sysop(o);
      EXPECT_EQ(sysop.wait_exit(kWaitMs), 1);
      said = sysop.raw();
    }
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    EXPECT_EQ(said.find_first_of("\x07"), std::string::npos) << said;
    door->pump(200);
    EXPECT_EQ(door->wait_exit(0), harness::kStillRunning);
    ASSERT_TRUE(door->send(" "));
    ASSERT_TRUE(door->wait_for_text("eturn to Streets", kWaitMs)) << door->screen_text();
    ASSERT_TRUE(door->send("r"));
    EXPECT_EQ(door->wait_exit(kWaitMs), 0);
  });
}

// A caller's name with a window title, a screen clear and a cursor query in
// it (DOOR32.SYS carries what the board was told): --list shows it escaped.
TEST(Watch, ListShowsTheCallersNameEscaped) {
  WatchedBoard b("", true, "Sam \x1b]0;pwned\x07\x1b[2J\x1b[6n\x9b");
  ASSERT_TRUE(b.ok);
  auto line = start(b.board, Transport::socket);
  ASSERT_TRUE(line->wait_for("PAW A KEY!", kWaitMs, 0)) << line->raw();
  struct Case {
    const char* lang;
    const char* shows;
  };
  for (const Case c :
       {Case{"LANG=C.UTF-8", "Node 2: Sam \\x1B]0;pwned\\x07\\x1B[2J\\x1B[6n\u00A2\n"},
        Case{"LANG=C", "Node 2: Sam \\x1B]0;pwned\\x07\\x1B[2J\\x1B[6n\\x9B\n"}}) {
    harness::Options o = b.watcher({"--list"});
    o.env = {c.lang};
    harness::Piped list(o);
    EXPECT_EQ(list.wait_exit(kWaitMs), 0);
    EXPECT_EQ(list.raw(), c.shows) << c.lang;
  }
  ASSERT_TRUE(line->signal(SIGUSR2));
  EXPECT_EQ(line->wait_exit(kWaitMs), 5);
}

// A listener of this user that has the door's TAVR.EXE mapped (as a
// program run under qemu-user has) but is no emulator: a host program of
// this machine, so that it is no emulator in a cross build either. It
// says "ready" once it listens on `name` in its directory; at the end of
// its input it tells what its watchers sent, as hex.
harness::Options mapping_listener(const WatchedBoard& b) {
  const char* script =
      "import mmap, socket, sys\n"
      "door = open(sys.argv[1], 'rb')\n"
      "mapped = mmap.mmap(door.fileno(), 0, prot=mmap.PROT_READ)\n"
      "s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)\n"
      "s.bind(sys.argv[2]); s.listen(8)\n"
      "print('ready', flush=True); sys.stdin.read()\n"
      "s.setblocking(False); got = b''\n"
      "while True:\n"
      "  try: c, _ = s.accept()\n"
      "  except BlockingIOError: break\n"
      "  c.settimeout(1)\n"
      "  try:\n"
      "    while (d := c.recv(4096)): got += d\n"
      "  except OSError: pass\n"
      "print('sent:' + got.hex(), flush=True)\n";
  return harness::Options({"/usr/bin/python3", "-c", script, b.board.exe, "TAVR2.SOK"},
                          b.board.dir.path());
}

// The program a process runs, as its /proc/<pid>/exe names it.
std::string program_of(pid_t pid) {
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).string();
}

// Sockets planted in a door directory others can write, before the door
// starts: one whose listener takes no more connections, one of a program
// that is no door (the test's own), one of another user, and one of a
// program of this user that maps TAVR.EXE without being an emulator. The
// door never waits on them (the visit runs unwatched), and a watcher
// neither hangs nor sends them a byte: it says why, and which program
// listens there.
TEST(Watch, PlantedSocketsAreNotTakenForTheDoor) {
  enum class Plant { full_backlog, other_program, other_user, maps_the_door };
  struct Case {
    const char* name;
    Plant plant;
    const char* says;
    const char* listed;
  };
  const Case cases[] = {
      {"full backlog", Plant::full_backlog, "tavrwatch: node 2 does not answer.",
       "Node 2: does not answer\n"},
      {"other program", Plant::other_program, "tavrwatch: node 2's socket is not this door's",
       "Node 2: not this door's socket (no TAVR.EXE of this directory)\n"},
      {"other user", Plant::other_user, "tavrwatch: node 2's socket is not this door's",
       "Node 2: not this door's socket (no TAVR.EXE of this directory)\n"},
      {"maps the door", Plant::maps_the_door, "tavrwatch: node 2's socket is not this door's",
       "Node 2: not this door's socket (no TAVR.EXE of this directory)\n"},
  };
  const auto boards = boards_for(std::size(cases));
  in_parallel(std::size(cases), [&](size_t i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    if (c.plant == Plant::other_user && geteuid() != 0) return;  // needs root to be nobody
    if (c.plant == Plant::maps_the_door && access("/usr/bin/python3", X_OK) != 0) return;
    const WatchedBoard& b = *boards[i];
    ASSERT_TRUE(b.ok);
    ASSERT_EQ(chmod(b.board.dir.path().c_str(), 0777), 0);
    std::vector<int> held;  // connections that fill the backlog
    int planted = -1;
    std::unique_ptr<harness::Piped> mapping;
    std::string listener;  // the planted listener's program, where the test knows it
    int ready[2], stop[2], told[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(stop), 0);
    ASSERT_EQ(pipe(told), 0);
    std::thread other;
    if (c.plant == Plant::other_user) {
      // nobody listens, then tells what its watchers sent.
      other = std::thread([&, path = b.socket_path()] {
        harness::as_nobody([&] {
          const int fd = listen_at(path, 8);
          char byte = fd >= 0 ? 'y' : 'n';
          if (write(ready[1], &byte, 1) != 1 || read(stop[0], &byte, 1) != 1 || fd < 0) {
            return false;
          }
          set_non_blocking_for_test(fd);
          const std::string got = what_watchers_sent(fd);
          return write(told[1], got.data(), got.size()) == static_cast<ssize_t>(got.size());
        });
        close(told[1]);
      });
      char byte = 0;
      ASSERT_EQ(read(ready[0], &byte, 1), 1);
      ASSERT_EQ(byte, 'y');
    } else if (c.plant == Plant::maps_the_door) {
      mapping = std::make_unique<harness::Piped>(mapping_listener(b));
      ASSERT_TRUE(mapping->wait_for_bytes("ready\n", kWaitMs)) << mapping->err();
      listener = program_of(mapping->pid());
      ASSERT_FALSE(listener.empty());
    } else {
      planted = listen_at(b.socket_path(), c.plant == Plant::full_backlog ? 0 : 8);
      ASSERT_GE(planted, 0);
      // (Under an emulator the test's own /proc/self/exe names the test,
      // not the emulator a watcher sees.)
      if (!*harness::kEmulator) listener = program_of(getpid());
      set_non_blocking_for_test(planted);
      for (int i = 0, fd;
           c.plant == Plant::full_backlog && i < 16 && (fd = attach(b.socket_path(), true)) >= 0;
           ++i) {
        held.push_back(fd);
      }
      if (c.plant == Plant::full_backlog) {
        ASSERT_LT(held.size(), 16u) << "backlog not full";
      }
    }

    auto door = door_at_title(b);  // not held at the start
    EXPECT_TRUE(socket_file(b.socket_path())) << "the planted socket was removed";
    // The watcher and --list side by side: a full backlog has each wait
    // out its limit for a connect.
    in_parallel(2, [&](size_t which) {
      if (which == 0) {
        harness::Terminal sysop(b.watcher());
        EXPECT_EQ(sysop.wait_exit(kWaitMs), 1);
        EXPECT_NE(sysop.raw().find(c.says), std::string::npos) << sysop.raw();
        if (c.plant == Plant::other_user) {
          EXPECT_NE(sysop.raw().find("runs as uid 65534"), std::string::npos) << sysop.raw();
        } else if (c.plant != Plant::full_backlog) {
          EXPECT_NE(sysop.raw().find("its listener runs " + listener), std::string::npos)
              << sysop.raw();
        }
      } else {
        harness::Piped list(b.watcher({"--list"}));
        EXPECT_EQ(list.wait_exit(kWaitMs), 0);
        EXPECT_EQ(list.raw(), c.listed);
      }
    });

    std::string sent;
    if (c.plant == Plant::other_user) {
      ASSERT_EQ(write(stop[1], "x", 1), 1);
      char buffer[4096];
      for (ssize_t n; (n = read(told[0], buffer, sizeof buffer)) > 0;) {
        sent.append(buffer, static_cast<size_t>(n));
      }
      other.join();
    } else if (c.plant == Plant::other_program) {
      sent = what_watchers_sent(planted);
    } else if (c.plant == Plant::maps_the_door) {
      mapping->close_input();
      EXPECT_EQ(mapping->wait_exit(kWaitMs), 0) << mapping->err();
      EXPECT_NE(mapping->raw().find("sent:\n"), std::string::npos) << mapping->raw();
    }
    EXPECT_EQ(sent, "") << "a watcher talked to the planted socket";
    for (int fd : held) close(fd);
    if (planted >= 0) close(planted);
    for (int fd : {ready[0], ready[1], stop[0], stop[1], told[0]}) close(fd);

    ASSERT_TRUE(door->send(" "));
    ASSERT_TRUE(door->wait_for_text("eturn to Streets", kWaitMs)) << door->screen_text();
    ASSERT_TRUE(door->send("r"));
    EXPECT_EQ(door->wait_exit(kWaitMs), 0);
    EXPECT_TRUE(socket_file(b.socket_path())) << "the door removed a socket not its own";
  });
}

// A door that takes no watcher (stopped here; a door stuck elsewhere is
// the same): tavrwatch and --list say so once it has let the time for a
// greeting pass, and once the door goes on it is watched as ever.
TEST(Watch, DoorThatDoesNotAcceptDoesNotAnswer) {
  WatchedBoard b;
  ASSERT_TRUE(b.ok);
  auto door = door_at_title(b);
  ASSERT_TRUE(door->signal(SIGSTOP));
  // The watcher and --list wait for their greeting side by side.
  in_parallel(2, [&](size_t i) {
    if (i == 0) {
      harness::Terminal sysop(b.watcher());
      EXPECT_EQ(sysop.wait_exit(kWaitMs), 1);
      EXPECT_NE(sysop.raw().find("tavrwatch: node 2 does not answer."), std::string::npos)
          << sysop.raw();
    } else {
      harness::Piped list(b.watcher({"--list"}));
      EXPECT_EQ(list.wait_exit(kWaitMs), 0);
      EXPECT_EQ(list.raw(), "Node 2: does not answer\n");
    }
  });
  ASSERT_TRUE(door->signal(SIGCONT));
  harness::Terminal again(b.watcher());
  ASSERT_TRUE(sysop_sees(*door, again, "PAW A KEY!")) << again.screen_text();
  ASSERT_TRUE(again.send("H"));
  EXPECT_EQ(door->wait_exit(kWaitMs), 2);
}

// Another user swaps a link to a file of root's in for the socket the
// moment the door has bound it: the door changes no mode through the link
// (the socket was born 0600) and runs the visit unwatched.
TEST(Watch, LinkSwappedInAfterBindChangesNothing) {
  WatchedBoard b;
  ASSERT_TRUE(b.ok);
  ASSERT_TRUE(b.board.dir.write_file("victim", "root's own\n"));
  const std::string victim = b.board.dir.file("victim");
  ASSERT_EQ(chmod(victim.c_str(), 0644), 0);
  harness::Options o = b.board.options();
  o.env = {"TAVR_TEST_LINK_TARGET=" + victim};  // the test build's hook (fast_watch.cpp)
  harness::Terminal door(o);
  ASSERT_TRUE(door.wait_for_text("PAW A KEY!", kWaitMs)) << door.screen_text();
  struct stat st {};
  ASSERT_EQ(stat(victim.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_EQ(b.board.dir.read_file("victim"), "root's own\n");
  ASSERT_EQ(lstat(b.socket_path().c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link is another's: left alone";
  ASSERT_TRUE(door.send(" "));
  ASSERT_TRUE(door.wait_for_text("eturn to Streets", kWaitMs)) << door.screen_text();
  ASSERT_TRUE(door.send("r"));
  EXPECT_EQ(door.wait_exit(kWaitMs), 0);
  EXPECT_EQ(b.board.dir.read_file("victim"), "root's own\n");
}

// A door directory whose path is longer than a Unix socket's name may be:
// the door listens and the sysop watches all the same.
TEST(Watch, DoorDirectoryOfAnyLength) {
  WatchedBoard b;
  ASSERT_TRUE(b.ok);
  const std::string sub = std::string(60, 'd') + "/" + std::string(60, 'e') + "/";
  ASSERT_TRUE(b.board.dir.make_directory(sub));
  const std::string dir = b.board.dir.file(sub);
  ASSERT_GT(dir.size(), 120u);
  ASSERT_FALSE(b.board.dir.install(harness::program("TAVR.EXE"), sub + "TAVR.EXE").empty());
  ASSERT_FALSE(b.board.dir.install(harness::program("tavrwatch"), sub + "tavrwatch").empty());
  ASSERT_TRUE(b.board.dir.write_file(sub + "TAVR.CFG", b.board.dir.read_file("TAVR.CFG")));
  harness::Terminal door(harness::Options({dir + "TAVR.EXE", "/N:2"}, b.board.drop_dir()));
  ASSERT_TRUE(door.wait_for_text("PAW A KEY!", kWaitMs)) << door.screen_text();
  mode_t mode = 0;
  ASSERT_TRUE(socket_file(dir + "TAVR2.SOK", &mode));
  EXPECT_EQ(mode, 0600u);

  harness::Options o = b.watcher({"--list"});
  o.argv[0] = dir + "tavrwatch";
  harness::Piped list(o);
  EXPECT_EQ(list.wait_exit(kWaitMs), 0);
  EXPECT_EQ(list.raw(), "Node 2: Sam Spaniel\n");
  o.argv[1] = "2";
  harness::Terminal sysop(o);
  ASSERT_TRUE(sysop_sees(door, sysop, "PAW A KEY!")) << sysop.screen_text();
  ASSERT_TRUE(sysop.send("H"));
  EXPECT_EQ(door.wait_exit(kWaitMs), 2);
  EXPECT_FALSE(socket_file(dir + "TAVR2.SOK"));
}

// Eight watchers at most: the ninth is told so and closed, a flood of
// connections takes none of the door's descriptors, and the visit's own
// files (the award's note) are written as ever, while the flood goes on.
TEST(Watch, EightWatchersAtMost) {
  WatchedBoard b;
  ASSERT_TRUE(b.ok);
  auto door = door_at_title(b);
  std::vector<int> watchers;
  for (int i = 0; i < 8; ++i) {
    watchers.push_back(attach(b.socket_path()));
    ASSERT_GE(watchers.back(), 0);
  }
  // All eight taken: the door has greeted each.
  for (int fd : watchers) {
    pollfd p{fd, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, kWaitMs), 1);
  }
  const int ninth = attach(b.socket_path());
  ASSERT_GE(ninth, 0);
  const std::string told = read_to_end(ninth);
  close(ninth);
  EXPECT_NE(told.find(std::string("X\0\0", 3)), std::string::npos) << told;
  harness::Terminal sysop(b.watcher());
  EXPECT_EQ(sysop.wait_exit(kWaitMs), 1);
  EXPECT_NE(sysop.raw().find("tavrwatch: node 2 has 8 watchers already."), std::string::npos)
      << sysop.raw();

  // The door takes a few connections each time it looks for watchers, so
  // the flood lasts a while: the caller plays meanwhile.
  std::vector<int> flood;
  std::thread flooding([&] {
    for (int i = 0; i < 300; ++i) {
      const int fd = attach(b.socket_path());
      if (fd >= 0) flood.push_back(fd);
    }
  });
  // (A function of its own, so that a failed assertion still joins the flood.)
  const auto visit = [&] {
    ASSERT_TRUE(door->send(" "));
    ASSERT_TRUE(door->wait_for_text("eturn to Streets", kWaitMs));
    ASSERT_TRUE(door->send("g"));
    ASSERT_TRUE(door->wait_for_text("rder your food", kWaitMs));
    ASSERT_TRUE(door->send("t"));
    ASSERT_TRUE(door->wait_for_text("worthy!!!", kWaitMs)) << door->screen_text();
    door->pump(300);
    const std::string notes = b.board.dir.read_file("NOTE.7");
    EXPECT_GT(notes.size(), 0u);
    EXPECT_EQ(notes.size() % kNoteRecord, 0u);
  };
  visit();
  flooding.join();
  EXPECT_EQ(flood.size(), 300u);
  for (int fd : flood) close(fd);

  // One watcher gone: there is room again.
  close(watchers.back());
  watchers.pop_back();
  door->pump(300);
  harness::Piped list(b.watcher({"--list"}));
  EXPECT_EQ(list.wait_exit(kWaitMs), 0);
  EXPECT_EQ(list.raw(), "Node 2: Sam Spaniel\n");
  for (int fd : watchers) close(fd);
  EXPECT_EQ(door->wait_exit(0), harness::kStillRunning);
}

// An upgrade during a visit: the package manager renames the new TAVR.EXE
// over the running one, so the door's /proc/<pid>/exe names the old file
// "... (deleted)". The running visit is still listed, watched, hung up and
// dropped.
TEST(Watch, VisitStaysWatchableAfterTheProgramIsReplaced) {
  struct Case {
    const char* key;
    int code;
  };
  const Case cases[] = {{"H", 2}, {"D", 5}};
  const auto boards = boards_for(std::size(cases));
  for (const auto& b : boards) {  // the new programs copied before any door starts
    ASSERT_TRUE(b->ok);
    ASSERT_FALSE(b->board.dir.install(harness::program("TAVR.EXE"), "TAVR.NEW").empty());
  }
  in_parallel(std::size(cases), [&](size_t i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.key);
    const WatchedBoard& b = *boards[i];
    auto door = door_at_title(b);
    ASSERT_EQ(std::rename(b.board.dir.file("TAVR.NEW").c_str(), b.board.exe.c_str()), 0);
    // (Under an emulator the exe is the emulator's; the program is one of
    // its mappings, named the same way.)
    if (!*harness::kEmulator) {
      EXPECT_NE(program_of(door->pid()).find(" (deleted)"), std::string::npos);
    }
    harness::Piped list(b.watcher({"--list"}));
    EXPECT_EQ(list.wait_exit(kWaitMs), 0);
    EXPECT_EQ(list.raw(), "Node 2: Sam Spaniel\n") << list.err();
    harness::Terminal sysop(b.watcher());
    ASSERT_TRUE(sysop_sees(*door, sysop, "PAW A KEY!")) << sysop.raw();
    ASSERT_TRUE(sysop.send(c.key));
    EXPECT_EQ(door->wait_exit(kWaitMs), c.code);
    EXPECT_EQ(sysop.wait_exit(kWaitMs), 0);
    EXPECT_FALSE(socket_file(b.socket_path()));
  });
}

void watch_past_eight_as_root(bool root_owns_directory);

// Gives every file of `dir` (and `dir` itself) to nobody.
bool give_to_nobody(const std::string& dir) {
  std::error_code ec;
  if (lchown(dir.c_str(), harness::kNobody, harness::kNogroup) != 0) return false;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir, ec)) {
    if (lchown(entry.path().c_str(), harness::kNobody, harness::kNogroup) != 0) return false;
  }
  return !ec;
}

// The door runs as the board's user (nobody here), and eight watchers of
// that user sit on the node reading nothing: a ninth of theirs is turned
// away, but root still watches the visit and hangs up. Two layouts: the door
// directory the board user's own, and the package's (root's, writable by the
// board's group, sticky), where the door is a listener of the directory's
// group rather than of its owner.
TEST(Watch, RootWatchesPastEightWatchersOfTheBoardsUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the door as nobody";
  if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "no setpriv (util-linux)";
  for (const bool root_owns_directory : {false, true}) {
    SCOPED_TRACE(root_owns_directory ? "root's sticky directory" : "the board user's directory");
    watch_past_eight_as_root(root_owns_directory);
  }
}

void watch_past_eight_as_root(bool root_owns_directory) {
  WatchedBoard b;
  ASSERT_TRUE(b.ok);
  ASSERT_TRUE(give_to_nobody(b.board.dir.path()));
  if (root_owns_directory) {
    ASSERT_EQ(lchown(b.board.dir.path().c_str(), 0, harness::kNogroup), 0);
    ASSERT_EQ(chmod(b.board.dir.path().c_str(), 01775), 0);
  }
  harness::Options o = b.board.options();
  o.argv = harness::with_emulator(o.argv);
  o.argv.insert(o.argv.begin(),
                {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  harness::Terminal door(o);
  ASSERT_TRUE(door.wait_for_text("PAW A KEY!", kWaitMs)) << door.screen_text();

  // Eight quiet watchers of nobody's, and a ninth told the node is full.
  int ready[2], stop[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(stop), 0);
  std::thread quiet([&, path = b.socket_path()] {
    harness::as_nobody([&] {
      std::vector<int> watchers;
      bool greeted = true;
      for (int i = 0; i < 8; ++i) {
        watchers.push_back(attach(path));
        pollfd p{watchers.back(), POLLIN, 0};
        greeted = greeted && watchers.back() >= 0 && poll(&p, 1, kWaitMs) == 1;
      }
      const int ninth = attach(path);
      const bool full =
          ninth >= 0 && read_to_end(ninth).find(std::string("X\0\0", 3)) != std::string::npos;
      char byte = greeted && full ? 'y' : 'n';
      return write(ready[1], &byte, 1) == 1 && read(stop[0], &byte, 1) == 1;
    });
  });
  const auto watch_as_root = [&] {
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, 'y') << "the eight were not taken, or the ninth was not turned away";
    harness::Terminal sysop(b.watcher());
    ASSERT_TRUE(sysop_sees(door, sysop, "PAW A KEY!")) << sysop.raw();
    ASSERT_TRUE(sysop.send("H"));
    EXPECT_EQ(door.wait_exit(kWaitMs), 2);
    EXPECT_EQ(sysop.wait_exit(kWaitMs), 0);
  };
  watch_as_root();
  ASSERT_EQ(write(stop[1], "x", 1), 1);
  quiet.join();
  for (int fd : {ready[0], ready[1], stop[0], stop[1]}) close(fd);
}

}  // namespace
}  // namespace remote
