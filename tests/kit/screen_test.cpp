// The model of the caller's screen: what a watching sysop is shown and what
// a chat draws back. Each case feeds bytes as the kit sends them.
#include "door/kit/watch/screen.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using T = DoorTerminal;

// Builds a fresh model and sets its terminal before feeding, because the same bytes read
// differently by kind: \x19-\x05 is a run of five dashes to AVATAR but plain text to ANSI.
ScreenModel fed(const std::string& bytes, bool avatar = false, bool utf8 = false) {
  ScreenModel s;
  s.set_terminal(avatar, utf8);
  s.feed(bytes);
  return s;
}

::testing::AssertionResult same(const ScreenModel& a, const ScreenModel& b) {
  // Compares what can be seen: each cell's character and attribute, then the cursor and the
  // current attribute. A saved cursor, a waiting wrap or a half-read code does not show here, so
  // tests that care about those feed both models more bytes and compare again.
  for (int r = 0; r < ScreenModel::kRows; ++r) {
    for (int c = 0; c < ScreenModel::kColumns; ++c) {
      if (!(a.cell(r, c) == b.cell(r, c))) {
        return ::testing::AssertionFailure()
               << "row " << r << " column " << c << ": '" << a.cell(r, c).ch << "'/"
               << int(a.cell(r, c).attribute) << " against '" << b.cell(r, c).ch << "'/"
               << int(b.cell(r, c).attribute);
      }
    }
  }
  if (a.cursor_row() != b.cursor_row() || a.cursor_column() != b.cursor_column() ||
      a.attribute() != b.attribute()) {
    return ::testing::AssertionFailure() << "cursor or attribute differ";
  }
  return ::testing::AssertionSuccess();
}

// Each case starts from a blank screen with the cursor at the top left and attribute 0x07, and
// checks one row as well as the final cursor and attribute.
TEST(Screen, CodesPlaceTextWhereTheCallerSeesIt) {
  struct Case {
    const char* name;
    std::string bytes;
    bool avatar, utf8;
    // Rows and columns here count from 0, while the codes count from 1: \x1b[5;10HX puts X in row
    // 4, column 9, and leaves the cursor in column 10.
    int row;
    const char* text;  // that row afterwards
    int cursor_row, cursor_column, attribute;
  };
  // Two traces. "moves" goes down 3, right 5, up 1 and left 2, so Z lands in row 2, column 3, and
  // the cursor ends in column 4. "AVATAR erase" steps left twice from column 3 to column 1, then
  // clears to the line end, which leaves "a".
  const Case cases[] = {
      {"line ends LF CR", "one\n\rtwo", false, false, 1, "two", 1, 3, 0x07},
      {"backspace wipe", "abc\b \b", false, false, 0, "ab", 0, 2, 0x07},
      {"tab", "a\tb", false, false, 0, "a       b", 0, 9, 0x07},
      {"position", "\x1b[5;10HX", false, false, 4, "         X", 4, 10, 0x07},
      {"position defaults", "\x1b[3;4H\x1b[HY", false, false, 0, "Y", 0, 1, 0x07},
      {"moves", "\x1b[3B\x1b[5C\x1b[1A\x1b[2DZ", false, false, 2, "   Z", 2, 4, 0x07},
      {"erase to line end", "abcdef\x1b[4D\x1b[K", false, false, 0, "ab", 0, 2, 0x07},
      {"erase whole screen homes", "abc\n\rdef\x1b[2Jx", false, false, 0, "x", 0, 1, 0x07},
      {"save and restore", "ab\x1b[s\n\rcd\x1b[uX", false, false, 0, "abX", 0, 3, 0x07},
      {"colours", "\x1b[0;1;44mW", false, false, 0, "W", 0, 1, 0x1F},
      {"blink and reset", "\x1b[5;31m\x1b[0m", false, false, 0, "", 0, 0, 0x07},
      {"private code passed over", "\x1b[?25lok", false, false, 0, "ok", 0, 2, 0x07},
      {"RIP query passed over", "\x1b[!\x1b[6nok", false, false, 0, "ok", 0, 2, 0x07},
      {"form feed clears", "abc\fd", false, false, 0, "d", 0, 1, 0x07},
      {"AVATAR colour",
       "\x16\x01\x1e"
       "A",
       true, false, 0, "A", 0, 1, 0x1E},
      {"AVATAR blink", "\x16\x01\x0c\x16\x02", true, false, 0, "", 0, 0, 0x8C},
      {"AVATAR run", "\x19-\x05!", true, false, 0, "-----!", 0, 6, 0x07},
      {"AVATAR position", "\x16\x08\x03\x05X", true, false, 2, "    X", 2, 5, 0x07},
      {"AVATAR erase", "abc\x16\x05\x16\x05\x16\x07", true, false, 0, "a", 0, 1, 0x07},
      {"AVATAR clear is cyan", "x\f", true, false, 0, "", 0, 0, 0x03},
      {"AVATAR codes are text to ANSI", "\x19-\x05", false, false, 0, "-", 0, 1, 0x07},
      {"UTF-8 frame", "\xe2\x95\x94\xe2\x95\x90", false, true, 0, "\xc9\xcd", 0, 2, 0x07},
      {"UTF-8 byte-order mark shows nothing", "\xef\xbb\xbfok", false, true, 0, "ok", 0, 2, 7},
      {"UTF-8 outside code page 437", "\xe4\xb8\xad.", false, true, 0, "?.", 0, 2, 0x07},
      {"code page 437 bytes", "\xc9\xcd\xbb", false, false, 0, "\xc9\xcd\xbb", 0, 3, 0x07},
      // The probe on a code page 437 terminal: three characters, wiped.
      {"probe wiped", "\xef\xbb\xbf\b\b\b   \b\b\bX", false, false, 0, "X", 0, 1, 0x07},
      {"probe mark cut", "\xef\xbb", false, false, 0, "", 0, 0, 0x07},
  };
  for (const Case& c : cases) {
    ScreenModel s = fed(c.bytes, c.avatar, c.utf8);
    // row_text leaves out trailing blanks, so wiped cells do not appear in the expected text.
    EXPECT_EQ(s.row_text(c.row), c.text) << c.name;
    EXPECT_EQ(s.cursor_row(), c.cursor_row) << c.name;
    EXPECT_EQ(s.cursor_column(), c.cursor_column) << c.name;
    EXPECT_EQ(s.attribute(), c.attribute) << c.name;
  }
}

