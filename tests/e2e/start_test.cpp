// The door's start: the usage text, the "Error!" stops and the refusal boxes.
#include <cstring>
#include <filesystem>

#include "door/hostlink/share.h"
#include "door/hostlink/turn_record.h"
#include "tests/e2e/door.h"

namespace {

// The test compares the whole output byte for byte, so the mixture of \n\r pairs and single \n
// characters here is significant.
const std::string kUsage =
    "\n\rMake sure that the command line is as follows:\n\r\n\r\n"
    "        TAVR.EXE /N:n\n\r\n\r\n"
    "Where \"n\" is the node number. \n\rCheck TAVR.DOC for more help.\n\r\n"
    "\n\r\n\rTry running TAVRCFG.EXE for easy installation!\n";
const std::string kError = "\n\rError!\n\r\n";

using StartTest = DoorTest;

// These starts run over pipes with no input, not on a terminal. Each case must match the output
// exactly, print nothing to the error stream and end without creating a ledger.
TEST_F(StartTest, UsageTextAndErrorStops) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* settings;  // nullptr: no TAVR.CFG
    const char* line5;
    const std::string& out;
    int exit_code;
  } cases[] = {
      {"no arguments", {}, nullptr, "Sam", kUsage, 0},
      {"no node argument", {"3"}, nullptr, "Sam", kUsage, 0},
      {"no TAVR.CFG", {"/N:0"}, nullptr, "Sam", kError, 1},
      {"empty TAVR.CFG", {"/N:0"}, "", "Sam", kError, 1},
      {"line 5 is 1", {"/N:0"}, "\r\n1\r\n0\r\n", "1", kError, 0},
  };
  for (const auto& c : cases) {
    // The cases share one directory, so the settings of the case before must go; the cases with
    // nullptr depend on the file being absent.
    std::filesystem::remove(dir.file("TAVR.CFG"));
    // The case's text starts with the line end of the directory line: "\r\n1\r\n0\r\n" gives the
    // path, then 1 turn, then news 0.
    if (c.settings) dir.write_file("TAVR.CFG", std::string(dir.path()) + c.settings);
    // For a settings string without characters the line above wrote the bare path, so the file is
    // written again with no content.
    if (c.settings && *c.settings == '\0') dir.write_file("TAVR.CFG", "");
    Dog dog;
    dog.user_name = c.line5;
    write_info(dog);
    std::vector<std::string> argv = {exe};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const auto run = harness::run_piped(harness::Options(argv, dir.path()), "", kWaitMs);
    EXPECT_EQ(run.out, c.out) << c.name;
    EXPECT_EQ(run.err, "") << c.name;
    EXPECT_EQ(run.exit_code, c.exit_code) << c.name;
    EXPECT_FALSE(dir.exists("TAVR.DAT")) << c.name;
  }
}

// Starts that get past the checks before the kit: a user name that only
// begins with 1 is a name; a remote node goes to the kit, which wants the
// node's configuration file PWL<node>.CFG in the host directory.
TEST_F(StartTest, StartsThatReachTheKit) {
  write_settings(4, 0);
  for (const char* name : {"10", "1 more"}) {
    Dog dog;
    dog.user_name = name;
    write_info(dog);
    // Each round replaces the terminal and sets mark back to 0, so the checks below see this
    // start's output alone.
    start();
    EXPECT_TRUE(see("PAW A KEY!")) << name;  // the title screen
    EXPECT_EQ(door->raw().find("Error!"), std::string::npos) << name;
  }
  const auto remote = harness::run_piped(harness::Options({exe, "/N:2"}, dir.path()), "", kWaitMs);
  EXPECT_NE(remote.out.find("Grumbleby's BAR & GRILL v.2.00: Unable to access configuration file."),
            std::string::npos)
      << remote.out;
  // The kit's refusal still ends with exit code 0, unlike the stop for a missing TAVR.CFG, which
  // gives 1.
  EXPECT_EQ(remote.exit_code, 0);
}

