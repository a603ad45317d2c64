// TAVRCFG.EXE on a pseudo-terminal, driven with the keys an operator types.
// Each run installs the program beside a dummy TAVR.EXE in its own folder,
// with the host game's folder next to it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/harness/exec.h"
#include "tests/harness/other_user.h"
#include "tests/harness/terminal.h"

namespace {

constexpr int kWait = 10000;  // ms for any screen to appear (pauses are up to 3 s)

const std::string kSeparator =
    "---:---:---:---:---:---:---:---:---:---:---:---:---:---:---:---:---:---:---";
const std::string kTitleLine = "`$Grumbleby's Bar & Grill";
const std::string kLaunch = "`@NEWS FLASH: `!Grumbleby's Bar & Grill is now ONLINE!\r\n" +
                            std::string(28, ' ') + "`@---`$:`@---`$:`@---`$\r\n";
const std::string kMenuPrompt = "    Make a Selection [C,I,U,Q]: ";

// Keys as xterm sends them in keypad-transmit mode.
const std::string kPageUp = "\x1b[5~", kPageDown = "\x1b[6~", kF9 = "\x1b[20~";
const std::string kCtrlLeft = "\x1b[1;5D", kCtrlEnd = "\x1b[1;5F", kHome = "\x1bOH",
                  kLeft = "\x1bOD", kDel = "\x1b[3~";

// The door folder (program, dummy TAVR.EXE) and the host game's folder.
struct Folders {
  harness::TestDir dir;
  std::string exe;
  std::string door;  // ends in '/'
  std::string host;  // ends in '/'

  // `program`: the test build (pauses cost a twentieth) unless a test pins
  // the shipped program's real pauses.
  explicit Folders(bool with_door = true,
                   const std::string& program = harness::program("TAVRCFG.EXE")) {
    door = dir.path() + "door/";
    host = dir.path() + "host/";
    std::filesystem::create_directory(door);
    std::filesystem::create_directory(host);
    exe = dir.install(program, "door/TAVRCFG.EXE");
    if (with_door) dir.write_file("door/TAVR.EXE", "dummy");
    dir.write_file("host/PWL.EXE", "dummy");
  }
  std::string read(const std::string& name) const { return dir.read_file(name); }
  void write(const std::string& name, const std::string& bytes) const {
    dir.write_file(name, bytes);
  }
};

// The program on a terminal with a few waits that name what they wait for.
class Session {
 public:
  // `term`: the TERM the program runs under ("" for the harness's xterm).
  explicit Session(const Folders& s, const std::string& term = "") : t_(options(s, term)) {}

  harness::Terminal& t() { return t_; }

