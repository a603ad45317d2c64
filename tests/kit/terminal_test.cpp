// Remote visits: the terminal probe, the start-up failures, and a visit on a
// real socket named by DOOR32.SYS.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "tests/kit/kit_fixture.h"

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
    std::random_device random;
    dir = fs::temp_directory_path() / ("tavr-kit-" + std::to_string(random()));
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
  const std::string probe = "\x1b[!\x1b[6n\xEF\xBB\xBF\x1b[6n";
  struct Case {
    const char* answer;
    bool utf8, ansi, rip;
    std::string sent_after;
    int key;  // what the caller typed meanwhile, or 0
  };
  const Case cases[] = {
      {"\x1b[5;1R\x1b[5;1R", true, true, false, "", 0},                  // zero width: UTF-8
      {"\x1b[5;1R\x1b[5;4R", false, true, false, "\b\b\b   \b\b\b", 0},  // three columns
      {"RIPSCRIP015400\x1b[1;1Rq\x1b[1;4R", false, true, true, "\b\b\b   \b\b\b", 'q'},
      {"\x1b[9;9R", false, true, false, "", 0},  // half an answer
      {"", false, false, false, "", 0},          // no answer at all
  };
  for (const Case& c : cases) {
    restart();
    door_init();
    line.sent.clear();
    line.input = c.answer;
    door_detect_terminal(0);
    EXPECT_EQ(line.sent, probe + c.sent_after) << c.answer;
    EXPECT_EQ(door_control.user_utf8, c.utf8) << c.answer;
    EXPECT_EQ(door_control.user_ansi, c.ansi) << c.answer;
    EXPECT_EQ(door_control.user_rip, c.rip) << c.answer;
    EXPECT_EQ(door_get_key(false), c.key) << c.answer;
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
  char got[16];
  ssize_t n = read(pair[1], got, sizeof got);
  EXPECT_EQ(std::string(got, n > 0 ? n : 0), "\xFF\xFC\x18\xFF\xFF!");

  close(pair[1]);  // the caller hangs up
  EXPECT_EQ(exit_code_of([] { door_get_key(true); }), DOOR_EXIT_CARRIER_LOST);
  EXPECT_EQ(fs::current_path(), dir) << "door_exit restores the directory";
  close(pair[0]);
}

}  // namespace
