// The utility's saves on a board where the door, the host game and the board
// run as other users than the sysop: files stay their owners', links stay
// links, and nothing another program adds meanwhile is lost.
//
// Cases where rights matter run the utility's code as "nobody" in a forked
// child; they are skipped when the test cannot change its user.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "cfgutil/announce.h"
#include "cfgutil/held_file.h"
#include "cfgutil/menu_file.h"
#include "cfgutil/settings.h"
#include "cfgutil/utility.h"
#include "files.h"
#include "platform/console/fake_console.h"
#include "tests/harness/other_user.h"

namespace {

using cfgutil_test::exists;
using cfgutil_test::read_file;
using cfgutil_test::TempDir;
using cfgutil_test::write_file;

using harness::as_nobody;
using harness::kNobody;
using harness::kNogroup;
const std::string kDoor = "/opt/tavr/TAVR.EXE";
const std::string kEntry = "/opt/tavr/TAVR.EXE /N:*\r\n`$Grumbleby's Bar & Grill\r\n";
const std::string kOthers = "/pw/BANK.EXE /N:*\r\n`#Bone Bank\r\n";

#define REQUIRE_ROOT() \
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user"

struct stat stat_of(const std::string& path) {
  struct stat st {};
  lstat(path.c_str(), &st);
  return st;
}

// A file of the board's user (nobody here), mode 0660.
void boards_file(const std::string& path, const std::string& bytes) {
  write_file(path, bytes);
  ASSERT_EQ(chown(path.c_str(), kNobody, kNogroup), 0);
  ASSERT_EQ(chmod(path.c_str(), 0660), 0);
}

void expect_boards(const std::string& path) {
  const struct stat st = stat_of(path);
  EXPECT_EQ(st.st_uid, kNobody) << path;
  EXPECT_EQ(st.st_gid, kNogroup) << path;
  EXPECT_EQ(st.st_mode & 07777, 0660u) << path;
}

// The announcement goes where the door puts its news: at the end of the
// text, before the Ctrl-Z that ends it, whatever follows the Ctrl-Z (which
// stays behind the entry).
TEST(Announce, EntryGoesAtTheEndOfTheText) {
  const std::string entry = cfgutil::launch_entry();
  const std::string pad(100, '\x1a');
  struct Case {
    const char* what;
    std::string before, after;
  } cases[] = {
      {"after the last line", "`%Old\r\n", "`%Old\r\n" + entry},
      {"a last line without a line end is continued", "`%Old", "`%Old" + entry},
      {"before a closing Ctrl-Z", "`%Old\r\n\x1a", "`%Old\r\n" + entry + "\x1a"},
      {"before the Ctrl-Z padding of an XMODEM block", "`%Old\r\n" + pad,
       "`%Old\r\n" + entry + pad},
      {"before a Ctrl-Z and a line end", "`%Old\r\n\x1a\r\n", "`%Old\r\n" + entry + "\x1a\r\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    write_file(dir / "PWL.NWS", c.before);
    ASSERT_TRUE(cfgutil::announce_launch(dir.path())) << c.what;
    EXPECT_EQ(read_file(dir / "PWL.NWS"), c.after) << c.what;
  }
}

// Every save the utility makes, run as root on the board user's files.
TEST(Saves, RunAsRootEveryFileStaysTheBoardUsers) {
  REQUIRE_ROOT();
  TempDir dir;
  boards_file(dir / "TAVR.CFG", "/old/\r\n1\r\n1\r\n");
  boards_file(dir / "3RDPARTY.MNU", kOthers);
  boards_file(dir / "PWL.NWS", "`%Old news\r\n");
  const ino_t news = stat_of(dir / "PWL.NWS").st_ino;
  const ino_t menu = stat_of(dir / "3RDPARTY.MNU").st_ino;

  ASSERT_TRUE(cfgutil::save_settings(dir.path(), {"/srv/pw/", 2, 0}));
  ASSERT_EQ(cfgutil::add_entry(dir.path(), kDoor, false), cfgutil::AddResult::added);
  ASSERT_TRUE(cfgutil::announce_launch(dir.path()));
  EXPECT_EQ(stat_of(dir / "PWL.NWS").st_ino, news) << "an append is written in place";
  EXPECT_EQ(stat_of(dir / "3RDPARTY.MNU").st_ino, menu);
  ASSERT_EQ(cfgutil::remove_entry(dir.path(), kDoor), cfgutil::RemoveResult::removed);

  EXPECT_EQ(read_file(dir / "TAVR.CFG"), "/srv/pw/\r\n2\r\n0\r\n");
  EXPECT_EQ(read_file(dir / "3RDPARTY.MNU"), kOthers);
  EXPECT_EQ(read_file(dir / "PWL.NWS"), "`%Old news\r\n" + cfgutil::launch_entry());
  for (const char* name : {"TAVR.CFG", "3RDPARTY.MNU", "PWL.NWS"}) expect_boards(dir / name);
  EXPECT_FALSE(exists(dir / "TAVR.!!!"));
  EXPECT_FALSE(exists(dir / "3RDPARTY.!!!"));
}

// The board's user owns the door's and the host game's directories and
// links the utility's files there to root's: run as root, the utility
// follows none of them, saves nothing and leaves root's files as they were.
TEST(Saves, RunAsRootLinksOfTheBoardsUserAreRefused) {
  REQUIRE_ROOT();
  TempDir dir, system;
  ASSERT_EQ(chown(dir.path().c_str(), kNobody, kNogroup), 0);
  const char* names[] = {"TAVR.CFG", "3RDPARTY.MNU", "PWL.NWS"};
  for (const char* name : names) write_file(system / name, std::string("root's ") + name);
  ASSERT_TRUE(as_nobody([&] {
    std::error_code ec;
    for (const char* name : names) std::filesystem::create_symlink(system / name, dir / name, ec);
    return !ec;
  }));
  write_file(dir / "TAVR.!!!", "left by a killed run");

  EXPECT_FALSE(cfgutil::save_settings(dir.path(), {"/srv/pw/", 2, 0}));
  EXPECT_EQ(cfgutil::add_entry(dir.path(), kDoor, true), cfgutil::AddResult::unreadable);
  EXPECT_FALSE(cfgutil::find_entry(dir.path(), kDoor));
  EXPECT_EQ(cfgutil::remove_entry(dir.path(), kDoor), cfgutil::RemoveResult::unreadable);
  EXPECT_FALSE(cfgutil::announce_launch(dir.path()));
  EXPECT_FALSE(platform::remove_leftover_temporary(dir / "TAVR.CFG", "TAVR.!!!"));

  for (const char* name : names) {
    EXPECT_EQ(read_file(system / name), std::string("root's ") + name);
    EXPECT_TRUE(std::filesystem::is_symlink(dir / name)) << name;
  }
  EXPECT_FALSE(exists(system / "TAVR.!!!"));
  EXPECT_FALSE(exists(system / "3RDPARTY.!!!"));
}

TEST(Saves, LinkedFilesStayLinksToTheFileTheyName) {
  TempDir dir;
  std::filesystem::create_directories(dir / "door");
  std::filesystem::create_directories(dir / "real");
  write_file(dir / "real/TAVR.CFG", "/old/\r\n1\r\n1\r\n");
  write_file(dir / "real/3RDPARTY.MNU", kOthers + kEntry);
  std::filesystem::create_symlink("../real/TAVR.CFG", dir / "door/TAVR.CFG");
  std::filesystem::create_symlink("real/3RDPARTY.MNU", dir / "3RDPARTY.MNU");
  // A hard link to the news file is another name of the same file.
  write_file(dir / "real/PWL.NWS", "");
  std::filesystem::create_hard_link(dir / "real/PWL.NWS", dir / "PWL.NWS");

  ASSERT_TRUE(cfgutil::save_settings(dir / "door/", {"/srv/pw/", 3, 1}));
  ASSERT_EQ(cfgutil::remove_entry(dir.path(), kDoor), cfgutil::RemoveResult::removed);
  ASSERT_TRUE(cfgutil::announce_launch(dir.path()));

  EXPECT_TRUE(std::filesystem::is_symlink(dir / "door/TAVR.CFG"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "3RDPARTY.MNU"));
  EXPECT_EQ(read_file(dir / "real/TAVR.CFG"), "/srv/pw/\r\n3\r\n1\r\n");
  EXPECT_EQ(read_file(dir / "real/3RDPARTY.MNU"), kOthers);
  EXPECT_EQ(read_file(dir / "real/PWL.NWS"), cfgutil::launch_entry());
  EXPECT_FALSE(exists(dir / "real/TAVR.!!!"));
  EXPECT_FALSE(exists(dir / "real/3RDPARTY.!!!"));
}

// The utility run by a member of the files' group, in directories it may
// not write: the saves are made in place and the files stay root's.
TEST(Saves, GroupMemberInAReadOnlyDirectorySavesInPlace) {
  REQUIRE_ROOT();
  TempDir dir;
  for (const char* name : {"TAVR.CFG", "3RDPARTY.MNU", "PWL.NWS"}) {
    write_file(dir / name, std::string(name) == "3RDPARTY.MNU" ? kOthers + kEntry : "old\r\n");
    ASSERT_EQ(chown((dir / name).c_str(), 0, kNogroup), 0);
    ASSERT_EQ(chmod((dir / name).c_str(), 0664), 0);
  }
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  EXPECT_TRUE(as_nobody([&] {
    return cfgutil::save_settings(dir.path(), {"/srv/pw/", 4, 1}) &&
           cfgutil::remove_entry(dir.path(), kDoor) == cfgutil::RemoveResult::removed &&
           cfgutil::announce_launch(dir.path());
  }));
  EXPECT_EQ(read_file(dir / "TAVR.CFG"), "/srv/pw/\r\n4\r\n1\r\n");
  EXPECT_EQ(read_file(dir / "3RDPARTY.MNU"), kOthers);
  EXPECT_EQ(read_file(dir / "PWL.NWS"), "old\r\n" + cfgutil::launch_entry());
  for (const char* name : {"TAVR.CFG", "3RDPARTY.MNU", "PWL.NWS"}) {
    EXPECT_EQ(stat_of(dir / name).st_uid, 0u) << name;
  }
}

// The packaged layout: a door directory only root may write, the host
// game's directory the board user's (nobody here). Every file the utility
// makes as root is that user's: the host game's files take their
// directory's owner and group, TAVR.CFG and the ledger TAVR.DAT the host
// game's directory's, so the door as that user counts its visits, and the
// utility as that user saves TAVR.CFG again (in place: it may not make the
// temporary). A rewrite keeps an older file's owner.
TEST(Saves, RunAsRootNewFilesAreTheBoardUsers) {
  REQUIRE_ROOT();
  TempDir door, host;
  ASSERT_EQ(chmod(door.path().c_str(), 0755), 0);
  ASSERT_EQ(chown(host.path().c_str(), kNobody, kNogroup), 0);
  write_file(host / "PWL.EXE", "host");

  ASSERT_TRUE(cfgutil::save_settings(door.path(), {host.path(), 2, 1}));
  ASSERT_EQ(cfgutil::add_entry(host.path(), kDoor, true), cfgutil::AddResult::added);
  ASSERT_TRUE(cfgutil::announce_launch(host.path()));
  for (const std::string& path :
       {door / "TAVR.CFG", door / "TAVR.DAT", host / "3RDPARTY.MNU", host / "PWL.NWS"}) {
    const struct stat st = stat_of(path);
    EXPECT_EQ(st.st_uid, kNobody) << path;
    EXPECT_EQ(st.st_gid, kNogroup) << path;
  }
  EXPECT_EQ(read_file(door / "TAVR.DAT"), "");
  EXPECT_EQ(stat_of(host / "PWL.EXE").st_uid, 0u) << "a file it did not make keeps its owner";

  EXPECT_TRUE(as_nobody([&] {
    return cfgutil::save_settings(door.path(), {host.path(), 3, 0}) &&
           platform::File::open(door / "TAVR.DAT", "r+b").is_open() &&
           cfgutil::announce_launch(host.path());
  }));
  EXPECT_EQ(read_file(door / "TAVR.CFG"), host.path() + "\r\n3\r\n0\r\n");
  EXPECT_EQ(read_file(host / "PWL.NWS"), cfgutil::launch_entry() + cfgutil::launch_entry());
  EXPECT_FALSE(exists(door / "TAVR.!!!"));

  // Without a host game's directory yet, the door directory's owner.
  TempDir other;
  ASSERT_EQ(chown(other.path().c_str(), kNobody, kNogroup), 0);
  ASSERT_TRUE(cfgutil::save_settings(other.path(), {other / "none/", 1, 1}));
  EXPECT_EQ(stat_of(other / "TAVR.CFG").st_uid, kNobody);
  EXPECT_EQ(stat_of(other / "TAVR.DAT").st_uid, kNobody);
}

// Uninstalls and reinstalls race another module's installer appending its
// entries: every one of them survives, as the menu is held from the read to
// the rename and an appender that waited on the old file opens the new one.
TEST(Saves, AnotherInstallersAppendsSurviveUninstalls) {
  TempDir dir;
  write_file(dir / "3RDPARTY.MNU", kOthers);
  constexpr int kRounds = 60;
  std::thread ours([&] {
    for (int i = 0; i < kRounds; ++i) {
      EXPECT_EQ(cfgutil::add_entry(dir.path(), kDoor, false), cfgutil::AddResult::added);
      EXPECT_EQ(cfgutil::remove_entry(dir.path(), kDoor), cfgutil::RemoveResult::removed);
    }
  });
  for (int i = 0; i < kRounds; ++i) {
    cfgutil::HeldFile menu = cfgutil::hold_file(dir / "3RDPARTY.MNU", false);
    ASSERT_EQ(menu.state, cfgutil::HeldFile::State::held);
    const std::string line = "/pw/M" + std::to_string(i) + ".EXE\r\n`#M\r\n";
    ASSERT_TRUE(cfgutil::save_in_place(menu, menu.content + line));
  }
  ours.join();
  const std::string menu = read_file(dir / "3RDPARTY.MNU");
  for (int i = 0; i < kRounds; ++i) {
    EXPECT_NE(menu.find("/pw/M" + std::to_string(i) + ".EXE\r\n"), std::string::npos) << i;
  }
  EXPECT_FALSE(cfgutil::contains_entry(menu, kDoor));
}

TEST(Saves, LeftoverTemporariesGoAtTheNextStart) {
  TempDir dir;
  std::filesystem::create_directories(dir / "door");
  std::filesystem::create_directories(dir / "host");
  write_file(dir / "door/TAVR.EXE", "x");
  write_file(dir / "door/TAVR.CFG", dir / "host/\r\n1\r\n1\r\n");
  write_file(dir / "door/TAVR.!!!", "half a save");
  write_file(dir / "host/3RDPARTY.MNU", kOthers);
  write_file(dir / "host/3RDPARTY.!!!", "half a copy");
  platform::FakeConsole con;
  con.feed_text("n");  // leave at the start screen
  EXPECT_EQ(cfgutil::run_utility(con, dir / "door/"), 0);
  EXPECT_FALSE(exists(dir / "door/TAVR.!!!"));
  EXPECT_FALSE(exists(dir / "host/3RDPARTY.!!!"));
  EXPECT_EQ(read_file(dir / "host/3RDPARTY.MNU"), kOthers);
}

// door/ with the programs and TAVR.CFG, host/ with PWL.EXE, both (and
// `dir`) open to every user.
void board_folders(const TempDir& dir) {
  std::filesystem::create_directories(dir / "door");
  std::filesystem::create_directories(dir / "host");
  for (const std::string& d : {dir.path(), dir / "door", dir / "host"}) chmod(d.c_str(), 0777);
  write_file(dir / "door/TAVR.EXE", "x");
  write_file(dir / "door/TAVR.CFG", dir / "host/\r\n1\r\n1\r\n");
  write_file(dir / "host/PWL.EXE", "x");
}

// Install with a menu file it may not read: reported, nothing replaced (it
// was taken for a missing file and, on Yes, replaced by the door's entry).
TEST(Saves, InstallWithAnUnreadableMenuChangesNothing) {
  REQUIRE_ROOT();
  TempDir dir;
  board_folders(dir);
  write_file(dir / "host/3RDPARTY.MNU", kOthers);
  chmod((dir / "host/3RDPARTY.MNU").c_str(), 0600);  // root's alone
  EXPECT_TRUE(as_nobody([&] {
    platform::FakeConsole con;
    con.feed_text("yiyq");
    cfgutil::run_utility(con, dir / "door/");
    return con.written.find("Can't read 3RDPARTY.MNU file!\r\n3RDPARTY.MNU is unchanged.") !=
               std::string::npos &&
           con.written.find("Can't find") == std::string::npos &&
           con.written.find("is now installed!") == std::string::npos;
  }));
  EXPECT_EQ(read_file(dir / "host/3RDPARTY.MNU"), kOthers);
}

// The announcement into a news file the utility may not write: said so.
TEST(Saves, AnnouncementIntoAnUnwritableNewsFileIsReported) {
  REQUIRE_ROOT();
  TempDir dir;
  board_folders(dir);
  write_file(dir / "host/PWL.NWS", "`%Old news\r\n");
  chmod((dir / "host/PWL.NWS").c_str(), 0644);  // root's: nobody may only read it
  EXPECT_TRUE(as_nobody([&] {
    platform::FakeConsole con;
    con.feed_text("yiyyq");  // create the menu, then announce
    cfgutil::run_utility(con, dir / "door/");
    return con.written.find("is now installed!") != std::string::npos &&
           con.written.find("Can't write PWL.NWS file! Nothing was announced.") !=
               std::string::npos;
  }));
  EXPECT_EQ(read_file(dir / "host/PWL.NWS"), "`%Old news\r\n");
}

}  // namespace
