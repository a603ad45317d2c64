// TAVR.EXE for Windows end to end, under Wine: a whole visit over the
// board's socket, inherited through DOOR32.SYS, and a caller who hangs up.
// The screens, the notes, the ledger and the news are checked as the Linux
// door's are; the board's own line after the door shows the connection
// outlived the door.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include "door/hostlink/note_record.h"
#include "door/hostlink/share.h"
#include "door/hostlink/turn_record.h"
#include "tests/e2e/door.h"
#include "tests/windows/windows_board.h"

namespace winboard {
namespace {

std::vector<NoteRecord> notes_of(const std::string& bytes) {
  std::vector<NoteRecord> all;
  for (size_t at = 0; at + NOTE_RECORD_SIZE <= bytes.size(); at += NOTE_RECORD_SIZE) {
    all.push_back(decode_note_record(reinterpret_cast<const unsigned char*>(bytes.data() + at)));
  }
  return all;
}

// The row whose text starts with `prefix` at column `col`, -1 when none.
int row_with(harness::Terminal& t, const std::string& text, int col) {
  for (int row = 0; row < t.rows(); ++row) {
    if (t.find_column(row, text) == col) return row;
  }
  return -1;
}

// What the door sent last, before the board's own line on the connection.
std::string last_bytes_of_door(const std::string& raw, size_t count) {
  const size_t board = raw.find("BOARD: back at the board");
  const std::string door = raw.substr(0, board);
  return door.substr(door.size() > count ? door.size() - count : 0);
}

#define SKIP_WITHOUT_WINDOWS_BUILD() \
  if (windows_bin().empty()) GTEST_SKIP() << "TAVR_WINDOWS_BIN is not set (make test-windows)"

TEST(WindowsDoor, AWholeVisitOverTheBoardsSocketAndTheBoardCarriesOn) {
  SKIP_WITHOUT_WINDOWS_BUILD();
  Board board;
  ASSERT_TRUE(board.ok());
  ASSERT_TRUE(board.start());
  harness::Terminal& t = board.caller();

  ASSERT_TRUE(board.see("PAW A KEY!"));
  EXPECT_GE(row_with(t, "Grumbleby's BAR & GRILL v.2.00", 25), 0) << t.screen_text();

  ASSERT_TRUE(board.press(" ", "eturn to Streets"));
  EXPECT_NE(plain(t.raw()).find("Bones in PAW: 12,000\n\r"), std::string::npos);
  ASSERT_TRUE(board.press("g", "rder your food"));

  // The talk.
  ASSERT_TRUE(board.press("t", "PAW A KEY!"));
  EXPECT_NE(plain(t.raw()).find("You spend many hours conversing with Grumbleby."),
            std::string::npos);
  ASSERT_TRUE(board.press(" ", "rder your food"));

  // The meal: the menu's rows as on Linux, then the cheapest meal.
  ASSERT_TRUE(board.press("o", "BONES IN PAW: "));
  ASSERT_TRUE(board.see("12,000"));
  t.pump(300);
  const int row = row_with(t, "(A)", 8);
  ASSERT_GE(row, 0) << t.screen_text();
  EXPECT_EQ(t.row_text(row).size(), 56u) << t.row_text(row);
  EXPECT_EQ(t.fg(row, 8), 12);
  EXPECT_EQ(t.fg(row, 9), 15);
  EXPECT_EQ(t.fg(row, 55), 15);
  ASSERT_TRUE(board.press("a", "PAW A KEY!"));
  ASSERT_TRUE(board.press(" ", "rder your food"));

  // Out, and the board's line on the same connection after the door.
  ASSERT_TRUE(board.press("q", "eturn to Streets"));
  EXPECT_NE(plain(t.raw()).find("Bones in PAW: 11,250"), std::string::npos);
  ASSERT_TRUE(board.press("r", "Now returning to: "));
  ASSERT_TRUE(board.see("BOARD: back at the board (door exit 0)\r\n"));
  // The terminal handed back in its own colours, the reset straight after
  // the closing screen's last line end.
  EXPECT_EQ(last_bytes_of_door(t.raw(), 8), "\n\r\n\r\x1b[0m");
  EXPECT_EQ(board.wait_launcher(), 0) << board.launcher().raw();
  EXPECT_NE(board.launcher().raw().find("DOOR EXIT 0"), std::string::npos);

  // What the host game receives, byte for byte.
  EXPECT_EQ(board.dir.read_file("TAVR.DAT"), ledger_of_one_visit());
  const std::string note_bytes = board.dir.read_file("NOTE.7");
  ASSERT_EQ(note_bytes.size(), 2 * NOTE_RECORD_SIZE);
  const auto notes = notes_of(note_bytes);
  EXPECT_EQ(note_field_text(notes[0].bones_code).substr(0, 2), "`G");
  EXPECT_EQ(note_field_text(notes[1].bones_code), "`G-750");
  const std::string rule = "`n`@---:---:---:---:---:---:---:---:---:---:---:---:---`n";
  // The first note of a run has the heading, every later one "``".
  for (size_t n = 0; n < 2; ++n) {
    const std::string field = note_bytes.substr(n * NOTE_RECORD_SIZE + 50, 165);
    const std::string want =
        (n == 0 ? std::string("Grumbleby's BAR & GRILL`%: NEWS FLASH!") : "``") + rule;
    EXPECT_EQ(field, want + std::string(165 - want.size(), '\0')) << n;
  }
  std::string news;
  for (const NoteRecord& note : notes) {
    std::string message = note_field_text(note.text);
    ASSERT_EQ(message.substr(message.size() - 5), "!  `n");
    message.resize(message.size() - 5);
    news += "`!" + message + "`0 in `$Grumbleby's BAR & GRILL`!!\r\n" + std::string(28, ' ') +
            "`@---`$:`@---`$:`@---`$\r\n";
  }
  EXPECT_EQ(board.dir.read_file("PWL.NWS"), news);

  // tavrdump.exe shows the three files as tavrdump does on Linux, with the
  // CR LF line ends of a Windows console program.
  for (const char* file : {"NOTE.7", "TAVR.DAT", "PWL.NWS"}) {
    const auto windows = harness::run_piped(
        wine_options({windows_bin() + "tavrdump.exe", file}, board.dir.path()), "", kWaitMs);
    const auto linux = harness::run_piped(
        harness::Options({harness::program("tavrdump"), file}, board.dir.path()), "", kWaitMs);
    EXPECT_EQ(windows.exit_code, 0) << file << windows.err;
    EXPECT_GT(linux.out.size(), 40u) << file;
    std::string crlf;
    for (char c : linux.out) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(windows.out, crlf) << file;
  }
}

// A refusal in its box: code page 437 box characters and PC colours, as the
// Linux door shows them.
TEST(WindowsDoor, ARefusalShowsItsBoxInCodePage437AndThePcColours) {
  SKIP_WITHOUT_WINDOWS_BUILD();
  Board board;
  ASSERT_TRUE(board.ok());
  std::string info = board.dir.read_file("INFO.2");
  info.replace(info.find("12000"), 5, "749");
  ASSERT_TRUE(board.dir.write_file("INFO.2", info));
  ASSERT_TRUE(board.start());
  harness::Terminal& t = board.caller();
  const std::string text = "You do not have enough bones to make the purchase!";
  ASSERT_TRUE(board.see("PAW A KEY!"));
  ASSERT_TRUE(board.press(" ", text));
  ASSERT_TRUE(board.see("PAW A KEY!"));
  t.pump(200);
  const int row = row_with(t, text, 14);
  ASSERT_GT(row, 0) << t.screen_text();
  EXPECT_EQ(t.row_bytes(row - 1).substr(0, 66),
            std::string(12, ' ') + "\xc9" + std::string(52, '\xcd') + "\xbb");
  EXPECT_EQ(t.row_bytes(row + 1).substr(0, 66),
            std::string(12, ' ') + "\xc8" + std::string(52, '\xcd') + "\xbc");
  EXPECT_EQ(t.fg(row - 1, 12), 9);
  EXPECT_EQ(t.fg(row, 14), 14);
  EXPECT_EQ(t.fg(row, 65), 9);
  ASSERT_TRUE(board.press(" ", "Now returning to: "));
  ASSERT_TRUE(board.see("BOARD: back at the board (door exit 0)"));
  EXPECT_EQ(board.wait_launcher(), 0);
  EXPECT_FALSE(board.dir.exists("TAVR.DAT")) << "a refusal for bones uses up no visit";
}

// The waits for a key time out on the socket as on Linux: a caller who
// types nothing is warned, then the door ends with exit 4 and the board has
// the connection back.
TEST(WindowsDoor, ASilentCallerIsWarnedThenTheDoorEndsForInactivity) {
  SKIP_WITHOUT_WINDOWS_BUILD();
  Board board(true, "InactivityTimeout 4\r\n");
  ASSERT_TRUE(board.ok());
  ASSERT_TRUE(board.start());
  ASSERT_TRUE(board.see("PAW A KEY!"));
  ASSERT_TRUE(board.press(" ", "eturn to Streets"));
  ASSERT_TRUE(board.see("Are you still there? Press a key, or the door closes in 2 seconds."));
  ASSERT_TRUE(board.see("No key for too long: the door closes."));
  ASSERT_TRUE(board.see("BOARD: back at the board (door exit 4)"));
  EXPECT_EQ(last_bytes_of_door(board.caller().raw(), 43),
            "No key for too long: the door closes.\n\r\x1b[0m");
  EXPECT_EQ(board.wait_launcher(), 4);
  EXPECT_EQ(board.dir.read_file("TAVR.DAT"), ledger_of_one_visit());
}

TEST(WindowsDoor, ACallerWhoHangsUpEndsTheDoorWithCarrierLostAndTheFilesStandWhole) {
  SKIP_WITHOUT_WINDOWS_BUILD();
  Board board;
  ASSERT_TRUE(board.ok());
  ASSERT_TRUE(board.start());
  ASSERT_TRUE(board.see("PAW A KEY!"));
  ASSERT_TRUE(board.press(" ", "eturn to Streets"));
  ASSERT_TRUE(board.press("g", "rder your food"));
  board.caller().hang_up();
  EXPECT_EQ(board.wait_launcher(), 1) << board.launcher().raw() << board.launcher().err();
  EXPECT_NE(board.launcher().raw().find("DOOR EXIT 1"), std::string::npos);
  EXPECT_EQ(board.dir.read_file("TAVR.DAT"), ledger_of_one_visit());
  EXPECT_FALSE(board.dir.exists("NOTE.7"));
  EXPECT_FALSE(board.dir.exists("PWL.NWS"));
}

// The Linux process Wine runs the Windows program `exe` (a path in
// `dir`) in, found by its command line, where Wine shows the program's
// Windows path ("Z:\tmp\<dir>\TAVR.EXE"); -1 when there is none. Linux
// programs of the same name elsewhere (other tests' doors) never match.
pid_t wine_process_of(std::string dir, const std::string& exe) {
  while (!dir.empty() && dir.back() == '/') dir.pop_back();
  const std::string name = dir.substr(dir.find_last_of('/') + 1) + "\\" + exe;
  DIR* proc = opendir("/proc");
  if (!proc) return -1;
  pid_t found = -1;
  while (dirent* entry = readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    if (pid <= 0) continue;
    std::ifstream in("/proc/" + std::string(entry->d_name) + "/cmdline", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string line = text.str();
    if (line.find(name) != std::string::npos && line.find("door_launcher") == std::string::npos) {
      found = pid;
    }
  }
  closedir(proc);
  return found;
}

// Ctrl+C in the door's console window (Wine gives a console program's
// SIGINT to its console handlers as one) ends a socket visit as a lost
// carrier and leaves the board's socket in place: the caller gets the
// hand-back straight after the entrance.
TEST(WindowsDoor, ACtrlCOnASocketVisitStillHandsTheTerminalBack) {
  SKIP_WITHOUT_WINDOWS_BUILD();
  Board board;
  ASSERT_TRUE(board.ok());
  ASSERT_TRUE(board.start(true));
  ASSERT_TRUE(board.see("PAW A KEY!"));
  ASSERT_TRUE(board.press(" ", "eturn to Streets"));
  board.caller().pump(500);  // the entrance drawn whole, the door waits
  const std::string before = board.caller().raw();
  const pid_t door = wine_process_of(board.dir.path(), "TAVR.EXE");
  ASSERT_GT(door, 0);
  ASSERT_EQ(kill(door, SIGINT), 0);
  ASSERT_TRUE(board.see("BOARD: back at the board (door exit 1)"));
  EXPECT_EQ(board.wait_launcher(), 1);
  const std::string& after = board.caller().raw();
  EXPECT_EQ(after.substr(0, after.find("BOARD: back at the board")), before + "\x1b[0m\n\r");
}

}  // namespace
}  // namespace winboard

namespace winboard {
namespace {

// Local play (node 0) in the sysop's console: Wine shows the console on the
// harness's terminal, so the colours and the box characters the console
// got can be read back; Ctrl+C is a lost carrier.
class LocalPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (windows_bin().empty()) GTEST_SKIP() << "TAVR_WINDOWS_BIN is not set (make test-windows)";
    ASSERT_FALSE(dir.install(windows_bin() + "TAVR.EXE").empty());
  }
  void start(const Dog& dog) {
    dir.write_file("TAVR.CFG", wine_path(dir.path()) + "\r\n4\r\n0\r\n");
    dir.write_file("INFO.0", info_file(dog));
    harness::Options options = wine_options({dir.file("TAVR.EXE"), "/N:0"}, dir.path());
    options.utf8 = true;  // Wine writes the console's UTF-16 to the terminal as UTF-8
    door = std::make_unique<harness::Terminal>(options);
  }
  harness::TestDir dir;
  std::unique_ptr<harness::Terminal> door;
};

TEST_F(LocalPlay, TheConsoleShowsTheBoxAndColoursAndCtrlCIsALostCarrier) {
  Dog dog;
  dog.bones = 749;
  start(dog);
  const std::string text = "You do not have enough bones to make the purchase!";
  ASSERT_TRUE(door->wait_for_text("PAW A KEY!", kWaitMs)) << door->screen_text();
  door->pump(300);
  ASSERT_TRUE(door->send(" "));
  ASSERT_TRUE(door->wait_for_text(text, kWaitMs)) << door->screen_text();
  door->pump(300);
  const int row = row_with(*door, text, 14);
  ASSERT_GT(row, 0) << door->screen_text();
  EXPECT_EQ(
      door->row_text(row - 1).substr(0, 12 + 3 * 54), std::string(12, ' ') + "╔" + [] {
        std::string s;
        for (int i = 0; i < 52; ++i) s += "═";
        return s;
      }() + "╗");
  EXPECT_EQ(door->fg(row - 1, 12), 9);
  EXPECT_EQ(door->fg(row, 14), 14);
  EXPECT_EQ(door->fg(row, 65), 9);
  ASSERT_TRUE(door->wait_for_text("PAW A KEY!", kWaitMs));
  ASSERT_TRUE(door->send("\x03"));
  EXPECT_EQ(door->wait_exit(kWaitMs), 1) << door->screen_text();
  EXPECT_FALSE(dir.exists("TAVR.DAT"));
}

}  // namespace
}  // namespace winboard
