// What boards and callers get wrong: broken drop files and node
// configuration files, telnet garbage, escape-sequence floods, a terminal
// that never answers the probe. The door plays with defaults or ends with
// the kit's message and exit code; it never crashes and never hangs.
#include <gtest/gtest.h>

#include <random>

#include "tests/remote/remote.h"

namespace remote {
namespace {

const std::string kNoDropFile = "Unable to read door information (drop) file.";

std::string random_bytes(size_t size, unsigned seed) {
  std::mt19937 gen(seed);
  std::string out(size, '\0');
  for (char& c : out) c = static_cast<char>(gen() & 0xff);
  return out;
}

// DOOR.SYS with line `number` (from 1) replaced.
std::string door_sys_with(int number, const std::string& value) {
  std::string text = door_sys();
  size_t at = 0;
  for (int i = 1; i < number; ++i) at = text.find("\r\n", at) + 2;
  const size_t end = text.find("\r\n", at);
  return text.replace(at, end - at, value);
}

// The visit to its end: through the title pause and out of the entrance
// when it plays, else the door's own end. The exit code, or the reason.
struct Outcome {
  int code = harness::kStillRunning;
  bool played = false;
  bool refused = false;
  std::string why;
};

// Waits for `text` from `mark` on; false once the door has ended (its
// code in `code`) or after kWaitMs.
bool shown_before_end(Line& line, const std::string& text, size_t mark, int& code) {
  const long long start = now_ms();
  while (!line.wait_for(text, 50, mark)) {
    code = line.wait_exit(0);
    if (code != harness::kStillRunning || now_ms() - start > kWaitMs) return false;
  }
  return true;
}

Outcome run_visit(Line& line) {
  Outcome out;
  // Either the title's pause or the door's end (message, time up).
  if (!shown_before_end(line, "PAW A KEY!", 0, out.code)) {
    out.refused = line.raw().find(kNoDropFile) != std::string::npos;
    if (out.code == harness::kStillRunning) out.why = "neither the title nor an end";
    return out;
  }
  out.played = true;
  size_t mark = line.raw().size();
  line.send(" ");
  if (shown_before_end(line, "eturn to Streets", mark, out.code)) {
    mark = line.raw().size();
    line.send("r");
    shown_before_end(line, "Now returning to: ", mark, out.code);
  }
  out.code = line.wait_exit(kWaitMs);
  return out;
}

enum class Expect { plays, refused, ends };  // ends: refused, time up or plays

struct DropCase {
  const char* label;
  const char* file;  // in the drop folder
  std::string bytes;
  Expect expect;
};

std::vector<DropCase> drop_cases() {
  const std::string long_line(10000, 'x');
  return {
      {"EmptyDoorSys", "DOOR.SYS", "", Expect::refused},
      {"BinaryDoorSys", "DOOR.SYS", random_bytes(4096, 1), Expect::ends},
      {"NulDoorSys", "DOOR.SYS", std::string(3000, '\0'), Expect::ends},
      {"TruncatedDoorSys", "DOOR.SYS", door_sys().substr(0, 60), Expect::ends},
      {"LongNameLine", "DOOR.SYS", door_sys_with(10, long_line), Expect::plays},
      {"OneLongLine", "DOOR.SYS", long_line + long_line, Expect::ends},
      {"NegativeMinutes", "DOOR.SYS", door_sys_with(19, "-30"), Expect::ends},
      {"HugeMinutes", "DOOR.SYS", door_sys_with(19, "999999999999999999999999"), Expect::plays},
      {"HugeSecondsAndLines", "DOOR.SYS",
       door_sys_with(18, "-99999999999999999999").replace(0, 5, "COM99999999999:"), Expect::plays},
      {"HugeScreenLength", "DOOR.SYS", door_sys_with(21, "4294967297"), Expect::plays},
      {"Door32NoSocket", "DOOR32.SYS",
       "2\r\n99999999999\r\n38400\r\nBBS\r\n1\r\nSam Spaniel\r\nSam\r\n50\r\n60\r\n1\r\n2\r\n",
       Expect::plays},
      {"Door32TerminalNotSocket", "DOOR32.SYS",
       "2\r\n0\r\n38400\r\nBBS\r\n1\r\nSam Spaniel\r\nSam\r\n50\r\n-60\r\n1\r\n2\r\n",
       Expect::ends},
      {"Door32Truncated", "DOOR32.SYS", "2\r\n-1", Expect::ends},
      {"DorinfoJunk", "DORINFO2.DEF", "BBS\r\nSYS\r\nOP\r\nCOM-5\r\n" + long_line + "\r\n",
       Expect::ends},
      {"ExitinfoTiny", "EXITINFO.BBS", "\x01\x02\x03", Expect::ends},
      {"ExitinfoRandom", "EXITINFO.BBS", random_bytes(100000, 2), Expect::ends},
      {"ChainJunk", "CHAIN.TXT", random_bytes(2000, 3), Expect::ends},
      {"CallinfoLong", "CALLINFO.BBS", long_line + "\n" + long_line + "\n", Expect::ends},
      {"SfdoorsNumbers", "SFDOORS.DAT", "1\r\nSAM\r\n-9\r\n99999999999\r\n", Expect::ends},
  };
}

void check_drop_file(const DropCase& c, const Board& board) {
  std::unique_ptr<Line> line = start(board, Transport::pty);
  const long long started = now_ms();
  const Outcome out = run_visit(*line);
  std::printf("[ drop file ] %s: %s, exit %d after %lld ms\n", c.label,
              out.played    ? "played"
              : out.refused ? "refused"
                            : "ended",
              out.code, now_ms() - started);
  ASSERT_NE(out.code, harness::kStillRunning) << out.why << "\n" << line->raw().substr(0, 2000);
  EXPECT_GE(out.code, 0) << "killed by signal " << -out.code;
  switch (c.expect) {
    case Expect::plays:
      EXPECT_TRUE(out.played);
      EXPECT_EQ(out.code, 0);
      break;
    case Expect::refused:
      EXPECT_TRUE(out.refused) << line->raw();
      EXPECT_EQ(out.code, 0);
      break;
    case Expect::ends:
      if (out.refused) {
        EXPECT_EQ(out.code, 0);
      } else if (!out.played) {
        EXPECT_EQ(out.code, 3) << line->raw();  // time up
      } else {
        EXPECT_TRUE(out.code == 0 || out.code == 3) << out.code;
      }
      break;
  }
  EXPECT_EQ(board.dir.read_file("TAVR.DAT").size() % kLedgerRecord, 0u);
}

TEST(BadDropFile, PlaysWithDefaultsOrEndsWithTheKitsMessage) {
  const std::vector<DropCase> cases = drop_cases();
  std::vector<std::unique_ptr<Board>> boards;
  for (const DropCase& c : cases) {
    boards.push_back(std::make_unique<Board>());
    ASSERT_TRUE(boards.back()->ok() && boards.back()->write_drop(c.file, c.bytes));
  }
  in_parallel(cases.size(), [&](size_t i) {
    SCOPED_TRACE(cases[i].label);
    check_drop_file(cases[i], *boards[i]);
  });
}

TEST(BadNodeConfig, JunkLinesAroundTheSettingsAreSkipped) {
  // Binary junk, a line far over the limit whose rest would read as
  // LocalMode were it taken as a line of its own, an unknown keyword, a
  // number without digits and one far over 16 bits.
  Board board(random_bytes(3000, 4) + "\r\nFrobnicate" + std::string(300, ' ') + "LocalMode\r\n" +
              std::string(10000, 'q') + "\r\nFrobnicate 12\r\n" +
              "InactivityTimeout -99999999999\r\nMaximumDoorTime none\r\n");
  ASSERT_TRUE(board.ok());
  ASSERT_TRUE(board.write_drop("DOOR.SYS", door_sys()));
  std::unique_ptr<Line> line = start(board, Transport::pty);
  const Outcome out = run_visit(*line);
  EXPECT_TRUE(out.played) << line->raw().substr(0, 2000);
  EXPECT_EQ(out.code, 0);
  EXPECT_NE(line->raw().find("\x1b[6n"), std::string::npos) << "played as a local visit";
}

// A caller's stream that is not keys: the visit goes on or ends with the
// kit's codes (0 when it got through, 1 for a line that dropped).
struct StreamCase {
  const char* label;
  Transport transport;
  std::string at_pause;  // sent at the title pause
};

std::vector<StreamCase> stream_cases() {
  std::string csi_flood, open_csi = "\x1b[", arrows;
  while (csi_flood.size() < 100000) csi_flood += "\x1b[";
  while (open_csi.size() < 100000) open_csi += "12;";
  while (arrows.size() < 100000) arrows += "\x1b[A";
  std::string endless_sb = "\xff\xfa\x18";
  endless_sb += random_bytes(5000, 5);
  return {
      {"PtyOpenEscapes", Transport::pty, csi_flood},
      {"PtyEndlessParameters", Transport::pty, open_csi},
      {"PtyArrowFlood", Transport::pty, arrows},
      {"PtyRandomBytes", Transport::pty, random_bytes(50000, 6)},
      {"SocketTelnetGarbage", Transport::socket, random_bytes(50000, 7)},
      {"SocketEndlessSubnegotiation", Transport::socket, endless_sb},
      {"SocketEscapeFlood", Transport::socket, csi_flood},
  };
}

// A remote caller's board on `t`: DOOR32.SYS and Telnet for a socket.
std::unique_ptr<Board> board_on(Transport t) {
  const bool socket = t == Transport::socket;
  auto board = std::make_unique<Board>(socket ? "Telnet Yes\r\n" : "");
  if (!board->write_drop(socket ? "DOOR32.SYS" : "DOOR.SYS", socket ? door32_sys() : door_sys())) {
    return nullptr;
  }
  return board;
}

void check_stream(const StreamCase& c, const Board& board) {
  std::unique_ptr<Line> line = start(board, c.transport);
  ASSERT_TRUE(line->wait_for("PAW A KEY!", kWaitMs, 0)) << line->raw();
  const long long start = now_ms();
  line->send(c.at_pause);
  // Then a caller who wants out: R (and a space for any pause) every
  // quarter second until the closing screen; at most 20 s in all.
  size_t mark = line->raw().size();
  int code = harness::kStillRunning;
  while (now_ms() - start < 20000) {
    if (line->raw().find("Now returning to: ", mark) != std::string::npos) break;
    code = line->wait_exit(0);
    if (code != harness::kStillRunning) break;
    line->send(" r");
    line->wait_for("Now returning to: ", 250, mark);
  }
  if (code == harness::kStillRunning) code = line->wait_exit(kWaitMs);
  std::printf("[ stream ] %s: exit %d after %lld ms, %zu bytes out\n", c.label, code,
              now_ms() - start, line->raw().size());
  ASSERT_NE(code, harness::kStillRunning) << "the door hung";
  EXPECT_TRUE(code == 0 || code == 1) << code;
  EXPECT_EQ(board.dir.read_file("TAVR.DAT").size() % kLedgerRecord, 0u);
}

TEST(BadCallerStream, VisitGoesOnOrEndsWithKitCode) {
  const std::vector<StreamCase> cases = stream_cases();
  std::vector<std::unique_ptr<Board>> boards;
  for (const StreamCase& c : cases) {
    boards.push_back(board_on(c.transport));
    ASSERT_TRUE(boards.back() && boards.back()->ok());
  }
  in_parallel(cases.size(), [&](size_t i) {
    SCOPED_TRACE(cases[i].label);
    check_stream(cases[i], *boards[i]);
  });
}

// A terminal that never answers the cursor report: the probe gives up
// after about two seconds and the visit plays.
void check_silent(Transport t, const Board& board) {
  std::unique_ptr<Line> line = start(board, t, false);
  ASSERT_TRUE(line->wait_for("\x1b[6n", kWaitMs, 0)) << line->raw();
  const long long probed = now_ms();
  ASSERT_TRUE(line->wait_for("PAW A KEY!", kWaitMs, 0)) << line->raw();
  const long long waited = now_ms() - probed;
  std::printf("[ probe ] %s: title %lld ms after the probe\n", name_of(t), waited);
  EXPECT_GE(waited, 1500);
  EXPECT_LE(waited, 4000);
  const Outcome out = run_visit(*line);
  EXPECT_EQ(out.code, 0);
  EXPECT_EQ(line->off_line(), "");
}

// Runs `check` on every line kind at once, each on a board of its own whose
// line second is `second_ms` (0: the real one).
void on_every_line(int second_ms, void (*check)(Transport, const Board&)) {
  const std::vector<Transport> lines = {Transport::pty, Transport::pipe, Transport::socket};
  std::vector<std::unique_ptr<Board>> boards;
  for (Transport t : lines) {
    boards.push_back(board_on(t));
    ASSERT_TRUE(boards.back() && boards.back()->ok());
    if (second_ms > 0) boards.back()->shorten_line_limits(second_ms);
  }
  in_parallel(lines.size(), [&](size_t i) {
    SCOPED_TRACE(name_of(lines[i]));
    check(lines[i], *boards[i]);
  });
}

TEST(SilentTerminal, ProbeTimesOutAndTheVisitPlays) { on_every_line(0, check_silent); }

}  // namespace
}  // namespace remote

