// Files as a board shares them: other users' files, links, FIFOs and
// devices under expected names, saves that keep a file its owner's.
//
// Cases where rights matter run the code as the user "nobody" in a forked
// child (the tests themselves usually run as root); they are skipped when
// the test cannot change its user.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/file.h"
#include "tests/harness/other_user.h"
#include "tests/temp_dir.h"

namespace {

using platform::Access;
using platform::File;
using platform::Status;
using test_support::TempDir;

using harness::as_nobody;
using harness::kNobody;
using harness::kNogroup;

struct stat stat_of(const std::string& path) {
  struct stat st {};
  lstat(path.c_str(), &st);
  return st;
}

#define REQUIRE_ROOT() \
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user"

TEST(RegularFilesOnly, FifoDeviceAndDirectoryFailAtOnce) {
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.file("MEAL.DAT").c_str(), 0666), 0);
  std::filesystem::create_directory(dir.file("INFO.1"));
  struct Case {
    std::string path;
    const char* what;
  } cases[] = {
      {dir.file("MEAL.DAT"), "a FIFO nobody writes (waited forever before)"},
      {"/dev/zero", "a device that never ends (spun a core before)"},
      {dir.file("INFO.1"), "a directory"},
  };
  // A hang shows as the test's timeout.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* mode : {"rt", "rb", "r+b", "a+t", "ab"}) {
      EXPECT_FALSE(File::open(c.path, mode).is_open()) << mode;
    }
    for (Access a : {Access::read, Access::existing, Access::update, Access::append}) {
      Status status;
      EXPECT_FALSE(File::open_locked(c.path, a, false, &status).is_open());
      EXPECT_EQ(status.code(), Status::Code::failed);
    }
  }
  EXPECT_TRUE(std::filesystem::is_fifo(dir.file("MEAL.DAT")));
}

TEST(Rights, FileToBeWrittenNeverFallsBackToReadOnly) {
  REQUIRE_ROOT();
  TempDir dir;
  chmod(dir.path().c_str(), 0777);
  dir.put("NOTE.12", "old");
  chmod(dir.file("NOTE.12").c_str(), 0644);  // root's: nobody may only read it
  EXPECT_TRUE(as_nobody([&] {
    bool ok = true;
    for (Access a : {Access::existing, Access::update, Access::append, Access::create}) {
      Status status;
      ok = ok && !File::open_locked(dir.file("NOTE.12"), a, false, &status).is_open() &&
           status.code() == Status::Code::failed;
    }
    // Only a reader is given the read-only open.
    File reader = File::open_locked(dir.file("NOTE.12"), Access::read, false, nullptr);
    return ok && reader.is_open();
  }));
  EXPECT_EQ(dir.get("NOTE.12"), "old");
}

TEST(Rights, RootFollowsNoLinkPlantedByAnotherUser) {
  REQUIRE_ROOT();
  TempDir dir;
  dir.put("SYSTEM", "system file");
  dir.put("OWN", "own");
  // Planted by nobody in root's directory: the kernel would not follow it in
  // a sticky directory, and neither do the programs anywhere.
  std::filesystem::create_symlink(dir.file("SYSTEM"), dir.file("NOTE.5"));
  ASSERT_EQ(lchown(dir.file("NOTE.5").c_str(), kNobody, kNogroup), 0);
  // The board's user owns the door's and the host game's directories and
  // plants its links there itself: just as foreign to root.
  std::filesystem::create_directory(dir.file("sub"));
  ASSERT_EQ(chown(dir.file("sub").c_str(), kNobody, kNogroup), 0);
  ASSERT_TRUE(as_nobody([&] {
    std::error_code ec;
    std::filesystem::create_symlink(dir.file("SYSTEM"), dir.file("sub/NOTE.7"), ec);
    // A root link leading on to the board user's link is refused there.
    std::filesystem::create_symlink(dir.file("SYSTEM"), dir.file("sub/HOP"), ec);
    return !ec;
  }));
  std::filesystem::create_symlink(dir.file("sub/HOP"), dir.file("NOTE.8"));
  // Root's own link is followed.
  std::filesystem::create_symlink(dir.file("OWN"), dir.file("NOTE.6"));

  std::string target;
  for (const char* link : {"NOTE.5", "sub/NOTE.7", "NOTE.8"}) {
    SCOPED_TRACE(link);
    Status status;
    EXPECT_FALSE(platform::resolve_links(dir.file(link), &target, &status));
    EXPECT_EQ(status.step(), platform::Step::follow);
    for (Access a : {Access::existing, Access::update, Access::append, Access::create}) {
      EXPECT_FALSE(File::open_locked(dir.file(link), a, false, nullptr).is_open());
    }
    EXPECT_FALSE(File::open(dir.file(link), "ab").is_open());
    // Nor is it read: its target's text would reach a caller's screen.
    EXPECT_FALSE(File::open(dir.file(link), "rb").is_open());
    EXPECT_FALSE(File::open_locked(dir.file(link), Access::read, false, nullptr).is_open());
  }
  EXPECT_FALSE(File::open(dir.file("note.5"), "w").is_open()) << "found by its case as well";
  EXPECT_EQ(dir.get("SYSTEM"), "system file");

  ASSERT_TRUE(platform::resolve_links(dir.file("NOTE.6"), &target));
  EXPECT_EQ(target, dir.file("OWN"));
  File own = File::open(dir.file("NOTE.6"), "ab");
  ASSERT_TRUE(own.is_open());
  EXPECT_TRUE(own.write("+", 1));
  EXPECT_EQ(dir.get("OWN"), "own+");
}

