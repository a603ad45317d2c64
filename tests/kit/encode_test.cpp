#include "door/kit/codes/encode.h"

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
      {T::ansi, -1, 0x07, "\x1b[0;37;40m"},    // unknown screen: reset, both colours
      {T::ansi, -1, 0x0E, "\x1b[0;1;33;40m"},  // yellow = bright brown
      {T::ansi, -1, 0x1F, "\x1b[0;1;37;44m"},  // white on blue
      {T::ansi, 0x07, 0x07, ""},               // nothing changes, nothing sent
      {T::ansi, 0x07, 0x0F, "\x1b[1m"},        // bright only
      {T::ansi, 0x0F, 0x07, "\x1b[0;37;40m"},  // bright off needs the reset
      {T::ansi, 0x0F, 0x0C, "\x1b[31m"},       // white -> light red: colour only
      {T::ansi, 0x0C, 0x04, "\x1b[0;31;40m"},  // light red -> red
      {T::ansi, 0x09, 0x00, "\x1b[0;30;40m"},  // light blue -> black
      {T::ansi, 0x07, 0x87, "\x1b[5m"},        // blink for bit 7
      {T::ansi, 0x87, 0x17, "\x1b[0;37;44m"},  // blink off, blue background
      {T::ansi, 0x1E, 0x0E, "\x1b[40m"},       // background only
      {T::rip, 0x07, 0x0B, "\x1b[1;36m"},      // RIP terminals take ANSI colours
      {T::ansi, 0x10, 0x07, "\x1b[37;40m"},    // the reset would be longer
      {T::ansi, 0x00, 0x0F, "\x1b[1;37m"},     // ... and here
      {T::ansi, 0x17, 0x1F, "\x1b[1m"},        // a tie keeps the screen: no reset
      {T::ansi, 0x8F, 0x8E, "\x1b[33m"},       // blink and bright stay: colour only
      {T::ansi, 0x9F, 0x07, "\x1b[0;37;40m"},  // everything goes
      {T::avatar, -1, 0x0E, "\x16\x01\x0E"},
      {T::avatar, 0x07, 0x8C, "\x16\x01\x0C\x16\x02"},
      {T::avatar, 0x0E, 0x0E, ""},
      {T::avatar, 0x0E, 0x8E, "\x16\x02"},  // blink alone
      {T::avatar, 0x8E, 0x8C, "\x16\x01\x0C\x16\x02"},
      {T::ascii, 0x07, 0x0E, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(encode_attribute(c.terminal, c.from, c.to), c.bytes)
        << "terminal " << int(c.terminal) << " from " << c.from << " to " << c.to;
  }
}

// The screen's attribute after an ANSI colour sequence, as a terminal reads
// it (SGR 0, 1, 5, 30-37, 40-47); -1 for bytes that are no such sequence or
// that leave a colour at the terminal's own default (after a reset, or on
// an unknown screen).
int ansi_result(int from, const std::string& bytes) {
  constexpr int kPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  if (bytes.size() < 3 || bytes.compare(0, 2, "\x1b[") != 0 || bytes.back() != 'm') return -1;
  int a = from < 0 ? 0x07 : from;
  bool fg_set = from >= 0, bg_set = from >= 0;
  size_t i = 2;
  while (i < bytes.size() - 1) {
    int n = 0;
    while (bytes[i] >= '0' && bytes[i] <= '9') n = n * 10 + (bytes[i++] - '0');
    if (bytes[i] == ';') ++i;
    if (n == 0) {
      a = 0x07;
      fg_set = bg_set = false;
    } else if (n == 1) {
      a |= 0x08;
    } else if (n == 5) {
      a |= 0x80;
    } else if (n >= 30 && n <= 37) {
      a = (a & ~0x07) | kPc[n - 30];
      fg_set = true;
    } else if (n >= 40 && n <= 47) {
      a = (a & ~0x70) | kPc[n - 40] << 4;
      bg_set = true;
    } else {
      return -1;
    }
  }
  return fg_set && bg_set ? a : -1;
}

TEST(Encode, EveryAnsiChangeReachesItsAttribute) {
  for (int from = -1; from < 256; ++from) {
    for (int to = 0; to < 256; ++to) {
      if (from == to) continue;
      const std::string bytes = encode_attribute(T::ansi, from, to);
      ASSERT_EQ(ansi_result(from, bytes), to) << "from " << from << " to " << to;
      // An unknown screen is always reset first.
      if (from < 0) {
        ASSERT_EQ(bytes.compare(0, 3, "\x1b[0"), 0) << "to " << to;
      }
    }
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