namespace remote {
namespace {

// Keys typed while the probe waits on a terminal that never answers are
// kept, in order, for the screen that follows: the space passes the title's
// pause, the G goes into the bar, and nothing else is needed. On every line
// kind, with the probe's wait shortened, all at once.
void check_keys_during_probe(Transport t, const Board& board) {
  std::unique_ptr<Line> line = start(board, t, false);
  ASSERT_TRUE(line->wait_for("\x1b[6n", kWaitMs, 0)) << line->raw();
  ASSERT_TRUE(line->send(" g"));
  ASSERT_TRUE(line->wait_for("rder your food", kWaitMs, 0)) << "keys typed during the probe lost";
  const size_t title = line->raw().find("PAW A KEY!");
  ASSERT_NE(title, std::string::npos) << "the title's pause was not drawn";
  EXPECT_LT(title, line->raw().find("eturn to Streets"));
  const size_t mark = line->raw().size();
  ASSERT_TRUE(line->send("q"));
  ASSERT_TRUE(line->wait_for("eturn to Streets", kWaitMs, mark)) << line->raw().substr(mark);
  ASSERT_TRUE(line->send("r"));
  EXPECT_EQ(line->wait_exit(kWaitMs), 0);
  EXPECT_EQ(line->off_line(), "");
}

TEST(SilentTerminal, KeysTypedDuringTheProbeAreKept) {
  on_every_line(2 * kShortSecondMs, check_keys_during_probe);  // the probe's wait: a second
}

}  // namespace
}  // namespace remote

namespace remote {
namespace {

// No node configuration file, or a folder in its place: the kit's message
// before anything reaches the caller, or a visit found through the
// current folder's drop file; never a crash.
TEST(BadNodeConfig, MissingOrAFolder) {
  for (bool folder : {false, true}) {
    SCOPED_TRACE(folder ? "folder" : "missing");
    Board board;
    ASSERT_TRUE(board.ok());
    ASSERT_TRUE(board.write_drop("DOOR.SYS", door_sys()));
    ASSERT_EQ(std::remove(board.dir.file("PWL2.CFG").c_str()), 0);
    if (folder) {
      ASSERT_TRUE(board.dir.make_directory("PWL2.CFG"));
    }
    std::unique_ptr<Line> line = start(board, Transport::pty);
    const Outcome out = run_visit(*line);
    EXPECT_EQ(out.code, 0);
    const bool message =
        line->raw().find("Unable to access configuration file.") != std::string::npos;
    if (!folder) {
      EXPECT_TRUE(message) << line->raw();
    }
    EXPECT_TRUE(message != out.played) << line->raw();
    if (message) {
      EXPECT_EQ(line->raw().find("\x1b[6n"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace remote
