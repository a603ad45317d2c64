// TAVR.CFG as the utility loads and saves it.
#include "cfgutil/settings.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "files.h"
#include "tests/os_traits.h"

namespace {

// The host game's usual folder, where a missing setting points.
const char* const kDefaultDirectory =
    os_traits::kSlashSeparator ? "/opt/pawlands/" : "C:\\PAWLANDS\\";

using cfgutil_test::read_file;
using cfgutil_test::TempDir;
using cfgutil_test::write_file;

// Each row of the table is one file's bytes and the settings that must come out of them. A default
// depends on whether the line is there, not on whether it parses: an absent turns line gives 1,
// while "xy" gives 0.
TEST(LoadSettings, FileContents) {
  struct Case {
    const char* name;
    const char* bytes;  // nullptr: no file
    const char* dir;
    int turns;
    int news;
  };
  const Case cases[] = {
      {"missing file", nullptr, kDefaultDirectory, 1, 1},
      {"empty file", "", kDefaultDirectory, 1, 1},
      {"empty first line", "\r\n3\r\n0\r\n", kDefaultDirectory, 3, 0},
      {"three lines", "/srv/pw/\r\n4\r\n0\r\n", "/srv/pw/", 4, 0},
      {"directory only", "/srv/pw/\r\n", "/srv/pw/", 1, 1},
      {"no news line", "/srv/pw/\r\n2\r\n", "/srv/pw/", 2, 1},
      {"trailing blanks trimmed", "/srv/pw/   \r\n 3 \r\n1\r\n", "/srv/pw/", 3, 1},
      {"turns not range-checked", "/a/\r\n7\r\n2\r\n", "/a/", 7, 2},
      {"letters read as 0", "/a/\r\nxy\r\nno\r\n", "/a/", 0, 0},
      {"lone LF line ends", "/a/\n-2\n1\n", "/a/", -2, 1},
      {"no final line end", "/a/\r\n2\r\n0", "/a/", 2, 0},
      {"leading spaces of the directory kept", "  /a b/\r\n1\r\n1\r\n", "  /a b/", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh folder for each row, so the "missing file" row can't pick up a file written by
    // another.
    TempDir dir;
    // Only nullptr skips the write; "" still creates a file of zero bytes, which keeps the first
    // two rows distinct.
    if (c.bytes) write_file(dir / "TAVR.CFG", c.bytes);
    cfgutil::Settings s = cfgutil::load_settings(dir.path());
    EXPECT_EQ(s.host_directory, c.dir);
    EXPECT_EQ(s.turns_per_day, c.turns);
    EXPECT_EQ(s.news_enabled, c.news);
  }
}

// The 3 differs from the default of 1, so a file that was not found would show up as a wrong
// count.
TEST(LoadSettings, FindsTheFileWhateverTheCaseOfItsName) {
  TempDir dir;
  write_file(dir / "tavr.cfg", "/srv/pw/\r\n3\r\n0\r\n");
  EXPECT_EQ(cfgutil::load_settings(dir.path()).turns_per_day, 3);
}

// A sparse gigabyte after the three lines (the last without a line end, so
// that skipping the rest of a line would run on to the end), or a gigabyte
// of nothing: the same settings, and no more of the file read than its
// three lines and a margin.
TEST(LoadSettings, AHugeSparseFileCostsNoMoreThanASmallOne) {
  TempDir dir;
  for (const bool empty : {false, true}) {
    write_file(dir / "TAVR.CFG", empty ? "" : "/srv/pw/\r\n3\r\n0");
    std::filesystem::resize_file(dir / "TAVR.CFG", uintmax_t{1} << 30);
    platform::File file = platform::File::open(dir / "TAVR.CFG", "rt");
    ASSERT_TRUE(file.is_open());
    const cfgutil::Settings s = cfgutil::settings_from(file);
    EXPECT_LT(file.tell(), 64 * 1024) << empty;
    if (empty) continue;
    EXPECT_EQ(s.host_directory, "/srv/pw/");
    EXPECT_EQ(s.turns_per_day, 3);
    EXPECT_EQ(s.news_enabled, 0);
  }
}

TEST(SaveSettings, WritesThreeCrLfLines) {
  TempDir dir;
  // At 53 bytes this is longer than the 22 saved below, so a save that did not drop the old
  // contents would leave a tail.
  write_file(dir / "TAVR.CFG", "old contents that are much longer than the new ones\r\n");
  ASSERT_TRUE(cfgutil::save_settings(dir.path(), {"/srv/pawlands/", 2, 0}));
  EXPECT_EQ(read_file(dir / "TAVR.CFG"), "/srv/pawlands/\r\n2\r\n0\r\n");
  // Turns 2 and news 0 both differ from the defaults, so falling back to those can't pass for a
  // reload.
  cfgutil::Settings back = cfgutil::load_settings(dir.path());
  EXPECT_EQ(back.host_directory, "/srv/pawlands/");
  EXPECT_EQ(back.turns_per_day, 2);
  EXPECT_EQ(back.news_enabled, 0);
}

TEST(SaveSettings, FailureIsReportedAndLeavesNoFile) {
  TempDir dir;
  // The folder is never created, so the save has nowhere to write; it must return false and not
  // make the folder itself.
  EXPECT_FALSE(cfgutil::save_settings(dir / "missing/", {"/a/", 1, 1}));
  EXPECT_FALSE(cfgutil_test::exists(dir / "missing"));
}

}  // namespace
