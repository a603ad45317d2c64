// Remote visits: the terminal probe, the start-up failures, and a visit on a
// real socket named by DOOR32.SYS.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "tests/kit/kit_fixture.h"
#include "tests/kit/vterm_line.h"
#include "tests/temp_dir.h"

namespace {

namespace fs = std::filesystem;

class KitRemote : public KitTest {
 protected:
  void restart() override {
    KitTest::restart();
    door_control.force_local = false;
    door_control.disable_flags = DIS_DROPFILE;
    door_control.user_name[0] = '\0';
  }
  void SetUp() override {
    KitTest::SetUp();
    old_directory = fs::current_path();
    dir = test_support::make_temp_dir("tavr-kit");
    fs::create_directories(dir / "door");
    fs::current_path(dir);  // an empty current directory: no drop file there
    for (const char* name : {"RA", "QUICK", "PCB", "BBS", "TASK"}) unsetenv(name);
  }
  void TearDown() override {
    KitTest::TearDown();
    fs::current_path(old_directory);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
  }

  fs::path old_directory, dir;
};

TEST_F(KitRemote, TheProbeSettlesUtf8AnsiAndRip) {
  const std::string probe = "\x1b[!\x1b[6n\x1b[999C\x1b[3D\x1b[6n\xEF\xBB\xBF\x1b[6n";
  struct Case {
    const char* answer;
    bool drop_file_ansi;
    bool utf8, ansi, rip;
    std::string sent_after;
    int key;  // what the caller typed meanwhile, or 0
  };
  const Case cases[] = {
      {"\x1b[5;9R\x1b[5;77R\x1b[5;77R", false, true, true, false, "\x1b[5;77H   \x1b[5;9H", 0},
      {"\x1b[5;9R\x1b[5;77R\x1b[5;78R", false, true, true, false, "\x1b[5;77H   \x1b[5;9H", 0},
      {"\x1b[5;9R\x1b[5;77R\x1b[5;80R", false, false, true, false, "\x1b[5;77H   \x1b[5;9H", 0},
      {"RIPSCRIP015400\x1b[1;1Rq\x1b[1;77R\x1b[1;80R", false, false, true, true,
       "\x1b[1;77H   \x1b[1;1H", 'q'},
      {"\x1b[9;9R\x1b[9;77R", false, false, true, false, "\x1b[9;77H   \x1b[9;9H", 0},
      {"\x1b[9;9R", false, false, true, false, "\x1b[9;9H", 0},  // cut short
      {"", false, false, false, false, "\r", 0},                 // no answer at all
      {"", true, false, true, false, "\x1b[999C\x1b[3D   \r", 0},
  };
  for (const Case& c : cases) {
    restart();
    door_init();
    door_control.user_ansi = c.drop_file_ansi;
    line.sent.clear();
    line.input = c.answer;
    door_detect_terminal(0);
    EXPECT_EQ(composed(), probe + c.sent_after) << c.answer;
    EXPECT_EQ(door_control.user_utf8, c.utf8) << c.answer;
    EXPECT_EQ(door_control.user_ansi, c.ansi) << c.answer;
    EXPECT_EQ(door_control.user_rip, c.rip) << c.answer;
    EXPECT_EQ(door_get_key(false), c.key) << c.answer;
  }
}

// Keys typed while the probe waits, between and after its answers, are the
// next screen's, in order: its clear of typed-ahead keys leaves them once;
// keys typed after the probe, and the next clear, go as ever.
TEST_F(KitRemote, KeysTypedDuringTheProbeOutliveTheNextClear) {
  door_init();
  line.input = "a\x1b[1;1Rb\x1b[1;77Rc";  // the third report never comes
  door_detect_terminal(0);
  line.input = "x";
  door_clear_keys();
  EXPECT_EQ(door_get_key(false), 'a');
  EXPECT_EQ(door_get_key(false), 'b');
  line.input = "y";
  door_clear_keys();  // 'c' was the probe's, but this clear is the second
  EXPECT_EQ(door_get_key(false), 0);
}

// On a real terminal emulator of either kind, from any column the host game
// left the cursor in (80 with the wrap pending), on the last row where a
// wrap would scroll: the right judgement, no glyph left, nothing scrolled,
// the cursor back where it was.
TEST_F(KitRemote, TheProbeIsRightFromAnyStartColumn) {
  for (bool utf8 : {false, true}) {
    for (int column : {1, 40, 76, 77, 78, 79, 80, 81}) {
      restart();
      VtermLine terminal(utf8);
      const int last = terminal.rows() - 1;
      // The host game's last line: letters up to the cursor (81: all 80
      // columns written, the wrap pending).
      std::string host = "Host menu";
      host.resize(static_cast<size_t>(column - 1), '.');
      terminal.draw("top\x1b[" + std::to_string(last + 1) + ";1H" + host);
      door_use_line(&terminal);
      door_init();
      door_detect_terminal(0);
      door_get_key(false);
      const std::string where = std::string(utf8 ? "UTF-8" : "cp437") + " column " +
                                std::to_string(column) + ": " + terminal.sent;
      EXPECT_EQ(door_control.user_utf8, utf8) << where;
      EXPECT_TRUE(door_control.user_ansi) << where;
      EXPECT_EQ(terminal.row_text(0), "top") << "scrolled: " << where;
      // Only the three columns the probe needs at the margin may lose what
      // the host game drew there.
      std::string left = host;
      for (size_t i = 76; i < 79 && i < left.size(); ++i) left[i] = ' ';
      left.erase(left.find_last_not_of(' ') + 1);
      EXPECT_EQ(terminal.row_text(last), left) << where;
      EXPECT_EQ(terminal.cursor().row, last) << where;
      EXPECT_EQ(terminal.cursor().col, std::min(column, 80) - 1) << where;
    }
  }
}

bool refuse_config(DoorControl&, const char*) { return false; }

TEST_F(KitRemote, StartUpFailuresNameTheProgramAndExitWithZero) {
  door_control.config_reader = refuse_config;
  testing::internal::CaptureStdout();
  EXPECT_EQ(exit_code_of([] { door_init(); }), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "TAVR: Unable to access configuration file.\n");

  restart();
  door_control.disable_flags = 0;
  write("PWL2.CFG", "BBSDir " + (dir / "door").string() + "\r\n");
  std::string config = (dir / "PWL2.CFG").string();
  door_control.config_reader = door_config_reader;
  door_control.config_file_name = config.c_str();
  testing::internal::CaptureStdout();
  EXPECT_EQ(exit_code_of([] { door_init(); }), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "TAVR: Unable to read door information (drop) file.\n");
  EXPECT_EQ(line.sent, "") << "nothing reaches the caller";
}

TEST_F(KitRemote, AVisitOnTheSocketThatDoor32SysNames) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  write("door/DOOR32.SYS", "2\r\n" + std::to_string(pair[0]) +
                               "\r\n38400\r\nThe Kennel\r\n7\r\nAnn Setter\r\nann\r\n"
                               "20\r\n45\r\n1\r\n2\r\n");
  write("PWL2.CFG", "Node 2\r\nBBSDir " + (dir / "door").string() +
                        "\r\nTelnet yes\r\nMaximumDoorTime 30\r\nInactivityTimeout 90\r\n"
                        "DoorDir " +
                        (dir / "door").string() + "\r\n");
  std::string config = (dir / "PWL2.CFG").string();
  door_use_line(nullptr);
  door_control.disable_flags = 0;
  door_control.config_reader = door_config_reader;
  door_control.config_file_name = config.c_str();
  door_init();
  EXPECT_STREQ(door_control.user_name, "Ann Setter");
  EXPECT_EQ(door_control.user_time_left, 30) << "45 minutes cut to MaximumDoorTime";
  EXPECT_EQ(door_control.inactivity_timeout, 90);
  EXPECT_TRUE(door_control.user_ansi);
  EXPECT_FALSE(door_control.local);
  EXPECT_EQ(fs::current_path(), dir / "door");

  // Telnet from the caller: a refused option, then a key.
  ASSERT_EQ(::write(pair[1], "\xFF\xFD\x18k", 4), 4);
  EXPECT_EQ(door_get_key(true), 'k');
  door_display("\xFF!");
  door_get_key(false);  // sends what waits
  char got[32];
  ssize_t n = read(pair[1], got, sizeof got);
  EXPECT_EQ(std::string(got, n > 0 ? n : 0),
            "\xFF\xFB\x01\xFF\xFB\x03"  // character mode asked for at the start
            "\xFF\xFC\x18\x1b[0;37;40m\xFF\xFF!");

  close(pair[1]);  // the caller hangs up
  EXPECT_EQ(exit_code_of([] { door_get_key(true); }), DOOR_EXIT_CARRIER_LOST);
  EXPECT_EQ(fs::current_path(), dir) << "door_exit restores the directory";
  close(pair[0]);
}

}  // namespace
