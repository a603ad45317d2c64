// tavrwatch's layout, characters and chat keys, and the frames it reads.
#include "tools/watch_view.h"

// Must precede curses.h, which checks it before declaring its wide-character interface.
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <gtest/gtest.h>

#include "door/kit/watch/watch_protocol.h"

namespace {

using namespace tools;

TEST(WatchView, LayoutShowsTheRowsDownToTheCursor) {
  struct Case {
    int lines, cursor;
    WatchLayout want;
  };
  // Rows count from 0. With 24 lines and the cursor on row 24, help and status take two lines, so
  // 22 rows remain and the first is 24 - 22 + 1 = 3. Forty lines still show only 25 rows. With 2
  // lines the help row is dropped (-1), leaving the cursor's row above the status.
  const Case cases[] = {
      {27, 24, {0, 25, 25, 26}}, {40, 3, {0, 25, 38, 39}},  {24, 24, {3, 22, 22, 23}},
      {24, 5, {0, 22, 22, 23}},  {24, 10, {0, 22, 22, 23}}, {2, 24, {24, 1, -1, 1}},
  };
  for (const Case& c : cases) {
    const WatchLayout l = watch_layout(c.lines, c.cursor);
    EXPECT_EQ(l.first_row, c.want.first_row) << c.lines << "/" << c.cursor;
    EXPECT_EQ(l.shown_rows, c.want.shown_rows) << c.lines << "/" << c.cursor;
    EXPECT_EQ(l.help_row, c.want.help_row) << c.lines << "/" << c.cursor;
    EXPECT_EQ(l.status_row, c.want.status_row) << c.lines << "/" << c.cursor;
  }
}

TEST(WatchView, CodePage437ShownInTheLocale) {
  struct Case {
    uint8_t byte;
    wchar_t utf8, single;
  };
  // Outside UTF-8, box bytes fall back to ASCII look-alikes and é (0x82) to '?'; control byte 0x01
  // is a blank either way.
  const Case cases[] = {{'A', L'A', L'A'},    {0xC9, 0x2554, L'+'}, {0xCD, 0x2550, L'-'},
                        {0xB3, 0x2502, L'|'}, {0xDB, 0x2588, L'#'}, {0x82, 0x00E9, L'?'},
                        {0x01, L' ', L' '}};
  for (const Case& c : cases) {
    EXPECT_EQ(shown_character(c.byte, true), c.utf8) << int(c.byte);
    EXPECT_EQ(shown_character(c.byte, false), c.single) << int(c.byte);
  }
}

TEST(WatchView, ChatKeysGoToTheDoorAsCodePage437) {
  EXPECT_EQ(chat_bytes('a', false), "a");
  EXPECT_EQ(chat_bytes(0xE9, false), "\x82");  // é
  EXPECT_EQ(chat_bytes(0x4E2D, false), "");    // no such character in code page 437
  EXPECT_EQ(chat_bytes('\n', false), "\r");
  EXPECT_EQ(chat_bytes(127, false), "\b");
  EXPECT_EQ(chat_bytes(27, false), "\x1b");
  EXPECT_EQ(chat_bytes(3, false), "");
  // With true the number is a curses key code, not a character.
  EXPECT_EQ(chat_bytes(KEY_ENTER, true), "\r");
  EXPECT_EQ(chat_bytes(KEY_BACKSPACE, true), "\b");
  EXPECT_EQ(chat_bytes(KEY_UP, true), "");
}

TEST(WatchProtocol, FramesSurviveAnyCutAndLongOutputIsSplit) {
  // Too long for one frame: this single frame() call yields two 'O' frames, hence "OLOO" below.
  const std::string big(70000, 'x');
  const std::string stream =
      watch::frame('O', "ab") + watch::frame('L', "") + watch::frame('O', big);
  for (size_t cut : {size_t{1}, size_t{3}, size_t{5}, size_t{8}, stream.size() - 1}) {
    watch::FrameReader reader;
    std::string got;
    std::string types;
    char type;
    std::string payload;
    // Drained before the second feed, so a frame cut short must stay in the reader until its
    // remaining bytes arrive.
    reader.feed(std::string_view(stream).substr(0, cut));
    while (reader.next(type, payload)) types += type, got += payload;
    reader.feed(std::string_view(stream).substr(cut));
    while (reader.next(type, payload)) types += type, got += payload;
    EXPECT_EQ(types, "OLOO") << cut;
    EXPECT_EQ(got, "ab" + big) << cut;
  }
}

}  // namespace
