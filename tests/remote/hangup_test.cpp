// The caller hangs up: the line closes, or the board sends SIGHUP or
// SIGTERM, while the door waits for a key at the entrance, at a pause, or
// for the ledger another node holds. The door ends with code 1 at once and
// leaves every file as it was at the moment of the hang-up.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

#include "tests/remote/remote.h"

namespace remote {
namespace {

enum class How { close_line, sighup, sigterm };
enum class Where { entrance, pause, held_ledger, held_note, full_line, probe };

struct HangUpCase {
  Transport transport;
  How how;
  Where where;
};

std::string case_name(const ::testing::TestParamInfo<HangUpCase>& info) {
  const char* how[] = {"Close", "Sighup", "Sigterm"};
  const char* where[] = {"Entrance", "Pause", "HeldLedger", "HeldNote", "FullLine", "Probe"};
  return std::string(name_of(info.param.transport)) + how[static_cast<int>(info.param.how)] +
         where[static_cast<int>(info.param.where)];
}

std::vector<HangUpCase> all_cases() {
  std::vector<HangUpCase> cases;
  for (Where where :
       {Where::entrance, Where::pause, Where::held_ledger, Where::held_note, Where::probe}) {
    for (Transport t : {Transport::pty, Transport::socket}) {
      for (How how : {How::close_line, How::sighup, How::sigterm}) cases.push_back({t, how, where});
    }
    cases.push_back({Transport::pipe, How::close_line, where});
  }
  // The caller stopped reading and the door is stuck sending a screen.
  for (Transport t : {Transport::pty, Transport::socket}) {
    for (How how : {How::sighup, How::sigterm}) cases.push_back({t, how, Where::full_line});
  }
  return cases;
}

// True when `pid` has ended and waits to be reaped (a zombie).
bool ended_unreaped(pid_t pid) {
  FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
  if (!f) return false;
  char state = '?';
  const int got = std::fscanf(f, "%*d (%*[^)]) %c", &state);
  std::fclose(f);
  return got == 1 && state == 'Z';
}

std::unique_ptr<Board> board_for(const HangUpCase& c) {
  const bool socket = c.transport == Transport::socket;
  auto board = std::make_unique<Board>(socket ? "Telnet Yes\r\n" : "");
  if (!board->write_drop(socket ? "DOOR32.SYS" : "DOOR.SYS", socket ? door32_sys() : door_sys())) {
    return nullptr;
  }
  return board;
}

void check_hang_up(const HangUpCase& c, const Board& board) {
  std::unique_ptr<HeldFile> held;
  if (c.where == Where::held_ledger) {
    held = std::make_unique<HeldFile>(board.dir.file("TAVR.DAT"));
    ASSERT_TRUE(held->held());
  }
  // At the probe: a terminal that does not answer keeps the door there.
  std::unique_ptr<Line> line = start(board, c.transport, c.where != Where::probe);
  ASSERT_TRUE(line->started());
  size_t mark = 0;

  switch (c.where) {
    case Where::pause:
      ASSERT_TRUE(line->wait_for("PAW A KEY!", kWaitMs, 0)) << line->raw();
      break;
    case Where::entrance:
      ASSERT_TRUE(line->wait_for("PAW A KEY!", kWaitMs, 0)) << line->raw();
      ASSERT_TRUE(line->send(" "));
      ASSERT_TRUE(line->wait_for("eturn to Streets", kWaitMs, 0)) << line->raw();
      break;
    case Where::full_line:
      ASSERT_TRUE(line->wait_for("PAW A KEY!", kWaitMs, 0)) << line->raw();
      ASSERT_TRUE(line->send(" "));
      ASSERT_TRUE(line->wait_for("eturn to Streets", kWaitMs, 0)) << line->raw();
      // Each key off the menu redraws the entrance: far more than the line
      // holds while nobody reads it.
      ASSERT_TRUE(line->send(std::string(200, 'x')));
      usleep(1000 * 1000);
      break;
    case Where::held_note:
      // The talk with the barkeeper ends in an award: a note for the host
      // game in NOTE.7, which another program holds.
      ASSERT_TRUE(line->wait_for("PAW A KEY!", kWaitMs, 0)) << line->raw();
      ASSERT_TRUE(line->send(" "));
      ASSERT_TRUE(line->wait_for("eturn to Streets", kWaitMs, 0)) << line->raw();
      ASSERT_TRUE(line->send("g"));
      ASSERT_TRUE(line->wait_for("rder your food", kWaitMs, 0)) << line->raw();
      held = std::make_unique<HeldFile>(board.dir.file("NOTE.7"));
      ASSERT_TRUE(held->held());
      mark = line->raw().size();
      // The story waits in the output buffer while the door waits for the file.
      ASSERT_TRUE(line->send("t"));
      break;
    case Where::probe:
      ASSERT_TRUE(line->wait_for("\x1b[6n", kWaitMs, 0)) << line->raw();
      break;
    case Where::held_ledger:
      // Past the probe the door counts the visit in TAVR.DAT, and waits.
      ASSERT_TRUE(line->wait_for("\x1b[6n", kWaitMs, 0)) << line->raw();
      break;
  }
  // Settle into the wait (and let the probe's answer arrive).
  if (c.where != Where::full_line) line->wait_for("never shown", 400, 0);
  if (c.where == Where::held_ledger || c.where == Where::held_note) {
    ASSERT_EQ(line->raw().find("PAW A KEY!", mark + 1), std::string::npos) << "not held";
  }
  const std::string ledger = board.dir.read_file("TAVR.DAT");
  const bool notes_before = board.dir.exists("NOTE.7");
  const std::string notes = board.dir.read_file("NOTE.7");
  const std::string news = board.dir.read_file("PWL.NWS");

  // A signal leaves the terminal itself in place: it must be cooked again.
  int slave = -1;
  if (c.transport == Transport::pty && c.how != How::close_line) {
    slave = open(("/proc/" + std::to_string(line->pid()) + "/fd/0").c_str(),
                 O_RDWR | O_NOCTTY | O_CLOEXEC);
  }
  const long long hung_up = now_ms();
  switch (c.how) {
    case How::close_line:
      line->close_line();
      break;
    case How::sighup:
      ASSERT_TRUE(line->signal(SIGHUP));
      break;
    case How::sigterm:
      ASSERT_TRUE(line->signal(SIGTERM));
      break;
  }
  if (c.where == Where::full_line) {
    // Still not reading: the door must get out of its send by itself.
    while (!ended_unreaped(line->pid()) && now_ms() - hung_up < 3000) usleep(2000);
  }
  long long took = now_ms() - hung_up;
  const int code = line->wait_exit(5000);
  if (c.where != Where::full_line) took = now_ms() - hung_up;
  std::printf("[ hang-up ] %s: exit %d after %lld ms\n", case_name({c, 0}).c_str(), code, took);
  EXPECT_EQ(code, 1);
  EXPECT_LT(took, 1500);
  EXPECT_EQ(line->off_line(), "");

  if (slave >= 0) {
    termios mode{};
    EXPECT_EQ(tcgetattr(slave, &mode), 0);
    EXPECT_TRUE((mode.c_lflag & ICANON) && (mode.c_lflag & ECHO)) << "terminal left raw";
    close(slave);
  }

  const std::string after = board.dir.read_file("TAVR.DAT");
  EXPECT_EQ(after.size() % kLedgerRecord, 0u);
  EXPECT_EQ(after, ledger) << "the ledger was written after the hang-up";
  EXPECT_EQ(board.dir.exists("NOTE.7"), notes_before);
  EXPECT_EQ(board.dir.read_file("NOTE.7"), notes);
  EXPECT_EQ(board.dir.read_file("NOTE.7").size() % kNoteRecord, 0u);
  EXPECT_EQ(board.dir.read_file("PWL.NWS"), news);
}

TEST(HangUp, EndsWithCarrierLostAtOnceAndFilesIntact) {
  const std::vector<HangUpCase> cases = all_cases();
  std::vector<std::unique_ptr<Board>> boards;
  for (const HangUpCase& c : cases) {
    boards.push_back(board_for(c));
    ASSERT_TRUE(boards.back() && boards.back()->ok());
  }
  in_parallel(cases.size(), [&](size_t i) {
    SCOPED_TRACE(case_name({cases[i], 0}));
    check_hang_up(cases[i], *boards[i]);
  });
}

}  // namespace
}  // namespace remote