TEST(Screen, WrapsAfterTheLastColumnAndScrollsAtTheBottom) {
  ScreenModel s = fed(std::string(80, 'a'));
  EXPECT_EQ(s.cursor_row(), 0);  // the wrap waits for the next character
  EXPECT_EQ(s.cursor_column(), 79);
  s.feed("\n\r");
  EXPECT_EQ(s.row_text(1), "");  // a line end there makes no blank row
  // The first 80 letters fill row 1 and the 81st wraps to row 2.
  s.feed(std::string(81, 'b'));
  EXPECT_EQ(s.row_text(2), "b");
  EXPECT_EQ(s.cursor_row(), 2);

  ScreenModel t;
  for (int i = 1; i <= 26; ++i) t.feed("line " + std::to_string(i) + "\n\r");
  EXPECT_EQ(t.row_text(0), "line 3");
  EXPECT_EQ(t.row_text(23), "line 26");
  EXPECT_EQ(t.row_text(24), "");
  EXPECT_EQ(t.cursor_row(), 24);
}

TEST(Screen, CodeCutBetweenTwoSendsIsCompletedByTheNext) {
  // Holds a colour code, a three-byte UTF-8 character and an AVATAR position with two argument
  // bytes, so the cuts fall inside each kind of sequence.
  const std::string whole = "\x1b[1;33mX\xe2\x95\x94\x16\x08\x02\x02Y";
  for (size_t cut = 1; cut < whole.size(); ++cut) {
    ScreenModel s;
    // AVATAR and UTF-8 are both on, as the string mixes their sequences.
    s.set_terminal(true, true);
    s.feed(whole.substr(0, cut));
    s.feed(whole.substr(cut));
    EXPECT_TRUE(same(s, fed(whole, true, true))) << "cut at " << cut;
  }
}

