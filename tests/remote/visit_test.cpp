// Whole remote visits: on a pseudo-terminal the board left cooked, and over
// an inherited socket that carries telnet.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <set>
#include <utility>

#include "tests/harness/exec.h"
#include "tests/remote/remote.h"

namespace remote {
namespace {

constexpr char IAC = '\xff', DONT = '\xfe', DO = '\xfd', WONT = '\xfc', WILL = '\xfb';
constexpr char SB = '\xfa', SE = '\xf0', NOP = '\xf1';
constexpr char ECHO_OPT = 1, SGA = 3, TIMING_MARK = 6, TTYPE = 24, NAWS = 31, LINEMODE = 34;

std::string cmd(char verb, char option) { return {IAC, verb, option}; }

size_t count_of(const std::string& text, const std::string& needle, size_t from = 0) {
  size_t n = 0;
  for (size_t at = text.find(needle, from); at != std::string::npos;
       at = text.find(needle, at + 1)) {
    ++n;
  }
  return n;
}

bool cooked(const termios& mode) {
  return (mode.c_lflag & ICANON) && (mode.c_lflag & ECHO) && (mode.c_lflag & ISIG) &&
         (mode.c_iflag & ICRNL);
}

TEST(RemoteVisit, CookedTerminalIsMadeRawAndPutBack) {
  Board board;
  ASSERT_TRUE(board.ok());
  ASSERT_TRUE(board.write_drop("DOOR.SYS", door_sys()));
  harness::Terminal door(board.options());
  ASSERT_TRUE(door.wait_for_text("PAW A KEY!", kWaitMs)) << door.screen_text();
  // The door's own terminal, opened beside it to look at its mode.
  const int slave = open(("/proc/" + std::to_string(door.pid()) + "/fd/0").c_str(),
                         O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios during{};
  if (slave >= 0) {
    ASSERT_EQ(tcgetattr(slave, &during), 0);
    EXPECT_FALSE(during.c_lflag & (ICANON | ECHO | ISIG)) << "not raw during the visit";
    EXPECT_FALSE(during.c_iflag & ICRNL);
  }
  // The probe was answered and wiped: the title screen stands in its rows.
  EXPECT_NE(door.raw().find("\x1b[6n"), std::string::npos);

  // One key without Enter passes the pause.
  size_t mark = door.raw().size();
  ASSERT_TRUE(door.send(" "));
  ASSERT_TRUE(door.wait_for_bytes("eturn to Streets", kWaitMs, mark)) << door.screen_text();

  // CR LF is one Enter: into the bar (Enter there would start the talk),
  // then Q back out and R to leave.
  mark = door.raw().size();
  ASSERT_TRUE(door.send("\r\n"));
  ASSERT_TRUE(door.wait_for_bytes("rder your food", kWaitMs, mark)) << door.screen_text();
  ASSERT_TRUE(door.send("q"));
  ASSERT_TRUE(door.wait_for_bytes("eturn to Streets", kWaitMs, mark)) << door.screen_text();
  // The same with CR and LF in two reads, and with a lone LF.
  for (const char* enter : {"\r", "\n"}) {
    const size_t before = door.raw().size();
    ASSERT_TRUE(door.send(enter));
    ASSERT_TRUE(door.wait_for_bytes("rder your food", kWaitMs, before)) << door.screen_text();
    if (enter[0] == '\r') {
      door.pump(100);
      ASSERT_TRUE(door.send("\n"));
      door.pump(100);
    }
    ASSERT_TRUE(door.send("q"));
    ASSERT_TRUE(door.wait_for_bytes("eturn to Streets", kWaitMs, before)) << door.screen_text();
  }
  ASSERT_TRUE(door.send("r"));
  ASSERT_TRUE(door.wait_for_bytes("Now returning to: ", kWaitMs, mark)) << door.screen_text();
  EXPECT_EQ(door.wait_exit(kWaitMs), 0);
  EXPECT_EQ(count_of(door.raw(), "rder your food", mark), 3u);
  EXPECT_EQ(count_of(door.raw(), "eturn to Streets", mark), 3u);
  EXPECT_EQ(board.dir.read_file("TAVR.DAT").size(), kLedgerRecord);

  if (slave >= 0) {
    termios after{};
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_TRUE(cooked(after)) << "terminal left raw";
    close(slave);
  }
}

// The door's telnet commands in `stream`, every 0xFF accounted for: IAC IAC
// (a doubled data byte) or IAC verb option. `bad` counts anything else.
struct DoorCommands {
  std::vector<std::pair<char, char>> sent;
  int doubled = 0;
  int bad = 0;
};
DoorCommands commands_in(const std::string& stream) {
  DoorCommands out;
  for (size_t i = 0; i < stream.size(); ++i) {
    if (stream[i] != IAC) continue;
    if (i + 1 < stream.size() && stream[i + 1] == IAC) {
      ++out.doubled;
      ++i;
    } else if (i + 2 < stream.size() && (stream[i + 1] == WILL || stream[i + 1] == WONT ||
                                         stream[i + 1] == DO || stream[i + 1] == DONT)) {
      out.sent.push_back({stream[i + 1], stream[i + 2]});
      i += 2;
    } else {
      ++out.bad;
    }
  }
  return out;
}

TEST(RemoteVisit, TelnetSocketRefusesOptionsAndPlaysThrough) {
  Board board("Telnet Yes\r\n");
  ASSERT_TRUE(board.ok());
  ASSERT_TRUE(board.write_drop("DOOR32.SYS", door32_sys()));
  // The dog's name, shown at the entrance, holds a 0xFF (code page 437's
  // no-break space): on a telnet line it goes out doubled.
  std::string info = board.dir.read_file("INFO.2");
  info.replace(info.find("Biscuit"), 7,
               "Bis\xff"
               "cuit");
  ASSERT_TRUE(board.dir.write_file("INFO.2", info));
  SocketDoor door(board.options(), true);
  ASSERT_TRUE(door.started());
  // A telnet client's opening, before the door has said anything: options
  // it offers or asks for, some already in force (the door echoes and
  // suppresses go-ahead; the client suppresses go-ahead).
  ASSERT_TRUE(door.send(cmd(WILL, TTYPE) + cmd(DO, ECHO_OPT) + cmd(DO, SGA) + cmd(WILL, SGA) +
                        cmd(WILL, NAWS) + std::string{IAC, SB, NAWS, 0, 80, 0, 25, IAC, SE} +
                        cmd(DO, TIMING_MARK) + cmd(WONT, LINEMODE)));
  ASSERT_TRUE(door.wait_for("PAW A KEY!", kWaitMs, 0)) << door.raw();
  // The pause sees neither the probe's answers nor the commands as keys.
  for (int i = 0; i < 10; ++i) door.pump(20);
  EXPECT_EQ(door.raw().find("eturn to Streets"), std::string::npos) << "pause skipped";

  // A subnegotiation holding IAC IAC, a NOP, and the key split after an IAC.
  size_t mark = door.raw().size();
  ASSERT_TRUE(
      door.send(std::string{IAC, SB, TTYPE, 0, 'x', IAC, IAC, 'y', IAC, SE, IAC, NOP} + IAC));
  door.pump(50);
  ASSERT_TRUE(door.send(std::string{IAC} + " "));  // IAC IAC: the key 0xFF passes the pause
  ASSERT_TRUE(door.wait_for("eturn to Streets", kWaitMs, mark)) << door.raw().substr(mark);

  // A telnet client's Enter, CR NUL, split over two reads: one Enter, into
  // the bar (a second key there would redraw it or start the talk).
  mark = door.raw().size();
  ASSERT_TRUE(door.send("\r"));
  door.pump(100);
  ASSERT_TRUE(door.send(std::string(1, '\0')));
  ASSERT_TRUE(door.wait_for("rder your food", kWaitMs, mark)) << door.raw().substr(mark);
  ASSERT_TRUE(door.send("q"));
  ASSERT_TRUE(door.wait_for("eturn to Streets", kWaitMs, mark)) << door.raw().substr(mark);
  EXPECT_EQ(count_of(door.raw(), "rder your food", mark), 1u);

  // Switch-offs: echo is given up once (WONT), the second asks nothing.
  mark = door.raw().size();
  ASSERT_TRUE(door.send(cmd(DONT, ECHO_OPT) + cmd(DONT, ECHO_OPT) + cmd(WONT, SGA) + "r"));
  ASSERT_TRUE(door.wait_for("Now returning to: ", kWaitMs, mark)) << door.raw().substr(mark);
  EXPECT_EQ(door.wait_exit(kWaitMs), 0);
  EXPECT_EQ(board.dir.read_file("TAVR.DAT").size(), kLedgerRecord);

  const DoorCommands c = commands_in(door.raw());
  EXPECT_EQ(c.bad, 0) << "a 0xFF of the screens went out undoubled";
  EXPECT_GE(c.doubled, 1) << "the name's 0xFF never went out";
  EXPECT_NE(door.raw().find("Bis\xff\xff"
                            "cuit"),
            std::string::npos);
  const std::multiset<std::pair<char, char>> sent(c.sent.begin(), c.sent.end());
  const std::multiset<std::pair<char, char>> expected = {
      {WILL, ECHO_OPT}, {WILL, SGA},  // the door's opening; the client's DOs agree
      {DONT, TTYPE},    {DONT, NAWS}, {WONT, TIMING_MARK}, {WONT, ECHO_OPT}, {DONT, SGA}};
  EXPECT_EQ(sent, expected);
  EXPECT_EQ(door.raw().find(cmd(WILL, ECHO_OPT) + cmd(WILL, SGA)), 0u) << "not first";
  EXPECT_EQ(door.console(), "") << "the door wrote to its standard output or error";
}

// A board (or inetd, or socat) that hands the telnet connection over as
// standard input and output: with `Telnet Yes` the door asks for character
// mode before the probe, and a client's bare commands are no key.
TEST(RemoteVisit, TelnetOnStandardInputAndOutput) {
  Board board("Telnet Yes\r\n");
  ASSERT_TRUE(board.ok());
  ASSERT_TRUE(board.write_drop("DOOR.SYS", door_sys()));
  auto line = start(board, Transport::pipe);
  ASSERT_TRUE(line->started());
  ASSERT_TRUE(line->wait_for("PAW A KEY!", kWaitMs, 0)) << line->raw();
  EXPECT_EQ(line->raw().find(cmd(WILL, ECHO_OPT) + cmd(WILL, SGA)), 0u);
  EXPECT_LT(line->raw().find(cmd(WILL, SGA)), line->raw().find("\x1b[6n"));

  size_t mark = line->raw().size();
  ASSERT_TRUE(line->send(std::string{IAC, NOP} + cmd(DO, SGA) + cmd(DO, ECHO_OPT) +
                         cmd(WILL, NAWS) + std::string{IAC, SB, NAWS, 0, 80, 0, 25, IAC, SE}));
  EXPECT_FALSE(line->wait_for("eturn to Streets", 500, mark)) << "a command passed the pause";
  ASSERT_TRUE(line->send(" "));
  ASSERT_TRUE(line->wait_for("eturn to Streets", kWaitMs, mark)) << line->raw().substr(mark);
  ASSERT_TRUE(line->send("r"));
  ASSERT_TRUE(line->wait_for("Now returning to: ", kWaitMs, mark)) << line->raw().substr(mark);
  EXPECT_EQ(line->wait_exit(kWaitMs), 0);

  const DoorCommands c = commands_in(line->raw());
  EXPECT_EQ(c.bad, 0);
  const std::vector<std::pair<char, char>> expected = {
      {WILL, ECHO_OPT}, {WILL, SGA}, {DONT, NAWS}};  // the client's DOs agree
  EXPECT_EQ(c.sent, expected);
  EXPECT_EQ(line->off_line(), "");
}

}  // namespace
}  // namespace remote

namespace remote {
namespace {

// The title box's top left corner stands where it belongs, as a box
// character (the terminal showed the door's character set right).
bool title_box_shown(const harness::Terminal& door) {
  for (int r = 0; r < door.rows(); ++r) {
    if (door.find_column(r, "\u2554") == 19) return true;
  }
  return false;
}

// From the title's pause through the entrance out of the door.
void leave_from_title(harness::Terminal& door) {
  door.send(" ");
  ASSERT_TRUE(door.wait_for_text("eturn to Streets", kWaitMs)) << door.screen_text();
  door.send("r");
  EXPECT_EQ(door.wait_exit(kWaitMs), 0);
}

// The host game may leave the cursor anywhere, up to the right margin; the
// door's probe still tells a code page 437 terminal from a UTF-8 one (the
// title box's corner shows as such on both) and leaves nothing in that row.
TEST(RemoteVisit, TheProbeJudgesRightFromTheHostGamesLastColumn) {
  for (bool utf8 : {false, true}) {
    for (int column : {78, 80}) {
      SCOPED_TRACE(std::string(utf8 ? "UTF-8" : "code page 437") + " terminal, column " +
                   std::to_string(column));
      Board board;
      ASSERT_TRUE(board.ok());
      ASSERT_TRUE(board.write_drop("DOOR.SYS", door_sys()));
      harness::Options options = board.options();
      // The host game's last words end just before `column` of the top row.
      const std::string host = "Host" + std::string(column - 5, '.');
      std::vector<std::string> door_argv = harness::with_emulator(options.argv);
      options.argv = {"/bin/sh", "-c", "printf '%s' \"$0\"; exec \"$@\"", host};
      options.argv.insert(options.argv.end(), door_argv.begin(), door_argv.end());
      options.utf8 = utf8;
      harness::Terminal door(options);
      ASSERT_TRUE(door.wait_for_text("PAW A KEY!", kWaitMs)) << door.screen_text();
      // The three columns left of the margin are the probe's, blanked after.
      EXPECT_EQ(door.row_text(0), host.substr(0, 76)) << "the probe left something behind";
      EXPECT_TRUE(title_box_shown(door)) << "the title box came out wrong:\n" << door.screen_text();
      leave_from_title(door);
    }
  }
}

// A socket without `Telnet Yes`: commands in the stream are still taken
// out of the keys, but nothing is answered.
TEST(RemoteVisit, PlainSocketAnswersNoNegotiation) {
  Board board;
  ASSERT_TRUE(board.ok());
  ASSERT_TRUE(board.write_drop("DOOR32.SYS", door32_sys()));
  SocketDoor door(board.options(), true);
  ASSERT_TRUE(door.started());
  ASSERT_TRUE(door.send("\xff\xfb\x18\xff\xfd\x01\xff\xfa\x18\x01\xff\xf0"));
  ASSERT_TRUE(door.wait_for("PAW A KEY!", kWaitMs, 0)) << door.raw();
  size_t mark = door.raw().size();
  ASSERT_TRUE(door.send("\xff\xfd\x06 "));
  ASSERT_TRUE(door.wait_for("eturn to Streets", kWaitMs, mark)) << door.raw().substr(mark);
  mark = door.raw().size();
  ASSERT_TRUE(door.send("r"));
  ASSERT_TRUE(door.wait_for("Now returning to: ", kWaitMs, mark)) << door.raw().substr(mark);
  EXPECT_EQ(door.wait_exit(kWaitMs), 0);
  EXPECT_EQ(door.raw().find('\xff'), std::string::npos);
  EXPECT_EQ(door.console(), "");
}

}  // namespace
}  // namespace remote

namespace remote {
namespace {

// A slow link: the terminal's answers to the probe come after the door gave
// up waiting for them. They are no keys, at the title's pause or in the bar;
// an Esc the caller types alone still is one. The title and the bar are
// visits of their own, all at once.
void check_late_reports(Transport t, bool in_bar, const Board& board) {
  const std::string late = "\x1b[1;1R\x1b[1;77R\x1b[1;80R";
  std::unique_ptr<Line> line = start(board, t, false);
  ASSERT_TRUE(line->started());
  ASSERT_TRUE(line->wait_for("PAW A KEY!", kWaitMs, 0)) << line->raw();
  size_t mark = line->raw().size();
  if (!in_bar) {
    ASSERT_TRUE(line->send(late));
    EXPECT_FALSE(line->wait_for("eturn to Streets", 600, mark)) << "a report passed the pause";
    // One report split in two, its rest 150 ms behind.
    ASSERT_TRUE(line->send("\x1b[2"));
    line->wait_for("never shown", 150, mark);
    ASSERT_TRUE(line->send("4;80R"));
    EXPECT_FALSE(line->wait_for("eturn to Streets", 400, mark)) << "a report passed the pause";
  }
  ASSERT_TRUE(line->send("\x1b"));
  ASSERT_TRUE(line->wait_for("eturn to Streets", kWaitMs, mark)) << "Esc no longer a key";
  if (in_bar) {
    ASSERT_TRUE(line->send("g"));
    ASSERT_TRUE(line->wait_for("rder your food", kWaitMs, mark)) << line->raw().substr(mark);
    mark = line->raw().size();
    ASSERT_TRUE(line->send(late + late));
    EXPECT_FALSE(line->wait_for("rder your food", 600, mark)) << "a report redrew the bar";
    ASSERT_TRUE(line->send("\x1b"));  // off the menu: the bar is drawn again
    ASSERT_TRUE(line->wait_for("rder your food", kWaitMs, mark)) << line->raw().substr(mark);
    ASSERT_TRUE(line->send("q"));
    ASSERT_TRUE(line->wait_for("eturn to Streets", kWaitMs, mark)) << line->raw().substr(mark);
  }
  ASSERT_TRUE(line->send("r"));
  ASSERT_TRUE(line->wait_for("Now returning to: ", kWaitMs, mark)) << line->raw().substr(mark);
  EXPECT_EQ(line->wait_exit(kWaitMs), 0);
  if (in_bar) {
    EXPECT_EQ(count_of(line->raw(), "rder your food", mark), 1u);
  }
}

TEST(RemoteVisit, LateCursorReportsAreNoKeys) {
  struct Visit {
    Transport transport;
    bool in_bar;
  };
  const Visit visits[] = {{Transport::pty, false},
                          {Transport::pty, true},
                          {Transport::socket, false},
                          {Transport::socket, true}};
  std::vector<std::unique_ptr<Board>> boards;
  for (const Visit& v : visits) {
    const bool socket = v.transport == Transport::socket;
    boards.push_back(std::make_unique<Board>());
    ASSERT_TRUE(boards.back()->ok());
    boards.back()->shorten_line_limits(kShortSecondMs);  // the probe's wait, sat out
    ASSERT_TRUE(boards.back()->write_drop(socket ? "DOOR32.SYS" : "DOOR.SYS",
                                          socket ? door32_sys() : door_sys()));
  }
  in_parallel(std::size(visits), [&](size_t i) {
    SCOPED_TRACE(std::string(name_of(visits[i].transport)) +
                 (visits[i].in_bar ? " bar" : " title"));
    check_late_reports(visits[i].transport, visits[i].in_bar, *boards[i]);
  });
}

// The node's CharacterSet: a fixed set is taken as it stands, without a
// probe (a terminal that answers none costs no wait), both ways; Detect is
// the probe.
TEST(RemoteVisit, TheNodesCharacterSetWinsOverTheProbe) {
  struct Case {
    const char* setting;
    bool utf8_terminal, answers;
    bool probed, utf8_sent;
  };
  const Case cases[] = {
      {"CharacterSet UTF8\r\n", true, false, false, true},
      {"characterset utf8\r\n", true, true, false, true},
      {"CharacterSet CP437\r\n", true, true, false, false},
      {"CHARACTERSET cp437\r\n", false, false, false, false},
      {"CharacterSet Detect\r\n", true, true, true, true},
      {"CharacterSet Detect\r\n", false, true, true, false},
      {"", true, true, true, true},
  };
  std::vector<std::unique_ptr<Board>> boards;
  for (const Case& c : cases) {
    boards.push_back(std::make_unique<Board>(c.setting));
    ASSERT_TRUE(boards.back()->ok());
    ASSERT_TRUE(boards.back()->write_drop("DOOR.SYS", door_sys()));
  }
  in_parallel(std::size(cases), [&](size_t i) {
    const Case& c = cases[i];
    SCOPED_TRACE(std::string(c.setting) + (c.utf8_terminal ? " UTF-8" : " code page 437") +
                 (c.answers ? " terminal" : " terminal that answers nothing"));
    harness::Options options = boards[i]->options();
    options.utf8 = c.utf8_terminal;
    options.answer_queries = c.answers;
    harness::Terminal door(options);
    ASSERT_TRUE(door.wait_for_text("PAW A KEY!", kWaitMs)) << door.screen_text();
    EXPECT_EQ(door.raw().find("\x1b[6n") != std::string::npos, c.probed);
    // The title box's top left corner: code page 437's byte, or its UTF-8 form.
    EXPECT_EQ(door.raw().find("\xE2\x95\x94") != std::string::npos, c.utf8_sent);
    EXPECT_EQ(door.raw().find('\xC9') != std::string::npos, !c.utf8_sent);
    if (c.utf8_terminal == c.utf8_sent) {
      EXPECT_TRUE(title_box_shown(door)) << "the title box came out wrong:\n" << door.screen_text();
    }
    leave_from_title(door);
  });
}

// A board or telnetd that speaks telnet itself hands the door a terminal:
// `Telnet Yes` there sends no telnet and takes none out (0xFF is a key).
TEST(RemoteVisit, TelnetOnATerminalIsIgnored) {
  Board board("Telnet Yes\r\n");
  ASSERT_TRUE(board.ok());
  ASSERT_TRUE(board.write_drop("DOOR.SYS", door_sys()));
  harness::Terminal door(board.options());
  ASSERT_TRUE(door.wait_for_text("PAW A KEY!", kWaitMs)) << door.screen_text();
  const size_t mark = door.raw().size();
  ASSERT_TRUE(door.send("\xff"));
  ASSERT_TRUE(door.wait_for_bytes("eturn to Streets", kWaitMs, mark)) << door.screen_text();
  ASSERT_TRUE(door.send("r"));
  EXPECT_EQ(door.wait_exit(kWaitMs), 0);
  EXPECT_EQ(door.raw().find('\xff'), std::string::npos) << "telnet bytes on the terminal";
}

}  // namespace
}  // namespace remote

namespace remote {
namespace {

// A slow link splits a cursor report anywhere: right after ESC [, after the
// ESC alone, or before its final R. At the entrance every piece would be a
// key, and the R would send the caller back to the streets; a report whose
// last byte comes within a second of its first is no key at all. A lone Esc
// is still one (off the menu: the entrance is drawn again). Each split is a
// visit of its own, on a pseudo-terminal and on a socket, all at once.
struct Split {
  const char* first;
  int gap_ms;  // between the two pieces, on the test's clock
  const char* rest;
};

void check_split_report(Transport t, const Split& s, const Board& board) {
  std::unique_ptr<Line> line = start(board, t);
  ASSERT_TRUE(line->started());
  ASSERT_TRUE(line->wait_for("PAW A KEY!", kWaitMs, 0)) << line->raw();
  ASSERT_TRUE(line->send(" "));
  ASSERT_TRUE(line->wait_for("eturn to Streets", kWaitMs, 0)) << line->raw();
  line->wait_for("never shown", 200, 0);
  size_t mark = line->raw().size();
  ASSERT_TRUE(line->send(s.first));
  const long long sent = now_ms();
  while (now_ms() - sent < s.gap_ms) line->wait_for("never shown", 5, mark);
  ASSERT_TRUE(line->send(s.rest));
  EXPECT_FALSE(line->wait_for("eturn to Streets", 1200, mark)) << "a piece of the report was a key";
  EXPECT_EQ(line->raw().find("Now returning to: ", mark), std::string::npos)
      << "the report's R sent the caller back to the streets";
  mark = line->raw().size();
  ASSERT_TRUE(line->send("\x1b"));
  ASSERT_TRUE(line->wait_for("eturn to Streets", kWaitMs, mark)) << "Esc no longer a key";
  ASSERT_TRUE(line->send("r"));
  ASSERT_TRUE(line->wait_for("Now returning to: ", kWaitMs, mark)) << line->raw().substr(mark);
  EXPECT_EQ(line->wait_exit(kWaitMs), 0);
  EXPECT_EQ(count_of(line->raw(), "eturn to Streets", mark), 1u);
}

TEST(RemoteVisit, SplitCursorReportsAreNoKeys) {
  const Split splits[] = {
      {"\x1b[", 50, "12;40R"},  {"\x1b[", 600, "12;40R"}, {"\x1b", 200, "[12;40R"},
      {"\x1b", 700, "[12;40R"}, {"\x1b[1;2", 850, "R"},   {"\x1b[12;4", 400, "0R"},
  };
  struct Visit {
    Transport transport;
    Split split;
  };
  std::vector<Visit> visits;
  for (Transport t : {Transport::pty, Transport::socket}) {
    for (const Split& s : splits) visits.push_back({t, s});
  }
  std::vector<std::unique_ptr<Board>> boards;
  for (const Visit& v : visits) {
    boards.push_back(board_with_drop_file(v.transport));
    ASSERT_TRUE(boards.back());
  }
  in_parallel(visits.size(), [&](size_t i) {
    const Visit& v = visits[i];
    std::string shown;
    for (const char* p : {v.split.first, "|", v.split.rest})
      shown += p[0] == '\x1b' ? "ESC" + std::string(p + 1) : p;
    SCOPED_TRACE(std::string(name_of(v.transport)) + " " + shown + " " +
                 std::to_string(v.split.gap_ms) + " ms apart");
    check_split_report(v.transport, v.split, *boards[i]);
  });
}

}  // namespace
}  // namespace remote