namespace remote {
namespace {

// Every way out of a visit on every real line: the exit code, and the last
// bytes the caller gets. Wherever the line is still there the door hands
// the terminal back in its own colours on a fresh line (after what it was
// drawing), with nothing between the last colour shown and the reset;
// SIGHUP (the line is gone) and a caller who stopped reading get nothing more.
enum class WayOut {
  game_end,    // R at the entrance: the closing screen, then 0
  time_up,     // no minutes left on the drop file
  inactivity,  // InactivityTimeout 2, no key
  sigterm,
  sigint,
  sigquit,
  sigusr1,  // the sysop's hang-up
  sigusr2,  // drop to the board
  sighup,
  stalled,  // the caller stops reading while the door draws
  watch_h,  // tavrwatch's H, through the watch socket
  watch_d,  // tavrwatch's D
};

struct WayOutCase {
  Transport transport;
  WayOut way;
};

const char* name_of(WayOut w) {
  const char* names[] = {"GameEnd", "TimeUp",  "Inactivity", "Sigterm", "Sigint", "Sigquit",
                         "Sigusr1", "Sigusr2", "Sighup",     "Stalled", "WatchH", "WatchD"};
  return names[static_cast<int>(w)];
}

struct WayOutEnd {
  int code;
  // What ends the stream. nullptr for the ways out at the entrance's wait:
  // exactly the hand-back follows what stood there, "ESC [ 0 m LF CR" (the
  // entrance's prompt leaves the cursor mid-line).
  const char* tail;
  bool nothing_more;  // not a byte after the way out came
};

WayOutEnd end_of(WayOut w) {
  switch (w) {
    case WayOut::game_end:
      return {0, "Pawlands\n\r\n\r\n\r\n\r\n\r\n\r\x1b[0m", false};
    case WayOut::time_up:
      return {3, "\n\rYour time is up.\n\r\x1b[0m", false};
    case WayOut::inactivity:
      return {4, "\n\rNo key for too long: the door closes.\n\r\x1b[0m", false};
    case WayOut::sigterm:
    case WayOut::sigint:
    case WayOut::sigquit:
      return {1, nullptr, false};
    case WayOut::sigusr1:
    case WayOut::watch_h:
      return {2, nullptr, false};
    case WayOut::sigusr2:
    case WayOut::watch_d:
      return {5, nullptr, false};
    case WayOut::sighup:
    case WayOut::stalled:
      return {1, nullptr, true};
  }
  return {-1, nullptr, false};
}

int signal_of(WayOut w) {
  switch (w) {
    case WayOut::sigterm:
      return SIGTERM;
    case WayOut::sigint:
      return SIGINT;
    case WayOut::sigquit:
      return SIGQUIT;
    case WayOut::sigusr1:
      return SIGUSR1;
    case WayOut::sigusr2:
      return SIGUSR2;
    case WayOut::sighup:
      return SIGHUP;
    default:
      return 0;
  }
}

std::string way_out_name(const WayOutCase& c) {
  return std::string(name_of(c.transport)) + name_of(c.way);
}

std::unique_ptr<Board> way_out_board(const WayOutCase& c) {
  const bool socket = c.transport == Transport::socket;
  std::string config = socket ? "Telnet Yes\r\n" : "";
  if (c.way == WayOut::inactivity || c.way == WayOut::stalled) config += "InactivityTimeout 2\r\n";
  auto board = std::make_unique<Board>(config);
  // Nobody types during the inactivity limit: a short second does. A
  // stalled write's limit comes after keys, so its second is longer.
  if (c.way == WayOut::inactivity) board->shorten_line_limits(kShortSecondMs);
  if (c.way == WayOut::stalled) board->shorten_line_limits(2 * kShortSecondMs);
  const std::string minutes = c.way == WayOut::time_up ? "0" : "60";
  if (socket ? !board->write_drop("DOOR32.SYS", door32_sys("Sam Spaniel", minutes))
             : !board->write_drop("DOOR.SYS", door_sys("Sam Spaniel", minutes))) {
    return nullptr;
  }
  if (c.way == WayOut::watch_h || c.way == WayOut::watch_d) {
    if (board->dir.install(harness::program("tavrwatch")).empty()) return nullptr;
  }
  return board;
}

bool ends_with(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// Escapes control bytes, for a failure's message.
std::string visible(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02x", c);
    out += c < 0x20 || c >= 0x7f ? hex : std::string(1, static_cast<char>(c));
  }
  return out;
}

void check_way_out(const WayOutCase& c, const Board& board) {
  std::unique_ptr<Line> line = start(board, c.transport);
  ASSERT_TRUE(line->started());
  ASSERT_TRUE(line->wait_for("PAW A KEY!", kWaitMs, 0) || c.way == WayOut::time_up)
      << visible(line->raw());
  const WayOutEnd want = end_of(c.way);
  int slave = -1;
  if (c.transport == Transport::pty) {
    slave = open(("/proc/" + std::to_string(line->pid()) + "/fd/0").c_str(),
                 O_RDWR | O_NOCTTY | O_CLOEXEC);
  }
  if (c.way != WayOut::time_up && c.way != WayOut::inactivity) {
    ASSERT_TRUE(line->send(" "));
    ASSERT_TRUE(line->wait_for("eturn to Streets", kWaitMs, 0)) << visible(line->raw());
    // The entrance drawn whole, the door waits (a stalled row keys on at
    // once, within its inactivity limit).
    if (c.way != WayOut::stalled) line->wait_for("never shown", 300, 0);
  }
  const std::string before = line->raw();
  const long long started = now_ms();
  int watcher = -1;
  switch (c.way) {
    case WayOut::game_end:
      ASSERT_TRUE(line->send("r"));
      break;
    case WayOut::time_up:
    case WayOut::inactivity:
      break;
    case WayOut::stalled:
      // Keys the entrance does not know: each draws it again, far more than
      // the line holds, and nobody reads. The door must end by itself.
      ASSERT_TRUE(line->send(std::string(2000, 'x')));
      while (!ended_unreaped(line->pid()) && now_ms() - started < 2000 + kWaitMs) usleep(5000);
      break;
    case WayOut::watch_h:
    case WayOut::watch_d: {
      watcher = attach(board.dir.file("TAVR2.SOK"));
      ASSERT_GE(watcher, 0);
      // The door has taken the watcher in once it sends it the screen.
      pollfd p{watcher, POLLIN, 0};
      ASSERT_EQ(poll(&p, 1, kWaitMs), 1);
      const char* key = c.way == WayOut::watch_h ? "H" : "D";
      ASSERT_EQ(write(watcher, key, 1), 1);
      break;
    }
    default:
      ASSERT_TRUE(line->signal(signal_of(c.way)));
      break;
  }
  const int code = line->wait_exit(kWaitMs);
  const long long took = now_ms() - started;
  if (watcher >= 0) close(watcher);
  const std::string& after = line->raw();
  std::printf("[ way out ] %s: exit %d after %lld ms, last bytes \"%s\"\n", way_out_name(c).c_str(),
              code, took, visible(after.substr(after.size() > 24 ? after.size() - 24 : 0)).c_str());
  EXPECT_EQ(code, want.code);
  if (want.nothing_more && c.way == WayOut::sighup) {
    EXPECT_EQ(visible(after), visible(before)) << "a byte went out after SIGHUP";
  } else if (want.nothing_more) {
    // Cut off somewhere in a drawing; never handed back.
    EXPECT_FALSE(ends_with(after, "\x1b[0m") || ends_with(after, "\x1b[0m\n\r"))
        << visible(after.substr(after.size() - 24));
  } else if (want.tail) {
    // The reset follows the last line end at once: no colour set between,
    // which would change nothing.
    EXPECT_TRUE(ends_with(after, want.tail)) << visible(after.substr(after.size() - 80));
  } else {
    EXPECT_EQ(visible(after), visible(before + "\x1b[0m\n\r"));
  }
  if (c.way != WayOut::stalled && c.way != WayOut::game_end && c.way != WayOut::inactivity) {
    EXPECT_LT(took, 1500);
  }
  EXPECT_EQ(line->off_line(), "");
  if (slave >= 0) {
    termios mode{};
    EXPECT_EQ(tcgetattr(slave, &mode), 0);
    EXPECT_TRUE((mode.c_lflag & ICANON) && (mode.c_lflag & ECHO)) << "terminal left raw";
    close(slave);
  }
}

TEST(WayOut, LastBytesAndCodeOnEveryLine) {
  std::vector<WayOutCase> cases;
  for (Transport t : {Transport::pty, Transport::socket, Transport::pipe}) {
    for (int w = 0; w <= static_cast<int>(WayOut::watch_d); ++w) {
      cases.push_back({t, static_cast<WayOut>(w)});
    }
  }
  std::vector<std::unique_ptr<Board>> boards;
  for (const WayOutCase& c : cases) {
    boards.push_back(way_out_board(c));
    ASSERT_TRUE(boards.back() && boards.back()->ok());
  }
  in_parallel(cases.size(), [&](size_t i) {
    SCOPED_TRACE(way_out_name(cases[i]));
    check_way_out(cases[i], *boards[i]);
  });
}

// A caller who walks away: warned, then the door closes with code 4. On
// the real second: the limit's two seconds, counted from the visit's start.
TEST(Inactivity, WarnsThenEndsWithFour) {
  Board board("InactivityTimeout 2\r\n");
  ASSERT_TRUE(board.ok());
  ASSERT_TRUE(board.write_drop("DOOR.SYS", door_sys()));
  const long long started = now_ms();
  std::unique_ptr<Line> line = start(board, Transport::pty);
  ASSERT_TRUE(line->wait_for("PAW A KEY!", kWaitMs, 0)) << line->raw();
  const size_t mark = line->raw().size();
  EXPECT_TRUE(line->wait_for("Are you still there?", 4000, mark)) << line->raw().substr(mark);
  EXPECT_EQ(line->wait_exit(4000), 4);
  EXPECT_GE(now_ms() - started, 2000) << "the limit is two seconds";
  EXPECT_NE(line->raw().find("No key for too long: the door closes.", mark), std::string::npos);
  EXPECT_EQ(board.dir.read_file("TAVR.DAT").size(), kLedgerRecord);
}

// A caller who stops reading while the door draws (the board's line is
// blocking and full) does not hold the node: past the inactivity limit the
// write gives up and the visit ends as a lost carrier, its files complete.
TEST(StalledReader, EndsAsCarrierLostAfterTheInactivityLimit) {
  Board board("InactivityTimeout 2\r\n");
  ASSERT_TRUE(board.ok());
  board.shorten_line_limits(2 * kShortSecondMs);  // keys come first
  ASSERT_TRUE(board.write_drop("DOOR.SYS", door_sys()));
  harness::Terminal door(board.options());
  ASSERT_TRUE(door.wait_for_text("PAW A KEY!", kWaitMs)) << door.screen_text();
  ASSERT_TRUE(door.send(" "));
  ASSERT_TRUE(door.wait_for_bytes("eturn to Streets", kWaitMs)) << door.screen_text();
  // Keys the entrance does not know: each draws it again, far more than the
  // line holds, and nobody reads.
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(door.send(std::string(250, 'x')));
  // Nobody reads until the door has ended (gives up its write) or would
  // have had far longer than its limit.
  const long long stalled = now_ms();
  while (!ended_unreaped(door.pid()) && now_ms() - stalled < 5'000) usleep(5000);
  EXPECT_EQ(door.wait_exit(kWaitMs), 1) << door.raw().size() << " bytes came";
  EXPECT_LT(now_ms() - stalled, 5'000 + kWaitMs);
  EXPECT_EQ(board.dir.read_file("TAVR.DAT").size(), kLedgerRecord);
}

// The caller stopped reading, the door has been stuck in a write for longer
// than the last words' second, and then a signal ends the visit. The last
// words get a second of their own from the signal: a caller who reads on at
// once (within that second) gets everything composed (the entrance being drawn whole), then the
// terminal's own colours and the line start; one who stays stalled frees
// the node within about a second. Every signal that ends a visit, on a
// pseudo-terminal and a socket, each run twice, all at once.
struct StalledSignalCase {
  Transport transport;
  int sig;
  int code;
  bool reads_on;
};

void check_stalled_signal(const StalledSignalCase& c, const Board& board) {
  std::unique_ptr<Line> line = start(board, c.transport);
  ASSERT_TRUE(line->started());
  ASSERT_TRUE(line->wait_for("PAW A KEY!", kWaitMs, 0)) << visible(line->raw());
  ASSERT_TRUE(line->send(" "));
  ASSERT_TRUE(line->wait_for("eturn to Streets", kWaitMs, 0)) << visible(line->raw());
  line->wait_for("never shown", 300, 0);
  // The entrance as drawn, up to its prompt: every redraw ends so.
  const std::string drawn = line->raw().substr(line->raw().size() - 40);
  // Keys the entrance does not know, a typed-ahead queue's worth at a time:
  // each draws it again, far more than the line holds, and nobody reads.
  // The door is stuck in its write for over a second (its own limit is
  // the inactivity limit's 200 s).
  for (int i = 0; i < 12; ++i) {
    ASSERT_TRUE(line->send(std::string(250, 'x')));
    usleep(50 * 1000);
  }
  usleep(1300 * 1000);
  ASSERT_TRUE(line->signal(c.sig));
  const long long signalled = now_ms();
  // Reading on at once: as soon as a caller's terminal may (a twentieth of
  // the second the last words have).
  if (c.reads_on) usleep(50 * 1000);
  if (!c.reads_on) {
    while (!ended_unreaped(line->pid()) && now_ms() - signalled < 3000) usleep(2000);
  }
  const long long took = now_ms() - signalled;
  const size_t before_size = line->raw().size();
  const int code = line->wait_exit(kWaitMs);
  const std::string& after = line->raw();
  std::printf(
      "[ stalled signal ] %s %s %s: exit %d after %lld ms, %zu bytes read before, %zu after\n",
      name_of(c.transport), strsignal(c.sig), c.reads_on ? "read on" : "stalled", code, took,
      before_size, after.size() - before_size);
  EXPECT_EQ(code, c.code);
  if (c.reads_on) {
    EXPECT_TRUE(ends_with(after, drawn + "\x1b[0m\n\r"))
        << visible(after.substr(after.size() > 80 ? after.size() - 80 : 0));
  } else {
    EXPECT_LT(took, 1500) << "a stalled caller held the node";
    EXPECT_FALSE(ends_with(after, "\x1b[0m\n\r"));
  }
}

// The closing screen's two seconds (the shipped program's real pause) are
// one sleep: a hang-up or the sysop's signal in the middle of it still ends
// the visit at once, with the signal's code.
TEST(ClosingPause, ASignalEndsItAtOnce) {
  const std::pair<int, int> signals[] = {{SIGHUP, 1}, {SIGTERM, 1}, {SIGUSR1, 2}, {SIGUSR2, 5}};
  std::vector<std::unique_ptr<Board>> boards;
  for (size_t i = 0; i < std::size(signals); ++i) {
    boards.push_back(board_with_drop_file(Transport::pty));
    ASSERT_TRUE(boards.back());
    ASSERT_FALSE(boards.back()->dir.install(harness::shipped_program("TAVR.EXE")).empty());
  }
  in_parallel(std::size(signals), [&](size_t i) {
    const auto [sig, code] = signals[i];
    SCOPED_TRACE(strsignal(sig));
    std::unique_ptr<Line> line = start(*boards[i], Transport::pty);
    ASSERT_TRUE(line->wait_for("PAW A KEY!", kWaitMs, 0)) << visible(line->raw());
    ASSERT_TRUE(line->send(" "));
    ASSERT_TRUE(line->wait_for("eturn to Streets", kWaitMs, 0)) << visible(line->raw());
    ASSERT_TRUE(line->send("r"));
    ASSERT_TRUE(line->wait_for("Pawlands\n\r\n\r\n\r\n\r\n\r\n\r", kWaitMs, 0))
        << visible(line->raw());
    line->wait_for("never shown", 500, 0);  // well into the pause
    ASSERT_TRUE(line->signal(sig));
    const long long signalled = now_ms();
    EXPECT_EQ(line->wait_exit(kWaitMs), code);
    const long long took = now_ms() - signalled;
    std::printf("[ closing pause ] %s: exit after %lld ms\n", strsignal(sig), took);
    EXPECT_LT(took, 300) << "the pause went on after the signal";
  });
}

TEST(StalledReader, ASignalAfterAStallStillHandsTheTerminalBack) {
  std::vector<StalledSignalCase> cases;
  const std::pair<int, int> signals[] = {
      {SIGTERM, 1}, {SIGINT, 1}, {SIGQUIT, 1}, {SIGUSR1, 2}, {SIGUSR2, 5}};
  for (int run = 0; run < 2; ++run) {
    for (Transport t : {Transport::pty, Transport::socket}) {
      for (const auto& [sig, code] : signals) {
        for (bool reads_on : {true, false}) cases.push_back({t, sig, code, reads_on});
      }
    }
  }
  std::vector<std::unique_ptr<Board>> boards;
  for (const StalledSignalCase& c : cases) {
    boards.push_back(board_with_drop_file(c.transport));
    ASSERT_TRUE(boards.back());
  }
  in_parallel(cases.size(), [&](size_t i) {
    const StalledSignalCase& c = cases[i];
    SCOPED_TRACE(std::string(name_of(c.transport)) + " " + strsignal(c.sig) +
                 (c.reads_on ? ", read on at once" : ", still stalled"));
    check_stalled_signal(c, *boards[i]);
  });
}

}  // namespace
}  // namespace remote

namespace remote {
namespace {

// A line kept full of telnet commands, no data byte among them: the door
// still acts on a signal and on its inactivity limit while the stream runs.
struct FloodCase {
  const char* name;
  int sig;  // 0: none, the inactivity limit ends the visit
  int code;
};

TEST(TelnetFlood, SignalsAndTheInactivityLimitStillEndTheVisit) {
  const FloodCase cases[] = {{"SIGHUP", SIGHUP, 1}, {"SIGUSR1", SIGUSR1, 2}, {"inactivity", 0, 4}};
  for (const FloodCase& c : cases) {
    SCOPED_TRACE(c.name);
    Board board(c.sig ? "Telnet Yes\r\n" : "Telnet Yes\r\nInactivityTimeout 2\r\n");
    ASSERT_TRUE(board.ok());
    if (!c.sig) board.shorten_line_limits(kShortSecondMs);
    ASSERT_TRUE(board.write_drop("DOOR32.SYS", door32_sys()));
    SocketDoor door(board.options(), true);
    ASSERT_TRUE(door.started());
    ASSERT_TRUE(door.wait_for("PAW A KEY!", kWaitMs, 0)) << door.raw();
    // NOPs, confirmations that need no answer and a subnegotiation, as fast
    // as the door takes them.
    std::string chunk;
    while (chunk.size() < 60000) {
      chunk += std::string{'\xff', '\xf1', '\xff', '\xfd', '\x01', '\xff', '\xfa',
                           '\x1f', 0,      80,     0,      25,     '\xff', '\xf0'};
    }
    std::atomic<bool> stop{false};
    std::atomic<long long> flooded{0};
    const int fd = door.caller_socket();
    // A deep send buffer, so the writer's own wake-ups never let the line
    // run dry (root may pass the system's limit).
    const int deep = 16 << 20;
    if (setsockopt(fd, SOL_SOCKET, SO_SNDBUFFORCE, &deep, sizeof deep) != 0) {
      setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &deep, sizeof deep);
    }
    std::thread flood([&] {
      // The stream goes on where a short write left it, so no command is
      // ever cut (an IAC cut from its command would make a data byte).
      size_t at = 0;
      const std::string twice = chunk + chunk;
      while (!stop) {
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, 10) <= 0) continue;
        const ssize_t n = ::write(fd, twice.data() + at, chunk.size());
        if (n > 0) {
          flooded += n;
          at = (at + static_cast<size_t>(n)) % chunk.size();
        } else if (errno != EAGAIN && errno != EINTR) {
          break;
        }
      }
    });
    usleep(300 * 1000);
    const long long from = now_ms();
    if (c.sig) {
      ASSERT_TRUE(door.signal(c.sig));
    }
    const int code = door.wait_exit(c.sig ? 3000 : 6000);
    const long long took = now_ms() - from;
    stop = true;
    flood.join();
    std::printf("[ flood ] %s: exit %d after %lld ms, %lld bytes of commands sent\n", c.name, code,
                took, flooded.load());
    EXPECT_EQ(code, c.code);
    EXPECT_GT(flooded.load(), 1'000'000) << "the line was never kept full";
  }
}

}  // namespace
}  // namespace remote