// A mid-visit watcher gets the state and then the same bytes as the door.
TEST(Screen, SerializedStateGoesOnLikeTheOriginal) {
  // The stream stops inside a colour code and after a cursor save, so the serialized state has to
  // carry both the open code and the saved position.
  ScreenModel door = fed("\x1b[2;5H\x1b[1;32mhello\x1b[s\x1b[4", false, true);
  std::optional<ScreenModel> copy = ScreenModel::parse(door.serialize());
  ASSERT_TRUE(copy.has_value());
  EXPECT_TRUE(same(door, *copy));
  // "4m" completes the open code to 44, a blue background. The box character is drawn in column 9,
  // then \x1b[u returns there and "!" overwrites it. The blue stays, so restoring the cursor does
  // not bring back the attribute.
  door.feed("4m\xe2\x95\x94\x1b[u!");
  copy->feed("4m\xe2\x95\x94\x1b[u!");
  EXPECT_TRUE(same(door, *copy));
  EXPECT_EQ(copy->cell(1, 9).attribute, 0x1A);  // bright green on blue

  // parse must refuse an empty state, a bare header, a state one byte short, a wrong first letter
  // and one byte too many. The length has to match exactly.
  const std::string good = door.serialize();
  for (const std::string& bad :
       {std::string(), std::string("SCR1"), good.substr(0, good.size() - 1),
        "XCR1" + good.substr(4), good + "x"}) {
    EXPECT_FALSE(ScreenModel::parse(bad).has_value()) << bad.size();
  }
}

// What a chat draws back: the caller's terminal, fed the rendered bytes,
// stands exactly where it stood.
TEST(Screen, RenderDrawsTheSameScreenAgain) {
  // Covers bright, background and blink colours, code page 437 bytes and text on the bottom row.
  // It ends with the cursor in mid-screen and green as the current colour, so a drawing must
  // restore both after the last cell.
  const std::string screen =
      "\x1b[0;1;33;44m title \x1b[0m\n\r\xc9\xcd\xcd\xbb\n\r\x1b[5;31mblink\x1b[0;36m\n\r"
      "\x1b[25;1H\x1b[1;37mbottom row\x1b[12;40H\x1b[0;32m";
  struct Case {
    T kind;
    bool utf8;
  };
  for (const Case c :
       {Case{T::ansi, false}, Case{T::ansi, true}, Case{T::avatar, false}, Case{T::rip, false}}) {
    ScreenModel before = fed(screen, false, false);
    // The caller's screen starts with other text and its cursor elsewhere, so the drawing fails if
    // it relies on a blank screen.
    ScreenModel caller = fed("garbage\x1b[7;7Hmore", c.kind == T::avatar, c.utf8);
    caller.feed(before.render(c.kind, c.utf8));
    EXPECT_TRUE(same(before, caller)) << static_cast<int>(c.kind) << " utf8 " << c.utf8;
  }
  // Plain ASCII: the rows down to the cursor's, as lines.
  ScreenModel plain = fed("one\n\rtwo\n\rthr");
  ScreenModel caller = fed("");
  caller.feed(plain.render(T::ascii, false));
  // The caller starts on row 0 and "one" arrives on row 1: the plain drawing begins with a line
  // end rather than writing on the caller's current line.
  EXPECT_EQ(caller.row_text(1), "one");
  EXPECT_EQ(caller.row_text(3), "thr");
  EXPECT_EQ(caller.cursor_column(), 3);
}

