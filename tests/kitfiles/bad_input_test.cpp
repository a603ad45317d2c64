// Drop files and configuration files that are empty, binary, truncated or
// absurd: never a crash, never a field past its width.
#include <sys/stat.h>

#include <filesystem>

#include "door/kit/files/drop_readers.h"
#include "door/kit/files/dropinfo.h"
#include "tests/kitfiles/kitfiles_env.h"
#include "tests/os_traits.h"

namespace kitfiles_test {
namespace {

using BadInputTest = KitFilesTest;

std::string binary_junk(size_t size) {
  std::string bytes(size, '\0');
  uint32_t x = 12345;
  for (char& c : bytes) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  return bytes;
}

std::string lines(std::initializer_list<std::string> list) {
  std::string text;
  for (const std::string& l : list) text += l + "\r\n";
  return text;
}

TEST_F(BadInputTest, DropFilesNeverCrashNorOverflowAField) {
  const std::string huge(10000, '9');
  const std::string wide(10000, 'W');
  const char* names[] = {"DOOR.SYS",     "DORINFO1.DEF", "CHAIN.TXT",   "SFDOORS.DAT",
                         "CALLINFO.BBS", "DOOR32.SYS",   "EXITINFO.BBS"};
  const std::string contents[] = {
      "",
      binary_junk(5000),
      binary_junk(250),
      std::string(20, '\x1A'),
      lines({wide, wide, wide, wide, wide, wide, wide, wide, wide, wide, wide, wide}),
      lines({huge, huge, huge, huge, huge, huge, huge, huge, huge, huge, huge, huge,
             huge, huge, huge, huge, huge, huge, huge, huge, huge, huge, huge, huge}),
      lines({"-5", "-5", "-5", "-5", "-5", "-5", "-5", "-5", "-5", "-5", "-5", "-5",
             "-5", "-5", "-5", "-5", "-5", "-5", "-5", "-5", "-5", "-5", "-5", "-5"}),
  };
  for (const char* name : names) {
    for (const std::string& content : contents) {
      SCOPED_TRACE(std::string(name) + " of " + std::to_string(content.size()) + " bytes");
      NodeConfig config;
      config.bbs_dir = write(std::string("n/") + name, content);
      DropInfo info;
      if (!find_drop_file(config, 1, info)) continue;  // no use: the kit reports it
      EXPECT_LE(info.user_name.size(), 35u);
      EXPECT_LE(info.user_alias.size(), 35u);
      EXPECT_LE(info.location.size(), 25u);
      EXPECT_GE(info.minutes_left, 0);
      EXPECT_LE(info.minutes_left, 1440);
      EXPECT_GE(info.security, 0);
      EXPECT_GE(info.screen_length, 1);
    }
  }
}

TEST_F(BadInputTest, EmptyOrTruncatedFilesAreNoDropFile) {
  for (const std::string name : {"DOOR.SYS", "DOOR32.SYS", "EXITINFO.BBS"}) {
    NodeConfig config;
    config.bbs_dir = write("n/" + name, name == "EXITINFO.BBS" ? binary_junk(270) : "");
    DropInfo info;
    EXPECT_FALSE(find_drop_file(config, 1, info)) << name;
  }
}

// A drop file that is a device or a FIFO is no drop file, at once: /dev/zero
// never ends (a reader spun a core on it), a FIFO waits for a writer.
TEST_F(BadInputTest, DeviceOrFifoUnderADropNameIsNoDropFile) {
  // On Windows platform_win32_test refuses devices and pipes instead.
  if (!os_traits::kHasFifos) GTEST_SKIP() << "no FIFOs or /dev/zero";
  write("n/keep", "");
  std::filesystem::create_symlink("/dev/zero", path("n/DOOR.SYS"));
  ASSERT_EQ(mkfifo(path("n/DOOR32.SYS").c_str(), 0666), 0);
  for (const std::string name : {"n/", "n/DOOR.SYS", "n/DOOR32.SYS"}) {
    NodeConfig config;
    config.bbs_dir = path(name);
    DropInfo info;
    EXPECT_FALSE(find_drop_file(config, 1, info)) << name;
  }
}

// A drop file is read only as far as the lines a reader uses: one made
// huge (a gigabyte, sparse) after its lines reads as the small one, and one
// that is a gigabyte of nothing is given up just as soon. Measured by how
// far each reader got into the file.
TEST_F(BadInputTest, AHugeSparseDropFileCostsNoMoreThanASmallOne) {
  struct Case {
    const char* fixture;
    const char* name;
    bool (*read)(platform::File&, DropInfo&);
  };
  const Case cases[] = {
      {"door_sys_52.txt", "DOOR.SYS", kitfiles::read_door_sys},
      {"door32_wwiv59.txt", "DOOR32.SYS", kitfiles::read_door32_sys},
      {"chain_wwiv.txt", "CHAIN.TXT", kitfiles::read_chain_txt},
      {"dorinfo1_ra.txt", "DORINFO1.DEF", kitfiles::read_dorinfo},
      {"sfdoors.txt", "SFDOORS.DAT", kitfiles::read_sfdoors},
      {"callinfo.txt", "CALLINFO.BBS", kitfiles::read_callinfo},
  };
  constexpr uintmax_t kGigabyte = uintmax_t{1} << 30;
  constexpr int64_t kMostRead = 64 * 1024;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string small = copy_fixture(c.fixture, std::string("small/") + c.name);
    const std::string huge = copy_fixture(c.fixture, std::string("huge/") + c.name);
    const std::string empty = write(std::string("empty/") + c.name, "");
    std::filesystem::resize_file(huge, kGigabyte);
    std::filesystem::resize_file(empty, kGigabyte);
    DropInfo expected, got;
    NodeConfig config;
    config.bbs_dir = small;
    ASSERT_TRUE(find_drop_file(config, 1, expected));
    config.bbs_dir = huge;
    ASSERT_TRUE(find_drop_file(config, 1, got));
    EXPECT_EQ(got.user_name, expected.user_name);
    EXPECT_EQ(got.location, expected.location);
    EXPECT_EQ(got.minutes_left, expected.minutes_left);
    EXPECT_EQ(got.security, expected.security);
    EXPECT_EQ(got.node, expected.node);
    EXPECT_EQ(got.ansi, expected.ansi);
    for (const std::string& path : {huge, empty}) {
      platform::File file = platform::File::open(path, "rt");
      ASSERT_TRUE(file.is_open());
      DropInfo info;
      c.read(file, info);
      EXPECT_LT(file.tell(), kMostRead) << path;
    }
  }
}

TEST_F(BadInputTest, HugeAndNegativeTimesAreHeldToADay) {
  struct Case {
    const char* minutes_line;
    int minutes;
  };
  const Case cases[] = {{"99999999999999999999999", 1440}, {"-30", 0}, {"  1441  ", 1440}};
  for (const Case& c : cases) {
    NodeConfig config;
    config.bbs_dir = write("DORINFO1.DEF", lines({"B", "S", "S", "COM1", "0", "0", "ANN", "", "",
                                                  "1", "99999999", c.minutes_line}));
    DropInfo info;
    ASSERT_TRUE(find_drop_file(config, 1, info));
    EXPECT_EQ(info.minutes_left, c.minutes) << c.minutes_line;
    EXPECT_EQ(info.security, 32767);
  }
}

TEST_F(BadInputTest, ExitInfoNameLengthByteBeyondItsField) {
  std::string bytes(2363, 'x');
  bytes[241] = static_cast<char>(255);
  bytes[277] = static_cast<char>(200);
  NodeConfig config;
  config.bbs_dir = write("EXITINFO.BBS", bytes);
  DropInfo info;
  ASSERT_TRUE(find_drop_file(config, 1, info));
  EXPECT_EQ(info.user_name, std::string(35, 'x'));
  EXPECT_EQ(info.location, std::string(25, 'x'));
}

TEST_F(BadInputTest, ConfigurationFileOfJunkReadsWithoutHarm) {
  std::string junk = binary_junk(20000);
  for (char& c : junk)
    if (c == '\x1A') c = 'z';  // Ctrl-Z would end the text file here
  junk += "\r\nCustomFileName " + std::string(400, 'c') + "\r\nCustomFileLine UserName\r\n" +
          "ChatUserColour " + std::string(5000, 'b') + "\r\nNode 6\r\n";
  NodeConfig config;
  EXPECT_TRUE(read_node_config(write("PWL1.CFG", junk), true, config));
  EXPECT_FALSE(config.custom.found);
  EXPECT_EQ(config.node, 6);  // the lines after the junk still count
}

}  // namespace
}  // namespace kitfiles_test
