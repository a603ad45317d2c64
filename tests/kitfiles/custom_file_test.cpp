// The sysop's own drop file, named by CustomFileName and laid out by the
// CustomFileLine lines of the node configuration file.
#include "door/kit/files/custom_file.h"

#include "door/kit/files/dropinfo.h"
#include "tests/kitfiles/kitfiles_env.h"

namespace kitfiles_test {
namespace {

class CustomFileTest : public KitFilesTest {
 protected:
  // Any custom drop file must be written before this call, since reading the configuration also
  // fills config.custom. The check is an EXPECT because gtest's ASSERT macros cannot be used in a
  // function that returns a value.
  NodeConfig read_config(const std::string& text) {
    NodeConfig config;
    EXPECT_TRUE(read_node_config(write("PWL1.CFG", text), true, config));
    return config;
  }
};

TEST_F(CustomFileTest, ReadsTheLinesTheConfigurationNames) {
  // Eight lines for the nine CustomFileLine entries below, paired in order, so Security finds none
  // left. The file's name and the field words differ in case from what is looked up, and must
  // still match.
  write("bbs/CALLER.TXT",
        "JOHN\r\nmc-donald\r\nspringfield, or\r\n1:30\r\nNo\r\n99\r\nCOM2\r\nEXAMPLE bbs\r\n");
  NodeConfig config = read_config(
      "BBSDir " + path("bbs") +
      "\r\nCustomFileName caller.txt\r\n"
      "CustomFileLine UserFirstName\r\nCustomFileLine userlastname\r\nCustomFileLine City\r\n"
      "CustomFileLine MinutesLeft\r\nCustomFileLine ANSI\r\nCustomFileLine Ignore\r\n"
      "CustomFileLine ComPort\r\nCustomFileLine SystemName\r\nCustomFileLine Security\r\n");
  const DropInfo& c = config.custom;
  ASSERT_TRUE(c.found);
  // First and last name come from separate lines and are joined with a space, each part
  // capitalised, also after the hyphen; the system name below keeps its case.
  EXPECT_EQ(c.user_name, "John Mc-Donald");
  EXPECT_EQ(c.location, "Springfield, Or");
  EXPECT_EQ(c.minutes_left, 90);
  EXPECT_FALSE(c.ansi);
  // Ports count from 0, so COM2 is port 1.
  EXPECT_EQ(c.port, 1);
  EXPECT_FALSE(c.local);
  EXPECT_EQ(c.system_name, "EXAMPLE bbs");
  EXPECT_EQ(c.security, 1);  // past the file's end: the starting value stays
}

TEST_F(CustomFileTest, StartingValuesAndWhatReadingLeaves) {
  // The one line goes to ComPort, so every other field checked below shows its starting value.
  write("EMPTY.TXT", "0\r\n");
  NodeConfig config = read_config("CustomFileName EMPTY.TXT\r\nCustomFileLine ComPort\r\n");
  const DropInfo& c = config.custom;
  ASSERT_TRUE(c.found);
  EXPECT_EQ(c.user_name, "Unknown User");
  EXPECT_EQ(c.location, "Unknown Location");
  EXPECT_TRUE(c.ansi);
  EXPECT_FALSE(c.avatar || c.rip);
  EXPECT_EQ(c.screen_length, 23);
  EXPECT_EQ(c.security, 1);
  EXPECT_EQ(c.minutes_left, 60);  // 0 minutes becomes 60
  EXPECT_TRUE(c.local);           // ComPort 0
}

TEST_F(CustomFileTest, IgnoredAfterLocalModeOrWhenMissing) {
  // The file exists, so only the LocalMode line can keep it from being used.
  write("CALLER.TXT", "JOHN\r\n");
  NodeConfig config =
      read_config("LocalMode\r\nCustomFileName CALLER.TXT\r\nCustomFileLine UserName\r\n");
  EXPECT_FALSE(config.custom.found);
  config = read_config("CustomFileName NOWHERE.TXT\r\nCustomFileLine UserName\r\n");
  EXPECT_FALSE(config.custom.found);
  // A missing file leaves the name empty: "Unknown User" is not filled in.
  EXPECT_EQ(config.custom.user_name, "");
}

TEST_F(CustomFileTest, FoundThroughTheBoardsEnvironmentDirectory) {
  write("ra/CALLER.TXT", "JOHN\r\n");
  setenv("RA", path("ra").c_str(), 1);
  NodeConfig config = read_config("CustomFileName CALLER.TXT\r\nCustomFileLine UserName\r\n");
  // Cleared once the configuration is read, so that later tests in this process do not search that
  // directory.
  unsetenv("RA");
  EXPECT_TRUE(config.custom.found);
  EXPECT_EQ(config.custom.user_name, "John");
}

TEST_F(CustomFileTest, LongLineIsCutAndItsRestSkipped) {
  // Were the rest of the long line not skipped, it would count as the second line and become the
  // user name in place of SMITH.
  write("CALLER.TXT", std::string(300, 'a') + "\r\nSMITH\r\n");
  NodeConfig config = read_config(
      "CustomFileName CALLER.TXT\r\nCustomFileLine Ignore\r\nCustomFileLine UserName\r\n");
  EXPECT_EQ(config.custom.user_name, "Smith");
}

TEST(CustomLines, TimeLeftWords) {
  struct Case {
    const char* word;
    const char* line;
    int minutes;
  };
  // Results are whole minutes, rounded down: "2:90" as seconds is 120 + 90 = 210 s, so 3, and
  // "1:02:59" is 3779 s, so 62. HoursLeft uses only the hours, so "2:30" gives 120. Junk gives 0
  // here; the change to 60 belongs to reading a whole file.
  const Case cases[] = {
      {"HoursLeft", "2", 120},        {"HoursLeft", "2:30", 120}, {"MinutesLeft", "45", 45},
      {"minutesleft", "1:30", 90},    {"SecondsLeft", "150", 2},  {"SecondsLeft", "2:90", 3},
      {"SecondsLeft", "1:02:59", 62}, {"MinutesLeft", "junk", 0},
  };
  for (const Case& c : cases) {
    DropInfo info;
    kitfiles::apply_custom_line(c.word, c.line, info);
    EXPECT_EQ(info.minutes_left, c.minutes) << c.word << " " << c.line;
  }
}

}  // namespace
}  // namespace kitfiles_test