// Without root rights a link leads nowhere its user could not go anyway:
// every link is followed, whoever made it.
TEST(Rights, AnOrdinaryUserFollowsEveryLink) {
  REQUIRE_ROOT();
  TempDir dir;
  chmod(dir.path().c_str(), 0777);
  dir.put("OWN", "own");
  ASSERT_EQ(chown(dir.file("OWN").c_str(), kNobody, kNogroup), 0);
  std::filesystem::create_symlink(dir.file("OWN"), dir.file("NOTE.6"));  // root's link
  EXPECT_TRUE(as_nobody([&] {
    std::error_code ec;
    std::filesystem::create_symlink(dir.file("OWN"), dir.file("NOTE.7"), ec);
    File by_root = File::open(dir.file("NOTE.6"), "ab");
    File own = File::open_locked(dir.file("NOTE.7"), Access::append, false, nullptr);
    return !ec && by_root.is_open() && by_root.write("6", 1) && own.is_open() && own.write("7", 1);
  }));
  EXPECT_EQ(dir.get("OWN"), "own67");
}

TEST(Rewrite, InPlaceKeepsTheFileItsLinksAndItsPrefix) {
  TempDir dir;
  struct Case {
    const char* what;
    std::string old_text, new_text;
  } cases[] = {
      {"grows (an append)", "one\r\ntwo\r\n", "one\r\ntwo\r\nthree\r\n"},
      {"shrinks (an entry removed)", "one\r\nTAVR\r\ntwo\r\n", "one\r\ntwo\r\n"},
      {"emptied", "one\r\n", ""},
      {"from empty", "", "new\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.put("FILE", c.old_text);
    std::filesystem::remove(dir.file("LINK"));
    std::filesystem::create_hard_link(dir.file("FILE"), dir.file("LINK"));
    const ino_t inode = stat_of(dir.file("FILE")).st_ino;
    File f = File::open_locked(dir.file("FILE"), Access::existing, false, nullptr);
    ASSERT_TRUE(f.is_open());
    EXPECT_TRUE(f.rewrite(c.old_text, c.new_text));
    f.close();
    EXPECT_EQ(dir.get("FILE"), c.new_text);
    EXPECT_EQ(dir.get("LINK"), c.new_text);
    EXPECT_EQ(stat_of(dir.file("FILE")).st_ino, inode);
  }
}

// A locked save of `name` in `dir` with `data`; the file held "old".
bool save(const TempDir& dir, const std::string& name, const std::string& data,
          platform::Status* error = nullptr) {
  std::string target;
  if (!platform::resolve_links(dir.file(name), &target)) return false;
  File f = File::open_locked(target, Access::read, false, nullptr);
  return f.is_open() && platform::replace_locked_file(f, target, "old", data, "TEMP.!!!", error);
}

TEST(LockedSave, RootKeepsAnotherUsersFileTheirs) {
  REQUIRE_ROOT();
  TempDir dir;
  dir.put("TAVR.CFG", "old");
  ASSERT_EQ(chown(dir.file("TAVR.CFG").c_str(), kNobody, kNogroup), 0);
  chmod(dir.file("TAVR.CFG").c_str(), 0620);
  dir.put("TEMP.!!!", "left by a killed run");
  ASSERT_TRUE(save(dir, "TAVR.CFG", "new"));
  EXPECT_EQ(dir.get("TAVR.CFG"), "new");
  const struct stat st = stat_of(dir.file("TAVR.CFG"));
  EXPECT_EQ(st.st_uid, kNobody);
  EXPECT_EQ(st.st_gid, kNogroup);
  EXPECT_EQ(st.st_mode & 07777, 0620u);
  EXPECT_FALSE(std::filesystem::exists(dir.file("TEMP.!!!")));
}

TEST(LockedSave, LinkedFileIsSavedWhereTheLinkPoints) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("real"));
  dir.put("real/3RDPARTY.MNU", "old");
  std::filesystem::create_symlink("real/3RDPARTY.MNU", dir.file("3RDPARTY.MNU"));
  ASSERT_TRUE(save(dir, "3RDPARTY.MNU", "new"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("3RDPARTY.MNU")));
  EXPECT_EQ(dir.get("real/3RDPARTY.MNU"), "new");
  EXPECT_FALSE(std::filesystem::exists(dir.file("TEMP.!!!")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("real/TEMP.!!!")));

  // A hard link too stays a link of the same file: rewritten in place.
  dir.put("A", "old");
  std::filesystem::create_hard_link(dir.file("A"), dir.file("B"));
  ASSERT_TRUE(save(dir, "A", "newer"));
  EXPECT_EQ(dir.get("B"), "newer");
}

