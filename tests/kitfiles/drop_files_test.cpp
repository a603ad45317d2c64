// Each drop file as boards really write it, read through the search.
#include <cstring>
#include <vector>

#include "door/kit/files/dropinfo.h"
#include "tests/kitfiles/kitfiles_env.h"

namespace kitfiles_test {
namespace {

// The tests put a drop file in a fresh temporary directory, set bbs_dir to that directory or to
// the file itself, and let find_drop_file choose and parse it, so search and reader are tested
// together. Text formats come from fixtures copied under a board's own file name or from strings
// put together in the test, while ExitInfo builds the binary format in memory. An Expected row
// gives the parsed values, and expect_info compares them with the DropInfo that comes back. Rows
// that leave out the two comm fields expect -1 there.
struct Expected {
  const char* kind;
  const char* user_name;
  const char* location;
  int minutes;
  bool ansi, avatar, rip;
  int screen_length, security, node;
  bool local;
  int comm_type = -1, comm_handle = -1;
};

// EXPECT rather than ASSERT, so one wrong field does not hide the others. user_alias and baud are
// not compared here; tests that care about them check them on their own.
void expect_info(const DropInfo& info, const Expected& e) {
  EXPECT_TRUE(info.found);
  EXPECT_EQ(info.kind, e.kind);
  EXPECT_EQ(info.user_name, e.user_name);
  EXPECT_EQ(info.location, e.location);
  EXPECT_EQ(info.minutes_left, e.minutes);
  EXPECT_EQ(info.ansi, e.ansi);
  EXPECT_EQ(info.avatar, e.avatar);
  EXPECT_EQ(info.rip, e.rip);
  EXPECT_EQ(info.screen_length, e.screen_length);
  EXPECT_EQ(info.security, e.security);
  EXPECT_EQ(info.node, e.node);
  EXPECT_EQ(info.local, e.local);
  EXPECT_EQ(info.comm_type, e.comm_type);
  EXPECT_EQ(info.comm_handle, e.comm_handle);
}

// node is the number handed to the search, while expected.node is what the reader reports. They
// can differ: the CHAIN.TXT row searches as node 1 and expects 0.
struct FixtureCase {
  const char* fixture;
  const char* board_name;  // as the board names it in the node directory
  int16_t node;
  Expected expected;
};

using DropFilesTest = KitFilesTest;

TEST_F(DropFilesTest, FixturesAsBoardsWriteThem) {
  const FixtureCase cases[] = {
      {"door_sys_52.txt",
       "DOOR.SYS",
       3,
       {"DOOR.SYS", "Ann Example", "Springfield, OR", 59, true, false, false, 24, 50, 3, false}},
      {"door_sys_31.txt",
       "door.sys",
       1,
       {"DOOR.SYS", "Sam Sysop", "Local Console", 30, false, false, false, 25, 100, 1, true}},
      {"dorinfo1_ra.txt",
       "DORINFO1.DEF",
       1,
       {"DORINFO", "ANN EXAMPLE", "SPRINGFIELD, OR", 59, true, false, false, 24, 50, 1, false}},
      {"dorinfo2_wwiv.txt",
       "dorinfo2.def",
       2,
       {"DORINFO", "Annie", "Springfield, OR", 45, false, false, false, 24, 30, 2, true}},
      {"chain_wwiv.txt",
       "chain.txt",
       1,
       {"CHAIN.TXT", "Ann Example", "", 59, true, false, false, 24, 50, 0, false}},
      {"sfdoors.txt",
       "SFDOORS.DAT",
       3,
       {"SFDOORS.DAT", "Ann Example", "Springfield, OR", 59, true, false, false, 24, 50, 3, false}},
      {"callinfo.txt",
       "CallInfo.Bbs",
       3,
       {"CALLINFO.BBS", "ANN EXAMPLE", "SPRINGFIELD, OR", 59, true, false, false, 24, 50, 3,
        false}},
      {"door32_wwiv.txt",
       "door32.sys",
       3,  // seconds on line 9; comm type 0 is WWIV's standard I/O, not a local visit
       {"DOOR32.SYS", "Ann Example", "", 59, true, false, false, 24, 50, 3, false, 0, -1}},
      {"door32_wwiv59.txt",
       "door32.sys",
       2,  // WWIV 5.9 writes line 9 in seconds, always: 1080 is 18 minutes
       {"DOOR32.SYS", "Sam Spaniel", "", 18, true, false, false, 24, 30, 2, false, 0, 4}},
      {"door32_enigma.txt",
       "DOOR32.SYS",
       4,
       {"DOOR32.SYS", "Ann Example", "", 546, true, false, false, 24, 50, 4, false, 2, -1}},
  };
  for (const FixtureCase& c : cases) {
    SCOPED_TRACE(c.fixture);
    // A directory for each row, because the test directory is shared by all rows: a file left by
    // an earlier row would otherwise compete with the next one.
    std::string node_dir = "node-" + std::string(c.fixture);
    copy_fixture(c.fixture, node_dir + "/" + c.board_name);
    NodeConfig config;
    config.bbs_dir = path(node_dir);
    DropInfo info;
    ASSERT_TRUE(find_drop_file(config, c.node, info));
    expect_info(info, c.expected);
  }
}

// The boards whose DOOR32.SYS line 9 is read otherwise, by the name in
// line 4: a row for each, and what other names get.
TEST_F(DropFilesTest, Door32SysTimeLeftAsEachBoardWritesIt) {
  struct Case {
    const char* board;  // line 4
    const char* line9;
    int minutes;
  };
  // "wwiv" with 3540 gives 3540 / 60 = 59, so neither case nor a version number matters. 100000
  // seconds would be 1666 minutes and is held to a day, 1440. 3600 from an unknown board is more
  // than 1440 and divides by 60, so it is taken as seconds; 1080 is within a day and stays
  // minutes.
  const Case cases[] = {
      {"WWIV 5.9.0", "1080", 18},  // WWIV: seconds, always
      {"WWIV 5.9.0", "60", 1},
      {"wwiv", "3540", 59},
      {"WWIV 5.9.0", "100000", 1440},
      {"WWIVnet Hub 2", "60", 60},  // another board's name: minutes
      {"Mystic BBS 1.12", "1080", 1080},
      {"Remote BBS", "3600", 60},  // beyond a day and whole minutes: seconds
      {"", "45", 45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.board) + " / " + c.line9);
    NodeConfig config;
    config.bbs_dir = write("door32.sys", std::string("0\n-1\n38400\n") + c.board +
                                             "\n1\nAnn\nAnn\n10\n" + c.line9 + "\n1\n1\n");
    DropInfo info;
    ASSERT_TRUE(find_drop_file(config, 1, info));
    EXPECT_EQ(info.minutes_left, c.minutes);
  }
}

TEST_F(DropFilesTest, DoorSysAliasAndSecondsWhenMinutesAreMissing) {
  std::string lines;
  for (int n = 1; n <= 18; ++n) lines += n == 18 ? "5400\n" : (n == 1 ? "COM1:\n" : "x\n");
  NodeConfig config;
  config.bbs_dir = write("DOOR.SYS", lines);
  DropInfo info;
  ASSERT_TRUE(find_drop_file(config, 1, info));
  EXPECT_EQ(info.minutes_left, 90);
  // Replaces the file bbs_dir already names, so the same config now reads the full fixture, which
  // has an alias.
  copy_fixture("door_sys_52.txt", "DOOR.SYS");
  ASSERT_TRUE(find_drop_file(config, 1, info));
  EXPECT_EQ(info.user_alias, "Annie");
}

// EXITINFO.BBS is binary: these build it byte by byte at the offsets the
// boards use.
class ExitInfo {
 public:
  // Everything starts as zero, so a field that is not set reads as 0 or as an empty string. The
  // size must be right from the start: the layout is told by it, and the setters neither grow the
  // buffer nor check offsets.
  explicit ExitInfo(size_t size) : bytes_(size, '\0') {}
  // Low byte first, as on a PC: 11520 is 0x2D00 and is stored as 00 2D.
  ExitInfo& word(size_t offset, uint16_t value) {
    bytes_[offset] = static_cast<char>(value & 0xFF);
    bytes_[offset + 1] = static_cast<char>(value >> 8);
    return *this;
  }
  ExitInfo& byte(size_t offset, uint8_t value) {
    bytes_[offset] = static_cast<char>(value);
    return *this;
  }
  // A Pascal string: a length byte, then the characters without a closing zero. "Ann Example" at
  // 241 puts 11 there and the text in 242 to 252. The length must fit in one byte.
  ExitInfo& text(size_t offset, const std::string& value) {
    bytes_[offset] = static_cast<char>(value.size());
    std::memcpy(&bytes_[offset + 1], value.data(), value.size());
    return *this;
  }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

ExitInfo remote_access() {  // RemoteAccess 2.x, 2363 bytes
  return ExitInfo(2363)
      .word(0, 11520)
      .text(241, "Ann Example")
      .text(277, "Springfield, OR")
      .text(507, "Annie")
      .byte(675, 0x08)
      .byte(676, 0x02)
      .word(691, 50)
      .word(723, 25)
      .word(1293, 59);
}

// The zero word at offset 0 is the baud rate, which makes these rows expect a local caller.
ExitInfo quickbbs(size_t size) {  // QuickBBS 2.90 (903) or 2.75 (644)
  ExitInfo e(size);
  e.word(0, 0)
      .text(241, "Ann Example")
      .text(277, "Springfield, OR")
      .word(373, 30)
      .word(389, 23)
      .word(435, 45);
  // The shorter files end before these offsets, so writing there would run past the buffer.
  if (size > 703) e.byte(701, 1).byte(703, 1);  // ANSI capable, RIP active
  return e;
}

TEST_F(DropFilesTest, ExitInfoLayoutsToldApartBySize) {
  struct Case {
    const char* name;
    // Held by value: byte() returns a reference to the temporary that quickbbs() made, and the
    // copy into the row is taken before that temporary is gone.
    ExitInfo file;
    Expected expected;
  };
  const Case cases[] = {
      {"RA 2363",
       remote_access(),
       {"EXITINFO.BBS", "Ann Example", "Springfield, OR", 59, true, true, false, 25, 50, 0, false}},
      {"QBBS 903",
       quickbbs(903),
       {"EXITINFO.BBS", "Ann Example", "Springfield, OR", 45, true, false, true, 23, 30, 0, true}},
      {"QBBS 644",
       quickbbs(644),
       {"EXITINFO.BBS", "Ann Example", "Springfield, OR", 45, false, false, false, 23, 30, 0,
        true}},
      // An odd size: the shifted tail of an old writer is not trusted.
      {"QBBS 693",
       quickbbs(693).byte(692, 1),
       {"EXITINFO.BBS", "Ann Example", "Springfield, OR", 45, false, false, false, 23, 30, 0,
        true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NodeConfig config;
    // The string carries its own length and is written in binary, so zero bytes survive and the
    // file on disk has exactly the size under test.
    config.bbs_dir = write("exitinfo.bbs", c.file.bytes());
    DropInfo info;
    ASSERT_TRUE(find_drop_file(config, 1, info));
    expect_info(info, c.expected);
  }
  NodeConfig config;
  config.bbs_dir = write("EXITINFO.BBS", remote_access().bytes());
  DropInfo info;
  ASSERT_TRUE(find_drop_file(config, 1, info));
  EXPECT_EQ(info.user_alias, "Annie");
  // The file holds 11520, since 115200 does not fit in 16 bits; the reader has to turn it back
  // into the real rate.
  EXPECT_EQ(info.baud, 115200);
}

}  // namespace
}  // namespace kitfiles_test
