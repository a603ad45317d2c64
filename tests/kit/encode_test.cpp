#include "door/kit/encode.h"

#include <gtest/gtest.h>

namespace {

using T = DoorTerminal;

TEST(Encode, AttributeChangesTakeTheShortestSequence) {
  struct Case {
    T terminal;
    int from, to;
    const char* bytes;
  };
  const Case cases[] = {
      {T::ansi, -1, 0x07, "\x1b[0m"},       // unknown screen: reset
      {T::ansi, -1, 0x0E, "\x1b[0;1;33m"},  // yellow = bright brown
      {T::ansi, -1, 0x1F, "\x1b[0;1;44m"},  // white on blue: grey stands after reset
      {T::ansi, 0x07, 0x07, ""},            // nothing changes, nothing sent
      {T::ansi, 0x07, 0x0F, "\x1b[1m"},     // bright only
      {T::ansi, 0x0F, 0x07, "\x1b[0m"},     // bright off needs the reset
      {T::ansi, 0x0F, 0x0C, "\x1b[31m"},    // white -> light red: colour only
      {T::ansi, 0x0C, 0x04, "\x1b[0;31m"},  // light red -> red
      {T::ansi, 0x09, 0x00, "\x1b[0;30m"},  // light blue -> black
      {T::ansi, 0x07, 0x87, "\x1b[5m"},     // blink for bit 7
      {T::ansi, 0x87, 0x17, "\x1b[0;44m"},  // blink off, blue background
      {T::ansi, 0x1E, 0x0E, "\x1b[40m"},    // background only
      {T::rip, 0x07, 0x0B, "\x1b[1;36m"},   // RIP terminals take ANSI colours
      {T::avatar, -1, 0x0E, "\x16\x01\x0E"},
      {T::avatar, 0x07, 0x8C, "\x16\x01\x0C\x16\x02"},
      {T::avatar, 0x0E, 0x0E, ""},
      {T::ascii, 0x07, 0x0E, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(encode_attribute(c.terminal, c.from, c.to), c.bytes)
        << "terminal " << int(c.terminal) << " from " << c.from << " to " << c.to;
  }
}

TEST(Encode, CodePage437BecomesUtf8OnlyWhenAsked) {
  const char box[] = "\xC9\xCD\xBB Rex\n\r\xFE\x80";
  EXPECT_EQ(encode_text(box, sizeof box - 1, false), std::string(box));
  EXPECT_EQ(encode_text(box, sizeof box - 1, true), "\u2554\u2550\u2557 Rex\n\r\u25A0\u00C7");
  EXPECT_EQ(cp437_code_point(0xFF), U'\u00A0');
  EXPECT_EQ(cp437_code_point(0x9E), U'\u20A7');
}

TEST(Encode, RepeatAndClearLine) {
  EXPECT_EQ(encode_repeat(T::avatar, false, '\xCD', 52), std::string("\x19\xCD\x34"));
  EXPECT_EQ(encode_repeat(T::avatar, false, '-', 2), "--");
  EXPECT_EQ(encode_repeat(T::ansi, false, '-', 3), "---");
  EXPECT_EQ(encode_repeat(T::avatar, true, '\xCD', 2), "\u2550\u2550");
  EXPECT_EQ(encode_repeat(T::ansi, false, 'x', 0), "");
  EXPECT_EQ(encode_repeat(T::ansi, false, 'x', 300).size(), 255u);
  EXPECT_EQ(encode_clear_line(T::ansi), "\x1b[K");
  EXPECT_EQ(encode_clear_line(T::avatar), "\x16\x07");
  EXPECT_EQ(encode_clear_line(T::ascii), "");
}

}  // namespace