// Streams drawn at random from the codes the door sends, fed in random
// pieces: the saved state goes on like the original, and the drawing of a
// screen makes a caller's terminal of each kind stand exactly there.
TEST(Screen, AnyStreamSurvivesSavingAndDrawingAgain) {
  // The bare \x1b[ leaves a code open, so the token after it is read as that code's continuation.
  // The 100 letters and the positions near the right edge bring about wraps and scrolling.
  const std::string tokens[] = {"a",
                                "Z",
                                " ",
                                "\xc9",
                                "\xcd",
                                "\r",
                                "\n",
                                "\b",
                                "\t",
                                "\f",
                                "\a",
                                "\x1b[",
                                "\x1b[0m",
                                "\x1b[1;33m",
                                "\x1b[44m",
                                "\x1b[5m",
                                "\x1b[2J",
                                "\x1b[K",
                                "\x1b[1K",
                                "\x1b[2K",
                                "\x1b[J",
                                "\x1b[1J",
                                "\x1b[10;70H",
                                "\x1b[25;80H",
                                "\x1b[3A",
                                "\x1b[5C",
                                "\x1b[s",
                                "\x1b[u",
                                "\x1b[?25l",
                                "\x16\x01\x1f",
                                "\x16\x02",
                                "\x16\x07",
                                "\x16\x08\x05\x4f",
                                "\x19-\x50",
                                "\xe2\x95\x94",
                                "\xc3\xa9",
                                std::string(100, 'x'),
                                "\x1b[0;1;5;36;41m"};
  // A fixed seed makes each run draw the same streams, so a failing round number can be
  // reproduced. Adding or reordering calls to next, or changing the tokens, changes the streams of
  // later rounds.
  uint32_t seed = 12345;
  auto next = [&](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    // The low bits of such a generator repeat after short cycles, so they are shifted out before
    // the remainder is taken.
    return (seed >> 8) % n;
  };
  for (int round = 0; round < 400; ++round) {
    std::string stream;
    for (uint32_t n = 1 + next(60); n > 0; --n) stream += tokens[next(std::size(tokens))];
    // Four rounds in a row go through the four combinations of AVATAR and UTF-8.
    const bool avatar = round % 2, utf8 = (round / 2) % 2;
    ScreenModel door;
    door.set_terminal(avatar, utf8);
    for (size_t at = 0; at < stream.size();) {
      const size_t piece = 1 + next(40);
      // substr shortens the last piece to what is left; at may then pass the end, which ends the
      // loop.
      door.feed(std::string_view(stream).substr(at, piece));
      at += piece;
    }
    std::optional<ScreenModel> saved = ScreenModel::parse(door.serialize());
    ASSERT_TRUE(saved.has_value()) << round;
    ASSERT_TRUE(same(door, *saved)) << "round " << round;
    // Two further tokens bring out state that same() cannot see, such as a saved cursor or an open
    // code.
    const std::string more = tokens[next(std::size(tokens))] + tokens[next(std::size(tokens))];
    saved->feed(more);
    // The extra bytes go to a copy, because door itself is drawn below and must still be as it was
    // saved.
    ScreenModel door_after = door;
    door_after.feed(more);
    ASSERT_TRUE(same(door_after, *saved)) << "round " << round;

    // Index 11 depends on the layout serialize() writes, so a change to that layout must be
    // followed here. Rounds skipped at this point have already passed the saving checks.
    if (door.serialize()[11] != 0) continue;  // a code still open: the drawing waits for its end
    ScreenModel caller = fed("old screen\x1b[1;31m", avatar, utf8);
    caller.feed(door.render(avatar ? T::avatar : T::ansi, utf8));
    // A blank bottom-right corner is left out on purpose (writing it would
    // scroll some terminals), so its colour may differ, there and scrolled up.
    const bool coloured_corner = door.cell(24, 79).ch == ' ' && door.cell(24, 79).attribute != 7;
    // Comparing after more text also tests a wrap that is still waiting: with the cursor in column
    // 79, "!" goes either there or to the next row. Each text starts from fresh copies, so the
    // first does not affect the second.
    for (const std::string& then : {std::string("!"), std::string("\r\nx")}) {
      ScreenModel a = door, b = caller;
      a.feed(then);
      b.feed(then);
      for (int r = 0; r < ScreenModel::kRows; ++r) {
        for (int c = 0; c < ScreenModel::kColumns; ++c) {
          // Each text scrolls the screen by one row at most, so the corner can only have moved
          // from row 24 to row 23. Row 23 is therefore exempt only when the blank corner had a
          // colour other than 7.
          if (c == 79 && (r == 24 || (r == 23 && coloured_corner))) continue;
          ASSERT_EQ(a.cell(r, c).ch, b.cell(r, c).ch)
              << "round " << round << " row " << r << " col " << c << " after " << then;
          ASSERT_EQ(a.cell(r, c).attribute, b.cell(r, c).attribute)
              << "round " << round << " row " << r << " col " << c;
        }
      }
      // The cursor and attribute have no exemption: leaving out the corner must not shift where
      // the caller's next character goes or its colour.
      ASSERT_EQ(a.cursor_row(), b.cursor_row()) << round;
      ASSERT_EQ(a.cursor_column(), b.cursor_column()) << round;
      ASSERT_EQ(a.attribute(), b.attribute()) << round;
    }
  }
}

}  // namespace
