// Where the drop file is looked for and which one is taken.
#include "door/kit/files/drop_readers.h"
#include "door/kit/files/dropinfo.h"
#include "door/kit/files/search.h"
#include "tests/kitfiles/kitfiles_env.h"

namespace kitfiles_test {
namespace {

// Most tests here write several drop files that differ in the caller's name and learn from the
// user_name that find_drop_file returns which one was taken. The helpers write just enough of each
// format to carry that name. Where age matters, set_mtime stamps a file relative to kNoon, and it
// must run after the write, which would otherwise renew the time. The last two tests check the
// file name and time stamp functions without touching the disk.
const std::time_t kNoon = local_seconds(2026, 3, 2, 12, 0, 0);

class DropSearchTest : public KitFilesTest {
 protected:
  // A small DOOR.SYS or DORINFO file whose caller's name tells which was read.
  std::string door_sys(const std::string& name, const std::string& caller) {
    std::string text = "COM1:\r\n";
    for (int n = 2; n <= 9; ++n) text += "0\r\n";
    return write(name, text + caller + "\r\n");
  }
  std::string dorinfo(const std::string& name, const std::string& caller) {
    return write(name, "BBS\r\nSAM\r\nSYSOP\r\nCOM1\r\n2400 BAUD,N,8,1\r\n0\r\n" + caller + "\r\n");
  }
  // 2363 bytes is the RemoteAccess size, by which the layout is told. The name is a length byte at
  // 241 with its text from 242; replace swaps equal lengths, so the size stays.
  std::string exitinfo(const std::string& name, const std::string& caller) {
    std::string bytes(2363, '\0');
    bytes[241] = static_cast<char>(caller.size());
    bytes.replace(242, caller.size(), caller);
    return write(name, bytes);
  }
  // Gives "(none)" when the search fails, so a test can compare one string for both outcomes.
  std::string found(const NodeConfig& config, int16_t node) {
    DropInfo info;
    return find_drop_file(config, node, info) ? info.user_name : "(none)";
  }
};

TEST_F(DropSearchTest, NewestFileWinsOnlyWhenMoreThanTenStampUnitsNewer) {
  struct Case {
    int door_sys_later_by;  // seconds after EXITINFO.BBS
    const char* taken;
  };
  // A stamp unit is two seconds. 20 seconds are 10 units, not more than ten, so EXITINFO.BBS keeps
  // its place; 22 seconds are 11 and DOOR.SYS takes over. An older DOOR.SYS never does.
  const Case cases[] = {{20, "EXIT"}, {22, "DOORSYS"}, {75, "DOORSYS"}, {-40, "EXIT"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.door_sys_later_by);
    set_mtime(exitinfo("n/EXITINFO.BBS", "EXIT"), kNoon);
    set_mtime(door_sys("n/DOOR.SYS", "DOORSYS"), kNoon + c.door_sys_later_by);
    NodeConfig config;
    config.bbs_dir = path("n");
    EXPECT_EQ(found(config, 1), c.taken);
  }
}

TEST_F(DropSearchTest, Dorinfo1PassedOverWhileTheNodesOwnIsThePick) {
  set_mtime(dorinfo("n/DORINFO2.DEF", "OWN"), kNoon);
  // An hour is far beyond ten units, so by age alone this file would win for node 2 as well.
  set_mtime(dorinfo("n/DORINFO1.DEF", "ONE"), kNoon + 3600);
  NodeConfig config;
  config.bbs_dir = path("n");
  EXPECT_EQ(found(config, 2), "OWN");
  EXPECT_EQ(found(config, 1), "ONE");
  // Without the node's own file, DORINFO1.DEF serves (and names no node).
  fs::remove(path("n/DORINFO2.DEF"));
  DropInfo info;
  ASSERT_TRUE(find_drop_file(config, 2, info));
  EXPECT_EQ(info.node, 0);
}

TEST_F(DropSearchTest, DoorSysBeforeDoor32SysWrittenAtTheSameTime) {
  set_mtime(door_sys("n/DOOR.SYS", "CLASSIC"), kNoon);
  set_mtime(write("n/door32.sys", "2\n-1\n0\nBBS\n1\nMODERN\n"), kNoon + 5);
  NodeConfig config;
  config.bbs_dir = path("n");
  EXPECT_EQ(found(config, 1), "CLASSIC");
}

TEST_F(DropSearchTest, BbsDirNamingTheFileItself) {
  dorinfo("n/dorinfo7.def", "SEVEN");
  // Written last and in the same directory, yet not considered, because bbs_dir names another
  // file.
  door_sys("n/DOOR.SYS", "DOORSYS");
  NodeConfig config;
  config.bbs_dir = path("n/dorinfo7.def");  // any DORINFOx.DEF counts, whatever the node
  DropInfo info;
  ASSERT_TRUE(find_drop_file(config, 2, info));
  EXPECT_EQ(info.user_name, "SEVEN");
  EXPECT_EQ(info.kind, "DORINFO");
}

TEST_F(DropSearchTest, DirectoriesInOrderFirstHolderWins) {
  // The current directory comes before $RA, $QUICK, $PCB and $BBS even when
  // those hold newer files.
  set_mtime(door_sys("DOOR.SYS", "CWD"), kNoon);
  set_mtime(door_sys("ra/DOOR.SYS", "RA"), kNoon + 3600);
  // These outlive the test in the process; SetUp of the next test clears them.
  setenv("RA", path("ra").c_str(), 1);
  setenv("BBS", path("bbs").c_str(), 1);
  NodeConfig config;
  EXPECT_EQ(found(config, 1), "CWD");
  fs::remove(path("DOOR.SYS"));
  EXPECT_EQ(found(config, 1), "RA");
  fs::remove(path("ra/DOOR.SYS"));
  // Mixed case, so this also checks that names are matched without regard to case. The emptied ra
  // directory is still there and is passed over.
  door_sys("bbs/Door.Sys", "BBS");
  EXPECT_EQ(found(config, 1), "BBS");
  config.bbs_dir = path("missing");  // a BBSDir without files is passed over
  EXPECT_EQ(found(config, 1), "BBS");
  fs::remove(path("bbs/Door.Sys"));
  EXPECT_EQ(found(config, 1), "(none)");
}

TEST_F(DropSearchTest, ExitInfoTakesTheMinutesOfTheDorinfoWrittenWithIt) {
  std::string bytes(903, '\0');
  bytes[241] = 3;
  bytes.replace(242, 3, "ANN");
  // The low byte of a 16-bit word; the high byte at 436 is already zero.
  bytes[435] = 120;  // TimeLimit: the level's limit per call on some boards
  struct Case {
    int dorinfo_later_by;  // seconds; an old DORINFO1.DEF is from another call
    int minutes;
  };
  for (const Case& c : {Case{0, 45}, Case{-3600, 120}}) {
    SCOPED_TRACE(c.dorinfo_later_by);
    set_mtime(write("n/EXITINFO.BBS", bytes), kNoon);
    set_mtime(write("n/DORINFO1.DEF",
                    "B\r\nS\r\nS\r\nCOM1\r\n2400\r\n0\r\nANN\r\n\r\n\r\n1\r\n5\r\n45\r\n"),
              kNoon + c.dorinfo_later_by);
    NodeConfig config;
    config.bbs_dir = path("n");
    DropInfo info;
    ASSERT_TRUE(find_drop_file(config, 1, info));
    EXPECT_EQ(info.kind, "EXITINFO.BBS");
    EXPECT_EQ(info.minutes_left, c.minutes);
  }
}

TEST(DropNames, DorinfoNamingAndKinds) {
  using namespace kitfiles;
  // Nodes 1 to 9 use their digit and 10 to 35 a letter, so 35 is Z (10 + 25). Numbers outside that
  // range, such as 36 and 0, fall back to DORINFO1.DEF.
  const std::pair<int, const char*> names[] = {{1, "DORINFO1.DEF"},  {9, "DORINFO9.DEF"},
                                               {10, "DORINFOA.DEF"}, {35, "DORINFOZ.DEF"},
                                               {36, "DORINFO1.DEF"}, {0, "DORINFO1.DEF"}};
  for (const auto& [node, name] : names) EXPECT_EQ(dorinfo_name(node), name) << node;
  // The way back, in either case: c is 10 + 2.
  EXPECT_EQ(dorinfo_node("/bbs/dorinfoc.def"), 12);
  EXPECT_EQ(drop_kind_of("/bbs/node1/door.sys"), DropKind::door_sys);
  EXPECT_EQ(drop_kind_of("/bbs/node1/DOOR32.SYS"), DropKind::door32_sys);
  EXPECT_EQ(drop_kind_of("/bbs/node1/sfmain.dat"), DropKind::sfdoors);
  EXPECT_EQ(drop_kind_of("/bbs/node1"), DropKind::none);
}

TEST(DosStamp, PackedFromLocalTime) {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 2;
  t.tm_hour = 12;
  t.tm_min = 34;
  t.tm_sec = 57;
  // The year counts from 1980 (2026 gives 46), the month from 1 although tm_mon counts from 0, and
  // seconds are halved: 57 / 2 = 28, the odd second lost.
  EXPECT_EQ(kitfiles::pack_dos_stamp(t),
            (46u << 25) | (3u << 21) | (2u << 16) | (12u << 11) | (34u << 5) | 28u);
}

}  // namespace
}  // namespace kitfiles_test