TEST(LockedSave, WhereNoTemporaryCanKeepTheOwnerTheFileIsRewrittenInPlace) {
  REQUIRE_ROOT();
  TempDir dir;
  struct Case {
    const char* what;
    uid_t file_owner;
    mode_t dir_mode;
  } cases[] = {
      // nobody may write the directory, but as a member of the file's group
      // cannot give a new file root's ownership.
      {"group member, not owner", 0, 0777},
      // nobody owns the file but may not create a file beside it.
      {"directory not writable", kNobody, 0755},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    chmod(dir.path().c_str(), c.dir_mode);
    dir.put("TAVR.CFG", "old");
    ASSERT_EQ(chown(dir.file("TAVR.CFG").c_str(), c.file_owner, kNogroup), 0);
    chmod(dir.file("TAVR.CFG").c_str(), 0664);
    const ino_t inode = stat_of(dir.file("TAVR.CFG")).st_ino;
    EXPECT_TRUE(as_nobody([&] { return save(dir, "TAVR.CFG", "new, longer"); }));
    EXPECT_EQ(dir.get("TAVR.CFG"), "new, longer");
    const struct stat st = stat_of(dir.file("TAVR.CFG"));
    EXPECT_EQ(st.st_ino, inode);
    EXPECT_EQ(st.st_uid, c.file_owner);
    EXPECT_EQ(st.st_gid, kNogroup);
    EXPECT_FALSE(std::filesystem::exists(dir.file("TEMP.!!!")));
  }
}

TEST(LockedSave, LeftoverTemporaryIsRemovedUnlessASaveHoldsTheFile) {
  TempDir dir;
  dir.put("TAVR.CFG", "x");
  dir.put("TAVR.!!!", "half");
  {
    File held = File::open_locked(dir.file("TAVR.CFG"), Access::existing, false, nullptr);
    ASSERT_TRUE(held.is_open());
    EXPECT_FALSE(platform::remove_leftover_temporary(dir.file("TAVR.CFG"), "TAVR.!!!"));
    EXPECT_TRUE(std::filesystem::exists(dir.file("TAVR.!!!")));
  }
  EXPECT_TRUE(platform::remove_leftover_temporary(dir.file("TAVR.CFG"), "TAVR.!!!"));
  EXPECT_FALSE(std::filesystem::exists(dir.file("TAVR.!!!")));
  EXPECT_TRUE(platform::remove_leftover_temporary(dir.file("NONE.CFG"), "TAVR.!!!"));
}

}  // namespace
