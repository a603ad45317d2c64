// TAVR.CFG as the door reads it.
#include "door/session/settings.h"

#include "door/hostlink/visit.h"
#include "tests/session/fixture.h"

namespace {

using SettingsTest = SessionTest;

// Every row goes through the same loop, so a new rule needs one more row. Rows show turns 2 to 4
// accepted and anything else read as 1. A missing news line gives 1, but letters there give 0.
TEST_F(SettingsTest, Lines) {
  // 132 characters in all, so the cut at 125 leaves the slash and 124 letters, and the closing
  // slash is lost.
  const std::string long_dir = "/" + std::string(130, 'd') + "/";
  struct Case {
    const char* name;
    std::string file;
    std::string dir;
    int turns;
    int news;
  } cases[] = {
      {"three lines", "/opt/pawlands/\r\n4\r\n0\r\n", "/opt/pawlands/", 4, 0},
      {"lone LF line ends", "/opt/pawlands/\n2\n1\n", "/opt/pawlands/", 2, 1},
      {"only the directory", "/opt/pawlands/\r\n", "/opt/pawlands/", 1, 1},
      {"no final line end", "/opt/pawlands/", "/opt/pawlands/", 1, 1},
      {"turns 5", "/p/\r\n5\r\n1\r\n", "/p/", 1, 1},
      {"turns 0", "/p/\r\n0\r\n1\r\n", "/p/", 1, 1},
      {"turns -2", "/p/\r\n-2\r\n1\r\n", "/p/", 1, 1},
      {"turns letters", "/p/\r\nfour\r\n1\r\n", "/p/", 1, 1},
      {"turns 65539", "/p/\r\n65539\r\n1\r\n", "/p/", 1, 1},  // no 16-bit wrap to 3
      {"turns blank 3", "/p/\r\n 3\r\n1\r\n", "/p/", 3, 1},
      {"news 2", "/p/\r\n2\r\n2\r\n", "/p/", 2, 2},
      {"news letters", "/p/\r\n2\r\nyes\r\n", "/p/", 2, 0},
      {"trailing spaces", "/opt/pawlands/   \r\n2 \r\n1  \r\n", "/opt/pawlands/", 2, 1},
      {"empty directory line", "\r\n3\r\n1\r\n", "", 3, 1},
      {"directory kept as typed", "/opt/paw lands\r\n1\r\n1\r\n", "/opt/paw lands", 1, 1},
      {"Ctrl-Z ends the file",
       "/p/\r\n3\r\n\x1a"
       "0\r\n",
       "/p/", 3, 1},
      {"binary garbage", std::string("/p/\0\xff\x01/\r\n\x03\xfe\r\n\0\r\n", 16), "/p/", 1, 0},
      // A directory line over 125 characters is cut; its rest is not line 2.
      {"long directory", long_dir + "\r\n3\r\n0\r\n", long_dir.substr(0, 125), 3, 0},
  };
  for (const auto& c : cases) {
    write_file("TAVR.CFG", c.file);
    // The values outlive each row. Starting from -1, which no row expects, shows that
    // read_settings stores its defaults itself instead of leaving what the last row set.
    visit.turns_per_day = -1;
    visit.news_enabled = -1;
    ASSERT_EQ(read_settings(), 0) << c.name;
    EXPECT_EQ(visit.host_directory, c.dir) << c.name;
    EXPECT_EQ(visit.turns_per_day, c.turns) << c.name;
    EXPECT_EQ(visit.news_enabled, c.news) << c.name;
  }
}

TEST_F(SettingsTest, MissingOrEmptyFileStopsTheDoor) {
  // This call has to come before the first write, while the directory still has no TAVR.CFG.
  EXPECT_EQ(read_settings(), 1);
  write_file("TAVR.CFG", "");
  EXPECT_EQ(read_settings(), 1);
  write_file("TAVR.CFG", "\x1a/opt/pawlands/\r\n");  // ends before its first line
  EXPECT_EQ(read_settings(), 1);
}

TEST_F(SettingsTest, NameFoundWithoutRegardToCase) {
  // Turns is 2 here because a default of 1 would not prove that the file was read.
  write_file("tavr.cfg", "/opt/pawlands/\r\n2\r\n1\r\n");
  EXPECT_EQ(read_settings(), 0);
  EXPECT_EQ(visit.turns_per_day, 2);
}

}  // namespace
