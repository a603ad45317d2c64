// The node configuration file PWL<node>.CFG: lines and their effect, and
// the finding of the file.
#include <functional>

#include "door/kit/files/dropinfo.h"
#include "door/kit/files/values.h"
#include "tests/kitfiles/kitfiles_env.h"

namespace kitfiles_test {
namespace {

// The tests write a configuration text into the temporary directory, have read_node_config parse
// it and check the resulting NodeConfig. The large table pairs a whole file with a weekday and a
// check; read() sets a WeekdayClock for the parse, because paging hours apply only on the day they
// name. The other tests cover which node number wins, how the file is found, and the value readers
// called directly. The weekday numbers are those of tm_wday, with Sunday as 0.
constexpr int kSunday = 0, kMonday = 1, kTuesday = 2;

// The weekday matters only to the paging rows; the others simply use Sunday. check gets the config
// parsed from text and makes its own expectations.
struct LineCase {
  std::string text;  // the whole file
  int weekday;
  std::function<void(const NodeConfig&)> check;
};

class NodeConfigTest : public KitFilesTest {
 protected:
  // Starts from a fresh NodeConfig, so a field that no line sets shows its default. A failed read
  // is reported but does not stop the test, and the config is returned anyway.
  NodeConfig read(const std::string& text, int weekday) {
    WeekdayClock clock(weekday);
    platform::set_clock(&clock);
    NodeConfig config;
    EXPECT_TRUE(read_node_config(write("PWL1.CFG", text), true, config));
    // The clock is a local object, so the global pointer must be cleared before it goes out of
    // scope.
    platform::set_clock(nullptr);
    return config;
  }
};

TEST_F(NodeConfigTest, LinesAndTheirEffect) {
  const std::string long_path =
      "/home/sysop/boards/synchronet/node-directories/node12/" + std::string(40, 'd');
  // "; " and 254 x's make exactly 256 characters, so LocalMode starts just past the limit. Were
  // the rest taken for a new line, it would switch local mode on.
  const std::string long_comment = "; " + std::string(254, 'x') + "LocalMode\r\n";
  // Some expected numbers: "-5" gives 5, as the sign is skipped. 40000 wraps to -25536 in 16 bits
  // and ends as 0, replacing the earlier 100, since a later line wins. Bright yellow on blue is 14
  // + 1 * 16 = 30. In the flashing row 0x80 is the blink bit, 0x70 the white background and 4 the
  // red.
  const LineCase cases[] = {
      {"bbsdir      C:\\BBS\\NODE1      ; where the board writes DOOR.SYS\r\n", kSunday,
       [](const NodeConfig& c) { EXPECT_EQ(c.bbs_dir, "C:\\BBS\\NODE1"); }},
      {"   \t  \r\n; BBSDir /elsewhere\r\n", kSunday,
       [](const NodeConfig& c) { EXPECT_EQ(c.bbs_dir, ""); }},
      {"Node COM3\r\n", kSunday, [](const NodeConfig& c) { EXPECT_EQ(c.node, 3); }},
      {"Node 2\r\nNODE 5\r\n", kSunday, [](const NodeConfig& c) { EXPECT_EQ(c.node, 5); }},
      {"InactivityTimeout -5\r\n", kSunday,
       [](const NodeConfig& c) { EXPECT_EQ(c.inactivity_timeout, 5); }},
      {"InactivityTimeout 0\r\n", kSunday,
       [](const NodeConfig& c) { EXPECT_EQ(c.inactivity_timeout, 0); }},
      {"InactivityTimeout 100\r\nInactivityTimeout 40000\r\n", kSunday,  // negative in 16 bits
       [](const NodeConfig& c) { EXPECT_EQ(c.inactivity_timeout, 0); }},
      {"MondayPagingHours 22:00 6:30\r\n", kMonday,
       [](const NodeConfig& c) {
         EXPECT_TRUE(c.paging_today_set);
         // Minutes since midnight: 1320 and 390. The end lies before the start because the hours
         // run past midnight, and the pair is kept in that order.
         EXPECT_EQ(c.paging_start_min, 22 * 60);
         EXPECT_EQ(c.paging_end_min, 6 * 60 + 30);
       }},
      {"MondayPagingHours 22:00 6:30\r\n", kTuesday,
       [](const NodeConfig& c) {
         // The same line read on a Tuesday has no effect, so the default hours of 8:00 to 22:00
         // remain.
         EXPECT_FALSE(c.paging_today_set);
         EXPECT_EQ(c.paging_start_min, 8 * 60);
         EXPECT_EQ(c.paging_end_min, 22 * 60);
       }},
      {"ChatUserColour bright yellow on blue\r\n", kSunday,
       [](const NodeConfig& c) { EXPECT_EQ(c.chat_user_colour, 30); }},
      {"ChatUserColour 14\r\nChatSysopColour Black on BLACK\r\n", kSunday,
       [](const NodeConfig& c) {
         EXPECT_EQ(c.chat_user_colour, 7);  // no colour word: grey stays
         // Black on black would be attribute 0, text nobody could see; 12 is expected instead.
         EXPECT_EQ(c.chat_sysop_colour, 12);
       }},
      {"PopupMenuBorderColour flashing red on white\r\n", kSunday,
       [](const NodeConfig& c) { EXPECT_EQ(c.popup_menu_colours[1], 0x80 | 0x70 | 4); }},
      {"FIFOTriggerSize 16\r\n", kSunday,
       [](const NodeConfig& c) { EXPECT_EQ(c.fifo_trigger_size, 4); }},
      {"FIFOTriggerSize 14\r\nPortIRQ 15\r\nPortAddress 2F8\r\n", kSunday,
       [](const NodeConfig& c) {
         // 14 is accepted, while the 16 in the row above gives 4. IRQ 15 is not taken and leaves
         // 0. The port address is read as hexadecimal without any prefix.
         EXPECT_EQ(c.fifo_trigger_size, 14);
         EXPECT_EQ(c.port_irq, 0);
         EXPECT_EQ(c.port_address, 0x2F8u);
       }},
      {"ReceiveBuffer 0\r\nTransmitBuffer 0\r\nLockedBPS 115200\r\n", kSunday,
       [](const NodeConfig& c) {
         // A size of 0 is not kept: the buffers come out as 256 and 3072. The locked rate needs
         // more than 16 bits, so it cannot go through a reader that wraps as read_number does.
         EXPECT_EQ(c.receive_buffer, 256);
         EXPECT_EQ(c.transmit_buffer, 3072);
         EXPECT_EQ(c.locked_bps, 115200);
       }},
      {"Personality wildcat\r\n", kSunday,
       [](const NodeConfig& c) { EXPECT_EQ(c.personality_style, StatusStyle::wildcat); }},
      {"Personality Telegard\r\n", kSunday,
       [](const NodeConfig& c) { EXPECT_EQ(c.personality_style, StatusStyle::standard); }},
      {"DoorDir /opt/tavr/\r\n", kSunday,
       [](const NodeConfig& c) { EXPECT_EQ(c.door_dir, "/opt/tavr"); }},
      {"DoorDir C:\\\r\n", kSunday, [](const NodeConfig& c) { EXPECT_EQ(c.door_dir, "C:\\"); }},
      {"Telnet Yes\r\nLocalMode\r\nNoFossil whatever\r\n", kSunday,
       [](const NodeConfig& c) {
         EXPECT_TRUE(c.telnet);
         // LocalMode has no value and NoFossil a meaningless one, yet both are switched on: the
         // keyword is enough.
         EXPECT_TRUE(c.local_mode);
         EXPECT_TRUE(c.no_fossil);
       }},
      {"", kSunday, [](const NodeConfig& c) { EXPECT_EQ(c.character_set, CharacterSet::detect); }},
      {"CharacterSet utf8\r\n", kSunday,
       [](const NodeConfig& c) { EXPECT_EQ(c.character_set, CharacterSet::utf8); }},
      {"characterset UTF-8\r\n", kSunday,
       [](const NodeConfig& c) { EXPECT_EQ(c.character_set, CharacterSet::utf8); }},
      {"CharacterSet Cp437 ; the board's callers use old terminals\r\n", kSunday,
       [](const NodeConfig& c) { EXPECT_EQ(c.character_set, CharacterSet::cp437); }},
      {"CharacterSet UTF8\r\nCHARACTERSET detect\r\n", kSunday,
       [](const NodeConfig& c) { EXPECT_EQ(c.character_set, CharacterSet::detect); }},
      {"CharacterSet Latin1\r\n", kSunday,  // not a set the door knows: the probe decides
       [](const NodeConfig& c) { EXPECT_EQ(c.character_set, CharacterSet::detect); }},
      {"BBSDir " + long_path + "\r\n", kSunday,  // a Linux path beyond DOS's 59 characters
       [&](const NodeConfig& c) { EXPECT_EQ(c.bbs_dir, long_path); }},
      {"SysopName " + std::string(60, 'S') + "\r\n", kSunday,
       [](const NodeConfig& c) { EXPECT_EQ(c.sysop_name, std::string(39, 'S')); }},
      // The rest of a line over 256 characters is skipped, not read as a line.
      {long_comment + "Node 4\r\n", kSunday,
       [](const NodeConfig& c) {
         EXPECT_FALSE(c.local_mode);
         EXPECT_EQ(c.node, 4);
       }},
      {"\x01\xFF garbage ;;;\r\nNodeX 9\r\n=\r\n", kSunday,
       [](const NodeConfig& c) { EXPECT_EQ(c.node, 0); }},
  };
  for (const LineCase& test : cases) {
    // Cut to 80 characters to keep the long rows readable. The weekday is added because the two
    // paging rows have the same text.
    SCOPED_TRACE(test.text.substr(0, 80) + " weekday " + std::to_string(test.weekday));
    test.check(read(test.text, test.weekday));
  }
}

TEST_F(NodeConfigTest, TaskVariableOutranksTheNodeKeyword) {
  NodeConfig config = read("Node 4\r\n", kSunday);
  EXPECT_EQ(effective_node(config), 4);
  setenv("TASK", "7", 1);
  // Read again after TASK is set, so the result holds whether the variable is looked up during the
  // read or in effective_node.
  config = read("Node 4\r\n", kSunday);
  EXPECT_EQ(effective_node(config), 7);
  unsetenv("TASK");
  // With neither TASK nor a Node line, the node is 1, although config.node itself stays 0.
  EXPECT_EQ(effective_node(read("", kSunday)), 1);
}

TEST_F(NodeConfigTest, BareNameInTheCurrentDirectoryWhenThePathFails) {
  write("pwl2.cfg", "Node 2\r\n");  // found without regard to case
  // Neither directory exists, so only the part after the last separator is left to try in the
  // current directory, which is the test's own. The second path checks that a backslash counts as
  // a separator on Linux too.
  for (const std::string& given :
       {std::string("/no/such/PAWLANDS/PWL2.CFG"), std::string("C:\\PAWLANDS\\PWL2.CFG")}) {
    SCOPED_TRACE(given);
    NodeConfig config;
    EXPECT_TRUE(read_node_config(given, true, config));
    EXPECT_EQ(config.node, 2);
  }
}

// The second argument says whether the program named the file. If it did, a missing file is a
// failure; if not, the read succeeds without one. The test directory is empty, so the search by
// bare name finds nothing either.
TEST_F(NodeConfigTest, MissingFileFailsOnlyWhenTheProgramNamedIt) {
  NodeConfig config;
  EXPECT_FALSE(read_node_config(path("PWL9.CFG"), true, config));
  EXPECT_TRUE(read_node_config("", false, config));  // no door.cfg: go on without
}

TEST(ValueKinds, ReadAsTheKitReadsThem) {
  using namespace kitfiles;
  EXPECT_STREQ(character_set_name(CharacterSet::detect), "Detect");
  EXPECT_STREQ(character_set_name(CharacterSet::cp437), "CP437");
  EXPECT_STREQ(character_set_name(CharacterSet::utf8), "UTF8");
  EXPECT_EQ(read_number("COM3"), 3);
  // 70000 - 65536 = 4464.
  EXPECT_EQ(read_number("70000"), 70000 - 65536);  // a 16-bit read wraps
  EXPECT_EQ(read_number("no digits"), 0);
  // Leading blanks and the Pascal-style $ are skipped, and the digits may be in lower case.
  EXPECT_EQ(read_hex_number("  $3f8"), 0x3F8u);
  for (const char* yes : {"Yes", " 1", "true", "Go"}) EXPECT_TRUE(read_yes_no(yes)) << yes;
  for (const char* no : {"No", "", "0", "off"}) EXPECT_FALSE(read_yes_no(no)) << no;
  // Colon, semicolon and blank all separate the parts.
  TimeValue t = read_time(" 1:02;03 4");
  EXPECT_EQ(t.count, 3);
  // Packs the three parts into one number to check them together: 1, 2 and 3 give 10203.
  EXPECT_EQ(t.parts[0] * 10000 + t.parts[1] * 100 + t.parts[2], 10203);
  // The x after the dot is no number, so only the 7 counts.
  EXPECT_EQ(read_time("7.x").count, 1);
  // A capital follows a blank, comma, dot or hyphen but not an apostrophe, hence "O'neil". The
  // line end is dropped.
  EXPECT_EQ(name_case("JOHN o'NEIL,jr.mc-donald\n"), "John O'neil,Jr.Mc-Donald");
}

}  // namespace
}  // namespace kitfiles_test
