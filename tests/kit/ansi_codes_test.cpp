#include "door/kit/ansi_codes.h"

#include <gtest/gtest.h>

#include "door/kit/encode.h"
#include "door/kit/screen.h"

namespace {

// What one SGR code's parameters make of an attribute, as the screen model
// and the Windows console both apply them.
struct SgrCase {
  int from;
  const char* params;
  int to;
};
constexpr SgrCase kSgrCases[] = {
    {0x1F, "", 0x07},           // ESC [ m is a reset
    {0x1F, "0", 0x07},          //
    {0x07, "1", 0x0F},          // bright
    {0x0F, "22", 0x07},         // bright off
    {0x07, "5", 0x87},          // blink
    {0x07, "6", 0x87},          // fast blink: blink
    {0x87, "25", 0x07},         // blink off
    {0x07, "30", 0x00},         // black
    {0x07, "31", 0x04},         // ANSI red is PC red (4)
    {0x07, "32", 0x02},         // green
    {0x07, "33", 0x06},         // yellow is PC brown
    {0x07, "34", 0x01},         // ANSI blue is PC blue (1)
    {0x07, "35", 0x05},         // magenta
    {0x07, "36", 0x03},         // cyan
    {0x00, "37", 0x07},         // white is PC grey
    {0x8F, "31", 0x8C},         // a colour keeps bright and blink
    {0x0C, "39", 0x0F},         // the default foreground: grey, bright kept
    {0x07, "41", 0x47},         // backgrounds in the same order
    {0x07, "44", 0x17},         //
    {0x07, "46", 0x37},         //
    {0x8E, "40", 0x8E},         // black background, blink kept
    {0x1E, "49", 0x0E},         // the default background: black
    {0x07, "90", 0x08},         // bright foregrounds: dark grey
    {0x07, "91", 0x0C},         // light red
    {0x17, "94", 0x19},         // light blue, background kept
    {0x07, "97", 0x0F},         // white
    {0x07, "0;1;33;44", 0x1E},  // parameters in order
    {0x1E, "1;0", 0x07},        // a reset after bright undoes it
    {0x07, "38", 0x07},         // numbers this step does not know change nothing
    {0x07, "7;8;99;100;107", 0x07},
    {0x07, ";34", 0x01},        // an empty parameter is 0
    {0x07, "00031", 0x04},      // leading zeros
    {0x07, "999999999;32", 0x02},  // a huge number is no colour
};

TEST(Sgr, EachParameterChangesTheAttributeAsATerminalDoes) {
  for (const SgrCase& c : kSgrCases) {
    EXPECT_EQ(apply_sgr_params(c.from, c.params), c.to) << "ESC [ " << c.params << " m";
    // The caller's screen as the screen model keeps it reads them the same way.
    ScreenModel screen;
    screen.feed(encode_attribute(DoorTerminal::ansi, -1, c.from));
    screen.feed(std::string("\x1b[") + c.params + "mX");
    EXPECT_EQ(screen.cell(0, 0).attribute, c.to) << "ESC [ " << c.params << " m";
  }
}

TEST(Sgr, TheColourOrderTurnsBothWaysAndTheEncoderUsesIt) {
  for (int pc = 0; pc < 8; ++pc) {
    EXPECT_EQ(pc_from_ansi_colour(ansi_from_pc_colour(pc)), pc);
    // Every colour the encoder sends reads back as the colour it was sent for.
    for (int bg = 0; bg < 8; ++bg) {
      const int attribute = pc | 0x08 | (bg << 4);
      const std::string code = encode_attribute(DoorTerminal::ansi, -1, attribute);
      EXPECT_EQ(apply_sgr_params(0x07, code.substr(2, code.size() - 3)), attribute) << code;
    }
  }
  EXPECT_EQ(ansi_from_pc_colour(1), 4);  // PC blue is ANSI 34
  EXPECT_EQ(ansi_from_pc_colour(6), 3);  // PC brown is ANSI yellow, 33
}

TEST(Sgr, CsiParametersReadByPosition) {
  struct Case {
    const char* params;
    int index, fallback, value;
  };
  const Case cases[] = {
      {"", 0, 1, 1},    {"5", 0, 1, 5},     {"0", 0, 1, 1},   {"12;40", 1, 1, 40},
      {"12", 1, 1, 1},  {";7", 0, 1, 1},    {";7", 1, 1, 7},  {"2", 0, 0, 2},
      {"", 0, 0, 0},    {"99999", 0, 1, 9999},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(csi_param(c.params, c.index, c.fallback), c.value)
        << "\"" << c.params << "\" #" << c.index;
  }
}

}  // namespace