// The box's bytes as the caller's terminal receives them, colours aside.
std::string box_bytes(const std::string& text) {
  // The frame fits a text of exactly 50 characters plus one space on either side, 52 in all. A
  // refusal text of another length would need another width here and other columns in the test
  // below.
  const std::string frame(52, '\xcd');
  std::string box;
  for (int i = 0; i < 11; ++i) box += "\n\r";
  box += std::string(12, ' ') + "\xc9" + frame + "\xbb\n\r";
  box += std::string(12, ' ') + "\xba " + text + " \xba\n\r";
  box += std::string(12, ' ') + "\xc8" + frame + "\xbc";
  for (int i = 0; i < 10; ++i) box += "\n\r";
  return box + "(PAW A KEY!)";
}

// Each case passes the title screen, checks the refusal box both as raw bytes and as drawn on the
// screen, then follows the visit to its end and looks at the ledger.
TEST_F(StartTest, RefusalBoxesBetweenTitleAndClosingScreens) {
  TurnRecord used{};
  std::snprintf(used.name, sizeof used.name, "%s", "SAM spaniel");  // case does not count
  // The entry has to carry today's date to count against today's turns; with the limit of 1
  // written below, its single turn fills the day.
  used.day = static_cast<int16_t>(today());
  used.turns = 1;
  const auto ledger = encode_turn_record(used);
  const std::string ledger_bytes(ledger.begin(), ledger.end());
  struct Case {
    const char* name;
    // 749 is one bone short of 750, the cheapest meal at the default level 3.
    long bones;
    bool day_used;
    const char* text;
  } cases[] = {
      {"no bones", 0, false, "Go back and dig up some BONES! You don't have any!"},
      {"too poor", 749, false, "You do not have enough bones to make the purchase!"},
      {"turns used up", 12000, true, "Maximum turns for today! Call back again tomorrow!"},
  };
  for (const auto& c : cases) {
    // A ledger from an earlier case would change both the turns left and the comparison at the end
    // of the loop.
    std::filesystem::remove(dir.file("TAVR.DAT"));
    write_settings(1, 1);
    Dog dog;
    dog.bones = c.bones;
    write_info(dog);
    if (c.day_used) dir.write_file("TAVR.DAT", ledger_bytes);
    start();
    ASSERT_TRUE(see("PAW A KEY!")) << c.name;
    ASSERT_TRUE(press(" ", c.text)) << c.name;
    // The mark still stands at the key sent above, so this finds the box's own prompt and not the
    // one on the title screen.
    ASSERT_TRUE(see("PAW A KEY!")) << c.name;
    // The wait above is over once the exclamation mark is in, but box_bytes also expects the
    // closing parenthesis after it.
    door->pump(100);
    EXPECT_NE(since_key().find(box_bytes(c.text)), std::string::npos) << c.name;
    int row = -1;
    for (int r = 0; r < door->rows(); ++r) {
      // Twelve spaces, the left bar and one space put the text at column 14, counted from 0.
      if (door->find_column(r, c.text) == 14) row = r;
    }
    // Row 0 fails as well as -1, since the frame's top is read from the row above.
    ASSERT_GT(row, 0) << c.name << "\n" << door->screen_text();
    EXPECT_EQ(door->row_bytes(row - 1).substr(0, 66),
              std::string(12, ' ') + "\xc9" + std::string(52, '\xcd') + "\xbb");
    EXPECT_EQ(door->row_bytes(row + 1).substr(0, 66),
              std::string(12, ' ') + "\xc8" + std::string(52, '\xcd') + "\xbc");
    // Columns 12 and 65 hold the left and right edges (12 + 1 + 52 = 65), and the text between
    // them has a colour of its own.
    EXPECT_EQ(door->fg(row - 1, 12), 9) << c.name;
    EXPECT_EQ(door->fg(row, 12), 9) << c.name;
    EXPECT_EQ(door->fg(row, 14), 14) << c.name;
    EXPECT_EQ(door->fg(row, 65), 9) << c.name;
    ASSERT_TRUE(press(" ", "Now returning to: ")) << c.name;
    EXPECT_EQ(door->wait_exit(kWaitMs), 0) << c.name;
    // A refusal for bones uses up no visit; a full day stays as it was.
    EXPECT_EQ(dir.read_file("TAVR.DAT"), c.day_used ? ledger_bytes : "") << c.name;
  }
}

}  // namespace
