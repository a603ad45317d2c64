// Whole runs of the utility on the fake console (pauses take no time):
// the Configure paths that depend on what TAVR.CFG held, and Uninstall's
// report when its temporary file cannot be written.
#include <gtest/gtest.h>

#include <filesystem>

#include "cfgutil/utility.h"
#include "files.h"
#include "platform/console/fake_console.h"
#include "tests/os_traits.h"

namespace {

using cfgutil_test::read_file;
using cfgutil_test::TempDir;
using cfgutil_test::write_file;

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

struct Folders {
  TempDir dir;
  std::string door = dir / "door/";
  std::string host = dir / "host/";
  Folders() {
    std::filesystem::create_directory(door);
    std::filesystem::create_directory(host);
    write_file(door + "TAVR.EXE", "x");
    write_file(host + "PWL.EXE", "x");
  }
  int run(platform::FakeConsole& con) { return cfgutil::run_utility(con, door); }
};

TEST(Configure, OddValuesFromTheFileAndASecondConfigure) {
  Folders f;
  write_file(f.door + "TAVR.CFG", f.host + "\r\n7\r\n2\r\n");
  platform::FakeConsole con;
  // Change: Enter keeps the directory; Enter at the turns screen brings it
  // back while the held 7 is out of range; 2; Enter at the news question.
  con.feed_text("yc\rn\r2\r\r");
  // A second Configure shows what the first saved; Y keeps it.
  con.feed_text("c\ry");
  con.feed_text("q");
  EXPECT_EQ(f.run(con), 0);
  EXPECT_EQ(count(con.written, "New Number of Turns: "), 2u);
  EXPECT_EQ(count(con.written, "Current Setting: 7\r\n"), 2u);
  EXPECT_NE(con.written.find("Current Setting: No"), std::string::npos);  // news 2 is not 1
  EXPECT_EQ(count(con.written, "Current Setting: " + f.host + "\r\n"), 2u);
  EXPECT_EQ(read_file(f.door + "TAVR.CFG"), f.host + "\r\n2\r\n1\r\n");
  EXPECT_EQ(con.keys_left(), 0u);
}

TEST(Configure, KeepWritesTheTurnsAsRead) {
  Folders f;
  write_file(f.door + "TAVR.CFG", f.host + "\r\n7\r\n0\r\n");
  platform::FakeConsole con;
  con.feed_text("yc\ryq");
  EXPECT_EQ(f.run(con), 0);
  EXPECT_EQ(read_file(f.door + "TAVR.CFG"), f.host + "\r\n7\r\n0\r\n");
  EXPECT_NE(con.written.find("Configuration complete! nNow returning to the Main Menu."),
            std::string::npos);
  EXPECT_EQ(con.paused_ms, 1000 + 2500);  // the message, then the goodbye screen
}

TEST(Configure, DirectoryOfSpacesBecomesTheRoot) {
  Folders f;
  platform::FakeConsole con;
  con.feed_text("yc   \ryyq");
  EXPECT_EQ(f.run(con), 0);
  const std::string root = os_traits::kSlashSeparator ? "/" : "\\";  // the system's root
  EXPECT_NE(con.written.find("Are you sure that " + root + " is correct? [Y/n/q] "),
            std::string::npos);
  EXPECT_EQ(read_file(f.door + "TAVR.CFG"), root + "\r\n1\r\n1\r\n");
}

TEST(Configure, NAtTheWarningAsksForTheDirectoryAgain) {
  Folders f;
  platform::FakeConsole con;
  con.feed_text("yc/nowhere\rn");
  con.feed_text(f.host + "\ryq");
  EXPECT_EQ(f.run(con), 0);
  EXPECT_EQ(count(con.written, "New Directory: "), 2u);
  EXPECT_EQ(read_file(f.door + "TAVR.CFG"), f.host + "\r\n1\r\n1\r\n");
}

TEST(Uninstall, TemporaryFileThatCannotBeWrittenIsReported) {
  if (!os_traits::kSavesThroughATemporary) GTEST_SKIP() << "saved in place, no temporary";
  Folders f;
  write_file(f.door + "TAVR.CFG", f.host + "\r\n1\r\n1\r\n");
  const std::string menu =
      "A.EXE\r\n`#A\r\n" + f.door + "TAVR.EXE /N:*\r\n`$Grumbleby's Bar & Grill";
  write_file(f.host + "3RDPARTY.MNU", menu);
  std::filesystem::create_directory(f.host + "3RDPARTY.!!!");
  platform::FakeConsole con;
  con.feed_text("yuyq");
  EXPECT_EQ(f.run(con), 0);
  EXPECT_NE(
      con.written.find("Can't write the new menu file 3RDPARTY.!!!\r\n"
                       "3RDPARTY.MNU is unchanged; Grumbleby's Bar & Grill is still installed."),
      std::string::npos);
  EXPECT_EQ(con.written.find("finished!"), std::string::npos);
  EXPECT_EQ(read_file(f.host + "3RDPARTY.MNU"), menu);
}

}  // namespace
