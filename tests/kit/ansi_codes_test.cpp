#include "door/kit/codes/ansi_codes.h"

#include <gtest/gtest.h>

#include <vector>

#include "door/kit/codes/encode.h"
#include "door/kit/line/ansi_console.h"
#include "door/kit/watch/screen.h"
#include "platform/console/console.h"

namespace {

// A console's window as the Win32 console keeps it: text wraps at once at
// the right edge, the window scrolls at the bottom, erases take the
// attribute set last.
class GridScreen : public ConsoleScreen {
 public:
  struct Cell {
    char16_t ch = u' ';
    int attribute = 0x07;
  };
  void write(std::u16string_view text) override {
    for (char16_t c : text) {
      if (c == u'\r') {
        column_ = 0;
      } else if (c == u'\n') {
        line_feed();
      } else if (c == u'\b') {
        column_ = std::max(column_ - 1, 0);
      } else if (c == u'\t') {
        column_ = std::min((column_ / 8 + 1) * 8, kColumns - 1);
      } else if (c >= 32) {
        cells_[row_ * kColumns + column_] = {c, attribute_};
        if (++column_ == kColumns) {
          column_ = 0;
          line_feed();
        }
      }
    }
  }
  void set_attribute(int attribute) override { attribute_ = attribute; }
  int rows() const override { return kRows; }
  int columns() const override { return kColumns; }
  int cursor_row() override { return row_; }
  int cursor_column() override { return column_; }
  void move_cursor(int row, int column) override {
    EXPECT_TRUE(row >= 0 && row < kRows && column >= 0 && column < kColumns)
        << row << "," << column;
    row_ = row, column_ = column;
  }
  void erase(int row, int from, int to) override {
    EXPECT_TRUE(row >= 0 && row < kRows && from >= 0 && from <= to && to <= kColumns);
    for (int c = from; c < to; ++c) cells_[row * kColumns + c] = {u' ', attribute_};
  }
  const Cell& cell(int row, int column) const { return cells_[row * kColumns + column]; }

 private:
  static constexpr int kRows = ScreenModel::kRows;
  static constexpr int kColumns = ScreenModel::kColumns;
  void line_feed() {
    if (row_ < kRows - 1) {
      ++row_;
      return;
    }
    std::copy(cells_.begin() + kColumns, cells_.end(), cells_.begin());
    std::fill(cells_.end() - kColumns, cells_.end(), Cell{u' ', attribute_});
  }
  std::vector<Cell> cells_ = std::vector<Cell>(kRows * kColumns);
  int row_ = 0, column_ = 0, attribute_ = 0x07;
};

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
    {0x07, ";34", 0x01},           // an empty parameter is 0
    {0x07, "00031", 0x04},         // leading zeros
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
    // And so does the sysop's console in local play.
    GridScreen grid;
    AnsiConsole console(grid, 0x07);
    console.feed(encode_attribute(DoorTerminal::ansi, -1, c.from));
    console.feed(std::string("\x1b[") + c.params + "mX");
    EXPECT_EQ(console.attribute(), c.to) << "ESC [ " << c.params << " m";
    EXPECT_EQ(grid.cell(0, 0).attribute, c.to) << "ESC [ " << c.params << " m";
  }
}

