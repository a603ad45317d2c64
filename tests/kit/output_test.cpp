/*
 * Pins down the exact bytes that the kit's output calls put on the line, using the fixture's fake
 * line and clock. Most tests call start(), which clears line.sent, then make output calls and
 * finish with door_get_key(false), because composed bytes stay in the kit's buffer until the door
 * waits or polls for a key. Settings in door_control are changed before or after start(),
 * depending on whether door_init should see them.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/kit/kit_fixture.h"

namespace {

using KitOutput = KitTest;

TEST_F(KitOutput, AColourIsSentOnlyWhenTheAttributeChanges) {
  start();
  door_set_colour(14, 0);
  door_display("A");
  door_set_colour(14, 0);  // holds already: nothing on the line
  door_set_attribute(14);
  door_display("B");
  // 14 and 12 share the bright bit and the black background, so the colour code alone is enough:
  // \x1b[31m.
  door_set_colour(12, 0);
  door_put_char('C');
  door_get_key(false);
  EXPECT_EQ(line.sent, "\x1b[0;1;33;40mAB\x1b[31mC");
}

TEST_F(KitOutput, PlainAsciiGetsNoCodesAndAvatarItsOwn) {
  start();
  // Cleared after start(), since a local session has ANSI on once door_init has run.
  door_control.user_ansi = false;
  door_set_colour(14, 0);
  door_clear_line();
  door_display("x");
  door_control.user_avatar = true;
  // Blue background and colour 11 make 1 * 16 + 11 = 0x1B, the byte after \x16\x01; the run of 10
  // ends in its count, \x0A.
  door_set_colour(11, 1);
  door_repeat('\xC4', 10);
  door_get_key(false);
  EXPECT_EQ(line.sent, std::string("x\x16\x01\x1b\x19\xC4\x0A"));
}

TEST_F(KitOutput, OutputWaitsInTheBufferUntilTheDoorWaits) {
  start();
  door_display("Hello\n\r");
  EXPECT_EQ(line.sent, "");
  line.input = "k";
  EXPECT_EQ(door_get_key(true), 'k');
  EXPECT_EQ(line.sent, "\x1b[0;37;40mHello\n\r") << "grey on black set before the first text";
  door_display("Bye");
  door_sleep(10);
  EXPECT_EQ(line.sent, "\x1b[0;37;40mHello\n\rBye");
}

TEST_F(KitOutput, Utf8CallersGetBoxCharactersTranslated) {
  door_control.user_utf8 = true;
  start();
  door_display("\xC9\xCD\xBB");
  door_repeat('\xCD', 2);
  door_get_key(false);
  EXPECT_EQ(line.sent, "\x1b[0;37;40m\u2554\u2550\u2557\u2550\u2550");
}

TEST_F(KitOutput, PrintfTakesColourNamesFromTheFormatOnly) {
  start();
  door_control.colour_delimiter = '~';
  door_printf("~bright yellow~Path: %s ~RED on BLUE~%d%%", "C:\\~GREEN~\\X", 7);
  door_get_key(false);
  EXPECT_EQ(line.sent, "\x1b[0;1;33;40mPath: C:\\~GREEN~\\X \x1b[0;31;44m7%");
}

TEST_F(KitOutput, PrintfFormatsEveryKindOfArgumentAndStopsAt512) {
  start();
  door_printf("%5ld|%-3s|%c|%.2f|%*d|%x|%lld", 42L, "ab", 'z', 1.5, 4, 9, 255u, -5LL);
  door_get_key(false);
  EXPECT_EQ(line.sent, "\x1b[0;37;40m   42|ab |z|1.50|   9|ff|-5");
  line.sent.clear();
  // Arguments of other widths than an int's, at the width their length names.
  door_printf("%lld|%llx|%hd", 5000000000LL, 0x123456789ULL, 70000);
  door_get_key(false);
  // 70000 does not fit a short, so %hd shows 70000 - 65536 = 4464.
  EXPECT_EQ(line.sent, "5000000000|123456789|4464");
  line.sent.clear();
#ifndef _WIN32
  // mingw checks door_printf's format as Microsoft's printf, which has none of these.
  door_printf("%jd|%zu|%hhd|%Lf", INTMAX_C(-5000000000), static_cast<size_t>(7), 300, 0.5L);
  door_get_key(false);
  // %hhd keeps the low byte: 300 - 256 = 44.
  EXPECT_EQ(line.sent, "-5000000000|7|44|0.500000");
  line.sent.clear();
#endif
  std::string long_text(600, 'w');
  door_printf("%s and more", long_text.c_str());
  door_get_key(false);
  // The limit counts the whole formatted text, so " and more" is lost along with the last 88
  // letters.
  EXPECT_EQ(line.sent, std::string(512, 'w'));
}

TEST_F(KitOutput, LocalPlayAsksForANameWhenNoneIsSet) {
  door_control.user_name[0] = '\0';
  line.input = "Rox\x7Fy\r";
  door_init();
  door_get_key(false);
  EXPECT_STREQ(door_control.user_name, "Roy");
  EXPECT_EQ(line.sent, "\x1b[0;37;40mYour name: Rox\b \by\n\r");
  EXPECT_TRUE(door_control.user_ansi);
  EXPECT_TRUE(door_control.local);
}

}  // namespace
