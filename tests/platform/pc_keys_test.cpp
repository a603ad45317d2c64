// The PC scan codes of a terminal's extended keys.
#include "platform/console/pc_keys.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/console/console.h"

namespace {

using namespace platform;

// One modifier decides when several are held: Alt before Ctrl before Shift. F2 with all three
// gives 105 as with Alt alone, and F1 with Ctrl and Shift gives 94. F1 to F10 run consecutively
// within each modifier, so Shift+F2 at 85 puts Shift+F10 at 93, while F11 and F12 have codes
// outside those runs.
TEST(PcKeys, FunctionAndCursorKeysWithShiftCtrlAlt) {
  struct Case {
    int key;  // F1..F12, or a cursor-block scan code when `cursor`
    bool cursor;
    int mods, scan;
  } cases[] = {
      {1, false, 0, 59},
      {10, false, 0, 68},
      {11, false, 0, 133},
      {12, false, 0, 134},
      {2, false, kModShift, 85},
      {10, false, kModShift, 93},
      {11, false, kModShift, 135},
      {6, false, kModCtrl, 99},
      {12, false, kModCtrl, 138},
      {2, false, kModAlt, 105},
      {12, false, kModAlt, 140},
      {2, false, kModAlt | kModCtrl | kModShift, 105},
      {1, false, kModCtrl | kModShift, 94},
      {scan::kPageUp, true, kModCtrl, 132},
      {scan::kPageDown, true, kModCtrl, 118},
      {scan::kUp, true, kModCtrl, 141},
      {scan::kDown, true, kModCtrl, 145},
      {scan::kInsert, true, kModCtrl, 146},
      {scan::kDelete, true, kModCtrl, 147},
      {scan::kLeft, true, kModCtrl, 115},
      {scan::kUp, true, kModAlt, 152},
      {scan::kUp, true, kModShift, scan::kUp},
  };
  for (const Case& c : cases) {
    const int got = c.cursor ? pc_cursor_key(c.key, c.mods) : pc_function_key(c.key, c.mods);
    EXPECT_EQ(got, c.scan) << (c.cursor ? "cursor key " : "F") << c.key << " mods " << c.mods;
  }
  EXPECT_EQ(pc_function_key(13, 0), -1);
}

TEST(PcKeys, AltWithLettersDigitsAndPunctuation) {
  // Letters match in either case, and '0' follows '9' as on the keyboard's top row.
  const std::map<int, int> cases = {{'q', 16},  {'P', 25},  {'a', 30},  {'l', 38},  {'z', 44},
                                    {'m', 50},  {'1', 120}, {'9', 128}, {'0', 129}, {'-', 130},
                                    {'=', 131}, {'[', 26},  {'/', 53},  {'\\', 43}, {'`', 41}};
  for (auto [c, scan] : cases) EXPECT_EQ(pc_alt_key(c), scan) << char(c);
  for (int c : {0, int{' '}, int{'!'}, 200}) EXPECT_EQ(pc_alt_key(c), -1) << c;
}

TEST(PcKeys, TerminfoFunctionKeyNumbers) {
  // Without the flag, numbers go in blocks of twelve: 14 is 12 + 2, Shift+F2, and 30 is 24 + 6,
  // Ctrl+F6. With it, the shifted keys start at 11, so 12 is Shift+F2 and 20 is Shift+F10.
  EXPECT_EQ(pc_terminfo_function_key(2, false), 60);
  EXPECT_EQ(pc_terminfo_function_key(14, false), 85);   // Shift+F2
  EXPECT_EQ(pc_terminfo_function_key(30, false), 99);   // Ctrl+F6
  EXPECT_EQ(pc_terminfo_function_key(50, false), 105);  // Alt+F2
  EXPECT_EQ(pc_terminfo_function_key(62, false), 105);  // Alt+Shift+F2
  EXPECT_EQ(pc_terminfo_function_key(12, false), 134);
  EXPECT_EQ(pc_terminfo_function_key(12, true), 85);  // the Linux console's, rxvt's Shift+F2
  EXPECT_EQ(pc_terminfo_function_key(20, true), 93);
  EXPECT_EQ(pc_terminfo_function_key(64, false), -1);
}

TEST(PcKeys, XtermFormsForEveryModifier) {
  std::map<std::string, int> scan_of;
  for (const KeySequence& k : modified_key_sequences()) {
    // emplace reports false for a repeated sequence, which would make one key ambiguous. substr(1)
    // keeps the raw escape byte out of the printed message.
    EXPECT_TRUE(scan_of.emplace(k.bytes, k.scan_code).second) << "twice: " << k.bytes.substr(1);
  }
  // The number after the semicolon is 1 plus a mask of Shift 1, Alt 2 and Ctrl 4, so 5 is Ctrl and
  // 8 is all three, where Alt wins.
  const std::map<std::string, int> cases = {
      {"\x1b[1;2Q", 85},  {"\x1b[1;3Q", 105}, {"\x1b[17;5~", 99}, {"\x1b[24;2~", 136},
      {"\x1b[5;5~", 132}, {"\x1b[6;5~", 118}, {"\x1b[1;5A", 141}, {"\x1b[1;5B", 145},
      {"\x1b[2;5~", 146}, {"\x1b[3;5~", 147}, {"\x1b[1;5D", 115}, {"\x1b[1;8P", 104},
      {"\x1b[5^", 132},   {"\x1bOa", 141},    {"\x1b[Z", 15},     {"\x1b[17^", 99},
      {"\x1b[24$", 136},
  };
  for (const auto& [bytes, scan] : cases) {
    EXPECT_EQ(scan_of.count(bytes) ? scan_of[bytes] : -1, scan) << bytes.substr(1);
  }
}

}  // namespace