  // Sends keys, then waits for `text` in bytes written after the keys.
  ::testing::AssertionResult send_then(const std::string& keys, const std::string& text) {
    mark_ = t_.raw().size();
    if (!t_.send(keys)) return ::testing::AssertionFailure() << "line closed";
    return expect(text, mark_);
  }
  // Waits until `text` is on the screen, drawn after byte `from` of the
  // output. ncurses sends blanks as cursor moves, so the bytes are searched
  // for the text's last word only and the whole text is looked for on the
  // screen. An empty text just lets the program take the keys.
  ::testing::AssertionResult expect(const std::string& text, size_t from = 0) {
    std::string word = text;
    while (!word.empty() && word.back() == ' ') word.pop_back();
    word = word.substr(word.find_last_of(' ') + 1);
    if (word.empty()) {
      settle();
      return ::testing::AssertionSuccess();
    }
    std::string shown = text;
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    if (t_.wait_for_bytes(word, kWait, from) && t_.wait_for_text(shown, kWait)) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "no \"" << text << "\"; screen:\n" << t_.screen_text();
  }
  // A message shown only for a moment before the next screen: looked for in
  // the bytes sent after the keys.
  ::testing::AssertionResult flash(const std::string& keys, const std::string& text) {
    mark_ = t_.raw().size();
    if (!t_.send(keys)) return ::testing::AssertionFailure() << "line closed";
    if (t_.wait_for_bytes(text, kWait, mark_)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no \"" << text << "\" in the output";
  }
  // Reads until the program has been quiet for 200 ms.
  void settle() {
    size_t before;
    do {
      before = t_.raw().size();
      t_.pump(200);
    } while (t_.raw().size() != before);
  }
  // Waits until the main menu has been drawn after the last keys sent.
  ::testing::AssertionResult back_to_menu() { return expect(kMenuPrompt, mark_); }
  // Waits until the main menu has been drawn after the keys.
  ::testing::AssertionResult to_menu(const std::string& keys) {
    return send_then(keys, kMenuPrompt);
  }

 private:
  static harness::Options options(const Folders& s, const std::string& term) {
    harness::Options o;
    o.argv = {s.exe};
    o.cwd = s.dir.path();
    if (!term.empty()) o.env = {"TERM=" + term};
    return o;
  }
  harness::Terminal t_;
  size_t mark_ = 0;  // output size when the last keys were sent
};

TEST(TavrcfgEndToEnd, FirstRunConfigureInstallAnnounceUninstall) {
  Folders s;
  Session r(s);
  harness::Terminal& t = r.t();
  ASSERT_TRUE(r.expect("Pawlands should be OFFLINE!  Do you want to continue? [Y/n] "));
  EXPECT_EQ(t.row_text(6), std::string(15, ' ') + "Configuration Utility v.2.00");
  EXPECT_EQ(t.row_text(11), "       Pawlands should be OFFLINE!  Do you want to continue? [Y/n]");
  // A key other than Y, N and Enter prints the prompt again on the same line.
  ASSERT_TRUE(r.send_then("x", "[Y/n] "));
  EXPECT_EQ(t.row_text(13), t.row_text(11));
  ASSERT_TRUE(r.to_menu("y"));

  // The main menu, row by row.
  EXPECT_EQ(t.row_text(1), "          Configuration Utility v.2.00");
  EXPECT_EQ(t.row_text(5), "Grumbleby's Bar & Grill  Install Program");
  EXPECT_EQ(t.row_text(9), "    (C)onfigure Grumbleby's Bar & Grill  <--- DO FIRST!!");
  EXPECT_EQ(t.row_text(10), "    (I)nstall Grumbleby's Bar & Grill");
  EXPECT_EQ(t.row_text(11), "    (U)ninstall Grumbleby's Bar & Grill");
  EXPECT_EQ(t.row_text(12), "    (Q)uit");
  EXPECT_EQ(t.row_text(15), "    Make a Selection [C,I,U,Q]:");
  EXPECT_EQ(t.cursor_row(), 15);
  EXPECT_EQ(t.cursor_col(), 32);

  // Install before Configure: no TAVR.CFG yet.
  ASSERT_TRUE(r.send_then("i", "Go back and run (C)onfigure from the Main Menu!"));
  EXPECT_EQ(t.row_text(12),
            "TAVR.CFG does NOT exist!  Go back and run (C)onfigure from the Main Menu!");
  ASSERT_TRUE(r.back_to_menu());

  // F9 (scan code 67, "C") starts Configure; defaults shown without TAVR.CFG.
  ASSERT_TRUE(r.send_then(kF9, "New Directory: "));
  EXPECT_EQ(t.row_text(3), kSeparator);
  EXPECT_EQ(t.row_text(5), "Here you must enter the complete path to your Pawlands directory.");
  EXPECT_EQ(t.row_text(7), kSeparator);
  EXPECT_EQ(t.row_text(12), "Just hit [ENTER] to keep the current setting.");
  EXPECT_EQ(t.row_text(14), "Current Setting: /opt/pawlands/");
  EXPECT_EQ(t.row_text(16), "New Directory: " + std::string(54, '_'));
  EXPECT_EQ(t.cursor_col(), 15);

  // The host directory typed without its trailing "/".
  std::string typed = s.host.substr(0, s.host.size() - 1);
  ASSERT_TRUE(r.send_then(typed + "\r", "Do you want to use the default settings? [Y/n] "));
  ASSERT_TRUE(r.send_then("n", "New Number of Turns: "));
  EXPECT_EQ(t.row_text(5), "Do you wish to change the number of turns per day? Range: [1 - 4]");
  EXPECT_EQ(t.row_text(11), "Just hit [ENTER] to keep the current setting.");
  EXPECT_EQ(t.row_text(13), "Current Setting: 1");
  EXPECT_EQ(t.row_text(14), "New Number of Turns: _");
  // 0, 5 and a letter bring the turns screen back.
  for (const char* bad : {"0\r", "5\r", "x\r"}) {
    SCOPED_TRACE(bad);
    ASSERT_TRUE(r.send_then(bad, "New Number of Turns: "));
    EXPECT_EQ(t.row_text(14), "New Number of Turns: _");
  }
  ASSERT_TRUE(r.send_then("3\r", "Choose [Y/n]: "));
  EXPECT_EQ(t.row_text(5), "Do you want to have the news generated? (Yes or No)");
  EXPECT_EQ(t.row_text(10), "Just hit [ENTER] for the default setting.");
  EXPECT_EQ(t.row_text(13), "Current Setting: Yes");
  EXPECT_EQ(t.row_text(15), "Choose [Y/n]:");
  ASSERT_TRUE(r.flash("n", "Configuration Completed Successfully!!!! Returning to Main Menu."));
  ASSERT_TRUE(r.back_to_menu());
  EXPECT_EQ(s.read("door/TAVR.CFG"), s.host + "\r\n3\r\n0\r\n");

  // Page Up (scan code 73, "I") installs; no menu file yet: create it.
  ASSERT_TRUE(r.send_then(kPageUp, "with the IGM installed in it? [Y/n] "));
  ASSERT_TRUE(r.send_then("y", "Would you like to announce it in the Daily Herald [Y\\n]?: "));
  EXPECT_NE(t.screen_text().find("Grumbleby's Bar & Grill is now installed!"), std::string::npos);
  ASSERT_TRUE(r.to_menu("y"));
  const std::string entry = s.door + "TAVR.EXE /N:*\r\n" + kTitleLine;
  EXPECT_EQ(s.read("host/3RDPARTY.MNU"), entry);
  EXPECT_EQ(s.read("host/PWL.NWS"), kLaunch);

  // A second install finds the entry and changes nothing.
  ASSERT_TRUE(r.send_then("i", "Looks like Grumbleby's Bar & Grill is already installed!"));
  ASSERT_TRUE(r.back_to_menu());
  EXPECT_EQ(s.read("host/3RDPARTY.MNU"), entry);

  // Uninstall leaves an empty menu file.
  ASSERT_TRUE(r.send_then("u", "Are you sure? [Y/n] "));
  ASSERT_TRUE(r.send_then("y", "Unistall of Grumbleby's Bar & Grill finished!"));
  ASSERT_TRUE(r.back_to_menu());
  EXPECT_TRUE(s.dir.exists("host/3RDPARTY.MNU"));
  EXPECT_EQ(s.read("host/3RDPARTY.MNU"), "");
  EXPECT_FALSE(s.dir.exists("host/3RDPARTY.!!!"));

  // Page Down (scan code 81, "Q") quits through the goodbye screen.
  ASSERT_TRUE(r.send_then(kPageDown, "Thank you for trying  Grumbleby's Bar & Grill!"));
  EXPECT_EQ(t.row_text(10), "          Thank you for trying  Grumbleby's Bar & Grill!");
  EXPECT_EQ(t.wait_exit(kWait), 0);
}

TEST(TavrcfgEndToEnd, ExistingFilesKeepOtherModulesAndNews) {
  Folders s;
  const std::string long_line = std::string(600, 'L') + "\r\n";
  const std::string entry = s.door + "TAVR.EXE /N:*\r\n" + kTitleLine + "\r\n";
  const std::string before = "/pw/BANK.EXE /N:*\r\n`#Bone Bank\r\n" + long_line + "`!Long\r\n";
  const std::string after = "/pw/VET.EXE *\r\n`!Vet";  // no final line end
  const std::string news = "`!Rex found 3 bones\r\n" + std::string(28, ' ') + "`@---\r\n";
  s.write("door/TAVR.CFG", s.host + "\r\n2\r\n1\r\n");
  s.write("host/3RDPARTY.MNU", before + entry + after);
  s.write("host/PWL.NWS", news);
  Session r(s);
  harness::Terminal& t = r.t();
  ASSERT_TRUE(r.to_menu("\r"));

  // A key not on the menu draws the menu again; an escape sequence nobody
  // knows is dropped whole (Alt+F1 and Alt+X are keys: 0 and a scan code
  // that is not on the menu, drawn again too).
  ASSERT_TRUE(r.to_menu("z"));
  ASSERT_TRUE(r.to_menu("\x1b[1;3P"));
  ASSERT_TRUE(r.to_menu("\x1bx"));
  r.settle();
  size_t mark = t.raw().size();
  ASSERT_TRUE(r.send_then("\x1b[99~", ""));
  EXPECT_EQ(t.raw().find("[2J", mark), std::string::npos) << "menu drawn again";
  EXPECT_EQ(t.row_text(15), "    Make a Selection [C,I,U,Q]:");

  // Uninstall keeps every other line, the 600-character one included.
  ASSERT_TRUE(r.send_then("U", "Are you sure? [Y/n] "));
  ASSERT_TRUE(r.send_then("\r", "Unistall of Grumbleby's Bar & Grill finished!"));
  ASSERT_TRUE(r.back_to_menu());
  EXPECT_EQ(s.read("host/3RDPARTY.MNU"), before + after);
  ASSERT_TRUE(r.send_then("u", "Are you sure? [Y/n] "));
  ASSERT_TRUE(r.send_then("y", "Looks like Grumbleby's Bar & Grill is not installed!"));
  ASSERT_TRUE(r.back_to_menu());

  // Install appends after the last line (which gets its line end) and the
  // announcement follows the existing news.
  ASSERT_TRUE(r.send_then("i", "[Y\\n]?: "));
  ASSERT_TRUE(r.to_menu("y"));
  EXPECT_EQ(s.read("host/3RDPARTY.MNU"), before + after + "\r\n" + entry);
  EXPECT_EQ(s.read("host/PWL.NWS"), news + kLaunch);

  // Enter at the menu starts Configure; Enter keeps the directory, Enter
  // keeps the settings: the file is written again with the same bytes.
  ASSERT_TRUE(r.send_then("\r", "Current Setting: " + s.host));
  ASSERT_TRUE(r.send_then("\r", "[Y/n] "));
  ASSERT_TRUE(r.send_then("\r", "Configuration complete! nNow returning to the Main Menu."));
  ASSERT_TRUE(r.back_to_menu());
  EXPECT_EQ(s.read("door/TAVR.CFG"), s.host + "\r\n2\r\n1\r\n");

  // A missing directory: the warning, and q leaves without saving.
  ASSERT_TRUE(r.send_then("c", "New Directory: "));
  ASSERT_TRUE(r.send_then("/nowhere/pw\r", "Are you sure that /nowhere/pw/ is correct? [Y/n/q] "));
  EXPECT_NE(t.screen_text().find("PWL.EXE can not be found at this location!!!"),
            std::string::npos);
  ASSERT_TRUE(r.send_then("q", "Configuration aborted!"));
  ASSERT_TRUE(r.back_to_menu());
  EXPECT_EQ(s.read("door/TAVR.CFG"), s.host + "\r\n2\r\n1\r\n");

  // The directory typed with its "/" and edited with word keys: "abc def"
  // loses " def" to Ctrl+Left, Ctrl+End, and "abc" to Backspaces.
  ASSERT_TRUE(r.send_then("c", "New Directory: "));
  // Esc alone (nothing follows it) clears the field.
  ASSERT_TRUE(r.send_then("junk\x1b", ""));
  EXPECT_EQ(t.row_text(16), "New Directory: " + std::string(54, '_'));
  EXPECT_EQ(t.cursor_col(), 15);
  ASSERT_TRUE(r.send_then(s.host + "abc def" + kCtrlLeft + kCtrlEnd, ""));
  ASSERT_TRUE(t.send("\b\x7f\b"));
  ASSERT_TRUE(r.send_then(std::string("x") + kLeft + kDel + kHome, ""));
  r.settle();
  EXPECT_EQ(t.row_text(16), "New Directory: " + s.host + std::string(54 - s.host.size(), '_'));
  EXPECT_EQ(t.cursor_col(), 15);
  ASSERT_TRUE(r.send_then("\r", "[Y/n] "));
  ASSERT_TRUE(r.send_then("n", "New Number of Turns: "));
  ASSERT_TRUE(r.send_then("\r", "Choose [Y/n]: "));                        // Enter keeps 2
  ASSERT_TRUE(r.flash("\r", "Configuration Completed Successfully!!!!"));  // Enter: Yes
  ASSERT_TRUE(r.back_to_menu());
  EXPECT_EQ(s.read("door/TAVR.CFG"), s.host + "\r\n2\r\n1\r\n");

  ASSERT_TRUE(r.send_then("q", "Thank you for trying"));
  EXPECT_EQ(t.wait_exit(kWait), 0);
}

// Two copies of the door on one board: each Install and Uninstall touches its
// own entry only, and says that the other copy's is listed.
TEST(TavrcfgEndToEnd, AnotherCopysEntryIsNeitherRemovedNorTakenForOurs) {
  Folders s;
  const std::string copy2 = "/doors/copy2/TAVR.EXE /N:*\r\n" + kTitleLine + "\r\n";
  const std::string others = "/pw/BANK.EXE /N:*\r\n`#Bone Bank\r\n" + copy2;
  const std::string listed =
      "Another copy is listed in 3RDPARTY.MNU (left as it is): /doors/copy2/TAVR.EXE";
  s.write("door/TAVR.CFG", s.host + "\r\n1\r\n1\r\n");
  s.write("host/3RDPARTY.MNU", others);
  const std::string ours = s.door + "TAVR.EXE /N:*\r\n" + kTitleLine + "\r\n";
  struct Step {
    const char* what;
    std::string keys, shown;
    std::string to_menu;  // the keys after the message ("": none)
    std::string menu_after;
  } steps[] = {
      {"nothing of ours to uninstall", "uy", "Looks like Grumbleby's Bar & Grill is not installed!",
       "", others},
      {"installed beside the other copy", "i", "Grumbleby's Bar & Grill is now installed!", "n",
       others + ours},
      {"ours found", "i", "Looks like Grumbleby's Bar & Grill is already installed!", "",
       others + ours},
      {"ours alone uninstalled", "uy", "Unistall of Grumbleby's Bar & Grill finished!", "", others},
  };
  Session r(s);
  ASSERT_TRUE(r.to_menu("y"));
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    ASSERT_TRUE(r.send_then(step.keys, step.shown));
    ASSERT_TRUE(r.expect(listed));
    ASSERT_TRUE(step.to_menu.empty() ? r.back_to_menu() : r.to_menu(step.to_menu));
    EXPECT_EQ(s.read("host/3RDPARTY.MNU"), step.menu_after);
  }
  ASSERT_TRUE(r.send_then("q", "Thank you for trying"));
  EXPECT_EQ(r.t().wait_exit(kWait), 0);
}

TEST(TavrcfgEndToEnd, MissingHostDirectoryAndRefusals) {
  Folders s;
  const std::string missing = s.dir.path() + "gone/";
  s.write("door/TAVR.CFG", missing + "\r\n1\r\n1\r\n");
  Session r(s);
  harness::Terminal& t = r.t();
  ASSERT_TRUE(r.to_menu("y"));
  // Install refuses a host directory without PWL.EXE.
  ASSERT_TRUE(r.send_then("i", "PWL.EXE can not be found in " + missing + "!"));
  ASSERT_TRUE(r.back_to_menu());
  EXPECT_FALSE(s.dir.exists("gone"));
  // Uninstall without a menu file.
  ASSERT_TRUE(r.send_then("u", "Are you sure? [Y/n] "));
  ASSERT_TRUE(r.send_then("y", "Looks like Grumbleby's Bar & Grill is not installed!"));
  ASSERT_TRUE(r.back_to_menu());
  // No at the uninstall question.
  ASSERT_TRUE(r.send_then("u", "Are you sure? [Y/n] "));
  ASSERT_TRUE(r.send_then("n", "Uninstall aborted!  Now returning to the Mina Menu"));
  ASSERT_TRUE(r.back_to_menu());

  // No at the create question leaves no menu file behind.
  s.write("door/TAVR.CFG", s.host + "\r\n1\r\n1\r\n");
  ASSERT_TRUE(r.send_then("c", "New Directory: "));
  ASSERT_TRUE(r.send_then(s.host + "\r", "[Y/n] "));
  ASSERT_TRUE(r.to_menu("y"));
  ASSERT_TRUE(r.send_then("i", "[Y/n] "));
  ASSERT_TRUE(r.send_then("n", "Installation aborted! Now retuening to the Main Menu."));
  ASSERT_TRUE(r.back_to_menu());
  EXPECT_FALSE(s.dir.exists("host/3RDPARTY.MNU"));

  if (geteuid() != 0) {
    // A read-only host directory: the menu file cannot be written.
    std::filesystem::permissions(
        s.host, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    ASSERT_TRUE(r.send_then("i", "[Y/n] "));
    ASSERT_TRUE(r.send_then("y", "Error!"));
    ASSERT_TRUE(r.back_to_menu());
    EXPECT_FALSE(s.dir.exists("host/3RDPARTY.MNU"));
    std::filesystem::permissions(s.host, std::filesystem::perms::owner_all);
  }
  // A menu "file" that cannot be read is never replaced: Install says so.
  std::filesystem::create_directory(s.host + "3RDPARTY.MNU");
  s.write("host/3RDPARTY.MNU/keep", "x");
  ASSERT_TRUE(r.send_then("i", "Can't read 3RDPARTY.MNU file!"));
  ASSERT_TRUE(r.back_to_menu());
  EXPECT_EQ(s.read("host/3RDPARTY.MNU/keep"), "x");
  EXPECT_EQ(t.raw().find("is now installed!", 0), std::string::npos);
  ASSERT_TRUE(r.send_then("q", "Thank you for trying"));
  EXPECT_EQ(t.wait_exit(kWait), 0);
}

// On the shipped program, whose pauses run on the real clock: the error
// stays three seconds on the screen before the program ends.
TEST(TavrcfgEndToEnd, SettingsThatCannotBeWrittenEndWithCode1) {
  Folders s(true, harness::shipped_program("TAVRCFG.EXE"));
  // A directory in TAVR.CFG's place cannot be replaced by the new file.
  std::filesystem::create_directory(s.door + "TAVR.CFG");
  s.write("door/TAVR.CFG/keep", "x");
  Session r(s);
  ASSERT_TRUE(r.to_menu("y"));
  ASSERT_TRUE(r.send_then("c", "New Directory: "));
  ASSERT_TRUE(r.send_then(s.host + "\r", "[Y/n] "));
  ASSERT_TRUE(r.send_then("y", "There is an error in creating the necessary file!!! Now exiting."));
  const auto shown = std::chrono::steady_clock::now();
  EXPECT_EQ(r.t().wait_exit(kWait), 1);
  EXPECT_GE(std::chrono::steady_clock::now() - shown, std::chrono::milliseconds(2500))
      << "the pause is three seconds";
  EXPECT_EQ(s.read("door/TAVR.CFG/keep"), "x");
}

TEST(TavrcfgEndToEnd, StartChecks) {
  {
    SCOPED_TRACE("No at the start screen");
    Folders s(false);
    Session r(s);
    ASSERT_TRUE(r.send_then("n", "Thank you for trying  Grumbleby's Bar & Grill!"));
    EXPECT_EQ(r.t().raw().find("Cannot find"), std::string::npos);
    EXPECT_EQ(r.t().wait_exit(kWait), 0);
  }
  {
    SCOPED_TRACE("TAVR.EXE missing");
    Folders s(false);
    Session r(s);
    ASSERT_TRUE(
        r.send_then("\r", "Cannot find TAVR.EXE! Make sure all files are present! Now exiting."));
    ASSERT_TRUE(r.expect("Thank you for trying"));
    EXPECT_EQ(r.t().wait_exit(kWait), 0);
  }
}

// The packaged layout: the utility run as root in a door directory only
// root may write, on a Pawlands directory of the board's user (nobody).
// Every file it makes is that user's, so the door, run as that user, counts
// the visit and writes the meal's news after the announcement. (Made as
// root's 0644, the news was lost without a word, exit 0.)
TEST(TavrcfgEndToEnd, RunAsRootTheDoorAsTheBoardsUserKeepsItsNews) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the door as nobody";
  if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "no setpriv (util-linux)";
  Folders s(false);
  ASSERT_FALSE(s.dir.install(harness::program("TAVR.EXE"), "door/TAVR.EXE").empty());
  // INFO.0: player 7 at level 3 with 12,000 bones; lines 8-21 unused.
  std::string info = "7\r\n3\r\n0\r\n`$Biscuit\r\nSam Spaniel\r\n0\r\n12000\r\n";
  for (int line = 8; line <= 21; ++line) info += "0\r\n";
  s.write("host/INFO.0", info + "12\r\n");
  ASSERT_EQ(chmod(s.dir.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(s.door.c_str(), 0755), 0);
  for (const std::string& name : {std::string(), std::string("PWL.EXE"), std::string("INFO.0")}) {
    ASSERT_EQ(chown((s.host + name).c_str(), harness::kNobody, harness::kNogroup), 0) << name;
  }
  {
    Session r(s);
    ASSERT_TRUE(r.to_menu("y"));
    ASSERT_TRUE(r.send_then("c", "New Directory: "));
    ASSERT_TRUE(r.send_then(s.host + "\r", "Do you want to use the default settings? [Y/n] "));
    ASSERT_TRUE(r.to_menu("y"));
    ASSERT_TRUE(r.send_then("i", "[Y/n] "));
    ASSERT_TRUE(r.send_then("y", "Daily Herald [Y\\n]?: "));
    ASSERT_TRUE(r.to_menu("y"));
    ASSERT_TRUE(r.t().send("q"));
    EXPECT_EQ(r.t().wait_exit(kWait), 0);
  }
  for (const std::string& path :
       {s.door + "TAVR.CFG", s.door + "TAVR.DAT", s.host + "3RDPARTY.MNU", s.host + "PWL.NWS"}) {
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0) << path;
    EXPECT_EQ(st.st_uid, harness::kNobody) << path;
    EXPECT_EQ(st.st_gid, harness::kNogroup) << path;
  }
  EXPECT_EQ(s.read("host/PWL.NWS"), kLaunch);

  std::vector<std::string> argv = harness::with_emulator({s.door + "TAVR.EXE", "/N:0"});
  argv.insert(argv.begin(),
              {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  harness::Terminal door(harness::Options(argv, s.door));
  const auto press = [&](const std::string& keys, const std::string& then) {
    const size_t mark = door.raw().size();
    return door.send(keys) && door.wait_for_bytes(then, kWait, mark);
  };
  ASSERT_TRUE(door.wait_for_bytes("PAW A KEY!", kWait)) << door.screen_text();
  ASSERT_TRUE(press(" ", "eturn to Streets")) << door.screen_text();
  ASSERT_TRUE(press("g", "rder your food")) << door.screen_text();
  ASSERT_TRUE(press("o", "BONES IN PAW: ")) << door.screen_text();
  ASSERT_TRUE(press("a", "PAW A KEY!")) << door.screen_text();
  ASSERT_TRUE(press(" ", "rder your food")) << door.screen_text();
  ASSERT_TRUE(press("q", "eturn to Streets")) << door.screen_text();
  ASSERT_TRUE(press("r", "Now returning to: ")) << door.screen_text();
  EXPECT_EQ(door.wait_exit(kWait), 0);
  EXPECT_EQ(s.read("door/TAVR.DAT").size(), 41u) << "the visit is counted";
  const std::string news = s.read("host/PWL.NWS");
  EXPECT_EQ(news.substr(0, kLaunch.size()), kLaunch);
  EXPECT_GT(news.size(), kLaunch.size()) << "the meal's news is written";
  EXPECT_NE(news.find("Grumbleby's BAR & GRILL"), std::string::npos) << news;
}

TEST(TavrcfgEndToEnd, TerminalRestoredOnSignal) {
  Folders s;
  Session r(s);
  ASSERT_TRUE(r.to_menu("y"));
  size_t mark = r.t().raw().size();
  ASSERT_TRUE(r.t().signal(SIGTERM));
  EXPECT_EQ(r.t().wait_exit(kWait), -SIGTERM);
  // Leaving the alternate screen is the last thing ncurses does on restore.
  EXPECT_NE(r.t().raw().find("\x1b[?1049l", mark), std::string::npos);
}

TEST(TavrcfgEndToEnd, HangUpInsideTheInputFieldEndsTheProgram) {
  Folders s;
  Session r(s);
  ASSERT_TRUE(r.to_menu("y"));
  ASSERT_TRUE(r.send_then("c", "New Directory: "));
  r.t().hang_up();
  EXPECT_EQ(r.t().wait_exit(kWait), -SIGHUP);
  EXPECT_FALSE(s.dir.exists("door/TAVR.CFG"));
}

// Extended keys with Shift, Ctrl and Alt reach the menu as 0 and the PC's
// scan code, whatever the TERM: Shift+F2 is 85 ("U"), Alt+F2 105 ("i"),
// Ctrl+F6 99 ("c"). Alt with a letter is a key too: the menu is drawn again.
TEST(TavrcfgEndToEnd, ModifiedKeysAsEachTermSendsThem) {
  const std::string kSure = "Are you sure? [Y/n] ";
  const std::string kInstall = "Go back and run (C)onfigure from the Main Menu!";
  const std::string kConfigure = "New Directory: ";
  struct Case {
    const char* term;
    const char* what;
    std::string keys;
    std::string shows;
  } cases[] = {
      {"xterm", "Shift+F2", "\x1b[1;2Q", kSure},
      {"xterm", "Alt+F2", "\x1b[1;3Q", kInstall},
      {"xterm", "Ctrl+F6", "\x1b[17;5~", kConfigure},
      {"xterm", "Alt+Q", "\x1bq", kMenuPrompt},
      {"linux", "Shift+F2", "\x1b[24~", kSure},
      {"linux", "Alt+I", "\x1bi", kMenuPrompt},
      {"screen", "Shift+F2", "\x1b[1;2Q", kSure},
      {"screen", "Alt+F2", "\x1b[1;3Q", kInstall},
      {"screen", "Ctrl+F6", "\x1b[17;5~", kConfigure},
      {"tmux-256color", "Ctrl+F6", "\x1b[17;5~", kConfigure},
      {"rxvt-unicode", "Shift+F2", "\x1b[24~", kSure},
      {"rxvt-unicode", "Ctrl+F6", "\x1b[17^", kConfigure},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.term) + " " + c.what);
    Folders s;
    Session r(s, c.term);
    ASSERT_TRUE(r.to_menu("y"));
    ASSERT_TRUE(r.send_then(c.keys, c.shows));
    EXPECT_FALSE(r.t().exited()) << "the key ended the program";
  }
}

// Ctrl+@ (the byte 0) is one key: 0 and 3. Before, the key typed next was
// taken as its scan code: a K moved the cursor left, an S deleted.
TEST(TavrcfgEndToEnd, ANulIsAKeyOfItsOwn) {
  Folders s;
  Session r(s);
  ASSERT_TRUE(r.to_menu("y"));
  ASSERT_TRUE(r.send_then("c", "New Directory: "));
  ASSERT_TRUE(r.send_then(std::string("ab") + '\0' + "KS", "abKS"));
  EXPECT_EQ(r.t().row_text(16), "New Directory: abKS" + std::string(50, '_'));
  EXPECT_EQ(r.t().cursor_col(), 19);
}

// A resize, larger or smaller, draws the whole screen again (the terminal
// may have lost what it showed), the field and the cursor where they were.
TEST(TavrcfgEndToEnd, AResizeRedrawsTheScreenInView) {
  Folders s;
  Session r(s);
  ASSERT_TRUE(r.to_menu("y"));
  ASSERT_TRUE(r.send_then("c", "New Directory: "));
  ASSERT_TRUE(r.send_then("ab\x1b[D", ""));  // the cursor on the b
  for (int size : {30, 20, 25}) {
    r.t().forget_screen();
    r.t().resize(size, 80);
    ASSERT_TRUE(r.expect("New Directory: ab")) << "not drawn again at " << size << " rows";
    EXPECT_EQ(r.t().row_text(16), "New Directory: ab" + std::string(52, '_'));
    EXPECT_EQ(r.t().cursor_row(), 16) << size;
    EXPECT_EQ(r.t().cursor_col(), 16) << size;
  }
  r.t().hang_up();
}

TEST(TavrcfgEndToEnd, GoodbyeLeavesNothingOnAConsoleWithoutAlternateScreen) {
  Folders s;
  Session r(s, "linux");
  ASSERT_TRUE(r.to_menu("y"));
  ASSERT_TRUE(r.send_then("q", "Thank you for trying  Grumbleby's Bar & Grill!"));
  EXPECT_EQ(r.t().wait_exit(kWait), 0);
  EXPECT_EQ(r.t().screen_text().find("Thank you"), std::string::npos) << r.t().screen_text();
}

}  // namespace