// The console in local play shows what the caller's terminal would: the
// same bytes, fed whole or cut anywhere, leave the same characters in the
// same colours and the cursor in the same place as in the screen model.
TEST(AnsiConsole, ShowsWhatTheCallersScreenShows) {
  const std::string streams[] = {
      "plain text\n\rsecond row\ttabbed\bX",
      "\x1b[0;1;33;44m title \x1b[0m\n\r\xc9\xcd\xcd\xbb\n\r\x1b[5;31mblink\x1b[0;36m",
      "\x1b[5;10HX\x1b[HY\x1b[3;4fZ\x1b[25;80H\x1b[99;99H\x1b[;5Hq",
      "\x1b[10;10H\x1b[3A\x1b[5C\x1b[1B\x1b[2DZ\x1b[99A\x1b[99DW\x1b[Cv",
      "abcdef\x1b[4D\x1b[K\n\rghijkl\x1b[3D\x1b[1K\n\rmnopqr\x1b[2Kst",
      "row one\n\rrow two\n\rrow three\x1b[2;4H\x1b[J",
      "row one\n\rrow two\n\rrow three\x1b[2;4H\x1b[1J",
      "old screen\x1b[1;31m\x1b[2Jhome",
      "ab\x1b[s\n\rcd\x1b[uX",
      "\x1b[1;91mbright red\x1b[22m plain\x1b[39;49m default\x1b[97;46m white on cyan",
      "\x1b[5mblink\x1b[25m none \x1b[6mfast\x1b[0m",
      "\x1b[?25lhidden cursor\x1b[?25h\x1b[!\x1b[6nRIP query",
      "\x1b"
      "cother escape\x1b(B",
      "\x1b[12;1H" + std::string(30, '\n') + "scrolled",
  };
  for (const std::string& stream : streams) {
    for (size_t cut : {stream.size(), size_t{1}, size_t{2}, size_t{5}}) {
      ScreenModel screen;
      GridScreen grid;
      AnsiConsole console(grid, 0x07);
      for (size_t at = 0; at < stream.size(); at += cut) {
        screen.feed(std::string_view(stream).substr(at, cut));
        console.feed(std::string_view(stream).substr(at, cut));
      }
      for (int r = 0; r < ScreenModel::kRows; ++r) {
        for (int c = 0; c < ScreenModel::kColumns; ++c) {
          const ScreenModel::Cell& want = screen.cell(r, c);
          ASSERT_EQ(grid.cell(r, c).ch, cp437_code_point(want.ch))
              << stream << " cut " << cut << " at " << r << "," << c;
          // A blank's colour is the attribute of the erase, which a terminal
          // may take without its foreground.
          if (want.ch != ' ') {
            ASSERT_EQ(grid.cell(r, c).attribute, want.attribute) << stream;
          }
        }
      }
      EXPECT_EQ(grid.cursor_row(), screen.cursor_row()) << stream;
      EXPECT_EQ(grid.cursor_column(), screen.cursor_column()) << stream;
      EXPECT_EQ(console.attribute(), screen.attribute()) << stream;
    }
  }
}

TEST(AnsiConsole, KeysComeAsATerminalSendsThem) {
  namespace scan = platform::scan;
  struct Case {
    char16_t ch;
    int scan;
    const char* bytes;
  };
  const Case cases[] = {
      {u'a', 0, "a"},
      {u'\r', 0, "\r"},
      {u'\x1b', 0, "\x1b"},
      {u'\u00e9', 0, "\x82"},  // é in code page 437
      {u'\u2554', 0, "\xc9"},  // a frame corner typed from elsewhere
      {u'\u4e2d', 0, ""},      // not in code page 437
      {0, scan::kUp, "\x1b[A"},
      {0, scan::kCtrlUp, "\x1b[A"},
      {0, scan::kDown, "\x1b[B"},
      {0, scan::kRight, "\x1b[C"},
      {0, scan::kLeft, "\x1b[D"},
      {0, scan::kCtrlLeft, "\x1b[D"},
      {0, scan::kHome, "\x1b[H"},
      {0, scan::kEnd, "\x1b[F"},
      {0, scan::kDelete, "\x1b[3~"},
      {0, scan::kF1, ""},
      {0, scan::kInsert, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(console_key_bytes(c.ch, c.scan), c.bytes) << int(c.ch) << "/" << c.scan;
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
      {"", 0, 1, 1},   {"5", 0, 1, 5},  {"0", 0, 1, 1}, {"12;40", 1, 1, 40}, {"12", 1, 1, 1},
      {";7", 0, 1, 1}, {";7", 1, 1, 7}, {"2", 0, 0, 2}, {"", 0, 0, 0},       {"99999", 0, 1, 9999},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(csi_param(c.params, c.index, c.fallback), c.value)
        << "\"" << c.params << "\" #" << c.index;
  }
}

}  // namespace
