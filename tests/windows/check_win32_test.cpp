// tavrcheck.exe's findings on Windows: a good node in folders of Windows
// paths, a read-only note file (the attribute the check asks about), and a
// node whose drop file is elsewhere; the files are left as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/temp_dir.h"
#include "tools/check.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a fresh, complete node 2, then spoils at most one thing in it before calling
// check().
class CheckWin32Test : public ::testing::Test {
 protected:
  void SetUp() override {
    // The findings quote paths with backslashes, so the root is converted once and both the files'
    // contents and the expected texts are built from it.
    root_ = fs::path(dir_.path()).make_preferred().string();
    for (const char* sub : {"door", "pw", "bbs"}) fs::create_directory(root_ + sub);
    dir_.put("door/TAVR.CFG", root_ + "pw\\\r\n2\r\n1\r\n");
    dir_.put("pw/PWL2.CFG", "BBSDir " + root_ + "bbs\\\r\n");
    dir_.put("pw/INFO.2", "7\r\n3\r\n0\r\nRex\r\nAnnie\r\n0\r\n12000\r\n");
    dir_.put("pw/NOTE.7", "");
    // Names the same door folder that check() passes, so the good node's report can say the menu
    // holds the entry.
    dir_.put("pw/3RDPARTY.MNU", root_ + "door\\TAVR.EXE /N:*\r\n`$Grumbleby's Bar & Grill\r\n");
    dir_.put(
        "bbs/DOOR32.SYS",
        "2\r\n-1\r\n115200\r\nExample BBS\r\n17\r\nAnn Example\r\nAnnie\r\n50\r\n45\r\n1\r\n2\r\n");
  }
  void TearDown() override {
    // Windows refuses to delete a read-only file, so write permission is restored while dir_ still
    // exists, even after a failed test.
    fs::permissions(dir_.file("pw/NOTE.7"), fs::perms::owner_write, fs::perm_options::add);
  }
  tools::CheckReport check() { return tools::check_node(2, root_ + "door\\", false); }

  test_support::TempDir dir_{"tavr-chk"};
  std::string root_;  // ends in '\'
};

TEST_F(CheckWin32Test, GoodNodeWithWindowsPaths) {
  const tools::CheckReport report = check();
  EXPECT_EQ(report.exit_code(), 0) << report.text;
  EXPECT_NE(report.text.find("\"" + root_ + "bbs\\DOOR32.SYS\""), std::string::npos) << report.text;
  EXPECT_NE(report.text.find("\"Ann Example\""), std::string::npos) << report.text;
  EXPECT_NE(report.text.find("holds the door's entry"), std::string::npos) << report.text;
  // The note file must still be empty, and neither the news nor the ledger may have been created
  // by checking.
  EXPECT_EQ(dir_.get("pw/NOTE.7"), "");
  EXPECT_FALSE(fs::exists(dir_.file("pw/PWL.NWS")));
  EXPECT_FALSE(fs::exists(dir_.file("door/TAVR.DAT")));
}

TEST_F(CheckWin32Test, ReadOnlyNoteFileIsAProblem) {
  // Windows has one read-only attribute for the whole file, so all three write bits are removed
  // together; leaving one could keep the file writable.
  fs::permissions(dir_.file("pw/NOTE.7"),
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  const tools::CheckReport report = check();
  EXPECT_EQ(report.exit_code(), 1) << report.text;
  EXPECT_NE(report.text.find("cannot write \"" + root_ + "pw\\NOTE.7\""), std::string::npos)
      << report.text;
}

TEST_F(CheckWin32Test, DropFileElsewhereListsTheFoldersTried) {
  // SetUp never creates node9. The valid DOOR32.SYS still lies in bbs, but PWL2.CFG no longer
  // points there, so the check must fail.
  dir_.put("pw/PWL2.CFG", "BBSDir " + root_ + "node9\\\r\n");
  const tools::CheckReport report = check();
  EXPECT_EQ(report.exit_code(), 1) << report.text;
  EXPECT_NE(report.text.find("\"" + root_ + "node9\\\": no such directory"), std::string::npos)
      << report.text;
}

}  // namespace
