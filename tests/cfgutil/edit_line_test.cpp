// The input field on a fake console: returned text, cursor column and what
// the field shows, for the keys an operator types.
#include "cfgutil/edit_line.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/console/fake_console.h"

namespace {

namespace scan = platform::scan;

// Both codes are below 1000, so the feeding loop sends each as one plain code, like a typed
// letter.
constexpr int kBs = 8;
constexpr int kEsc = 27;

// Keys: an entry >= 1000 stands for an extended key (0, entry - 1000); a
// string literal's characters are typed keys.
struct Key {
  // Neither constructor is explicit, so a row of the table can list codes and string literals side
  // by side and each becomes a Key. A code is stored as given; splitting an extended key into two
  // codes waits until it is fed.
  Key(int code) : codes{code} {}
  // The cast keeps characters above 127 positive where char is signed. The loop stops at the
  // terminating zero, so a literal can't carry a 0 code.
  Key(const char* text) {
    for (const char* p = text; *p; ++p) codes.push_back(static_cast<unsigned char>(*p));
  }
  std::vector<int> codes;
};
// The offset keeps a scan code apart from the letter with the same number: X(59) is 1059 and is
// fed as 0, 59, while a plain 59 would be a typed semicolon.
constexpr int X(int scan_code) { return 1000 + scan_code; }
const int kLeft = X(scan::kLeft), kRight = X(scan::kRight), kHome = X(scan::kHome),
          kEnd = X(scan::kEnd), kIns = X(scan::kInsert), kDel = X(scan::kDelete),
          kCtrlLeft = X(scan::kCtrlLeft), kCtrlRight = X(scan::kCtrlRight),
          kCtrlHome = X(scan::kCtrlHome), kCtrlEnd = X(scan::kCtrlEnd), kUp = X(scan::kUp);

// The cursor is counted from the field's first cell, not from the screen edge. It may equal the
// width: three characters in a field of width 3 leave it at 3, just past the last cell.
struct Case {
  const char* name;
  int width;
  std::vector<Key> keys;
  std::string text;
  int cursor;
};

// Each row starts in insert mode with an empty field. A full field refuses an insert even with the
// cursor on a character, yet takes an overwrite after Ins. Ctrl+Left from column 11 of "abcde
// fghij" stops at 5, the space, not at 6, and the next one goes to 0. In the last row Home and
// Right reach column 1, Del takes the tab out, End goes to 3 and "d" leaves the cursor at 4.
const std::vector<Case> kCases = {
    {"typing", 10, {"abc"}, "abc", 3},
    {"enter on an empty field", 5, {}, "", 0},
    {"width 1 takes one character", 1, {"ab"}, "a", 1},
    {"width 1 insert on the character is ignored", 1, {"a", kLeft, "b"}, "a", 0},
    {"width 1 overwrite after Ins", 1, {"a", kIns, kLeft, "b"}, "b", 1},
    {"width 1 after Backspace", 1, {"a", kBs, "b"}, "b", 1},
    {"width 1 after Del", 1, {"a", kHome, kDel, "b"}, "b", 1},
    {"typing at the last column of a full field", 3, {"abcd"}, "abc", 3},
    {"insert inside a full text", 3, {"abc", kLeft, "x"}, "abc", 2},
    {"insert inside", 5, {"abd", kLeft, "c"}, "abcd", 3},
    {"Ins overwrites inside the text", 6, {"abcd", kHome, kIns, "xy"}, "xycd", 2},
    {"overwrite extends at the end", 6, {"ab", kIns, "cd"}, "abcd", 4},
    {"Esc at the end", 6, {"abc", kEsc}, "", 0},
    {"Esc inside", 6, {"abc", kLeft, kLeft, kEsc}, "", 0},
    {"Esc on an empty field", 6, {kEsc, "a"}, "a", 1},
    {"Backspace at column 0", 6, {"ab", kHome, kBs}, "ab", 0},
    {"Backspace on an empty field", 6, {kBs, kBs, "x"}, "x", 1},
    {"Left at column 0", 6, {"ab", kHome, kLeft, kLeft}, "ab", 0},
    {"Backspace at the end", 6, {"abc", kBs}, "ab", 2},
    {"Backspace inside", 6, {"abcd", kLeft, kLeft, kBs}, "acd", 1},
    {"Del inside", 6, {"abcde", kHome, kDel}, "bcde", 0},
    {"Del at the end", 6, {"ab", kDel}, "ab", 2},
    {"Home then End", 6, {"abc", kHome, kEnd}, "abc", 3},
    {"Right at the end", 6, {"abc", kRight}, "abc", 3},
    {"Left then Right", 6, {"abc", kLeft, kLeft, kRight}, "abc", 2},
    {"Ctrl+Left from the end", 20, {"abcde fghij", kCtrlLeft}, "abcde fghij", 5},
    {"Ctrl+Left twice", 20, {"abcde fghij", kCtrlLeft, kCtrlLeft}, "abcde fghij", 0},
    {"Ctrl+Right from the start", 20, {"abcde fghij", kHome, kCtrlRight}, "abcde fghij", 5},
    {"Ctrl+Right twice", 20, {"abcde fghij", kHome, kCtrlRight, kCtrlRight}, "abcde fghij", 11},
    {"Ctrl+Home at the end", 6, {"abc", kCtrlHome}, "", 0},
    {"Ctrl+Home inside", 6, {"abcde", kLeft, kLeft, kCtrlHome}, "de", 0},
    {"Ctrl+Home at column 0", 6, {"ab", kHome, kCtrlHome}, "ab", 0},
    {"Ctrl+End inside", 6, {"abcde", kLeft, kLeft, kLeft, kCtrlEnd}, "ab", 2},
    {"Ctrl+End at the end", 6, {"ab", kCtrlEnd, "c"}, "abc", 3},
    {"unknown extended key", 6, {"ab", kUp, X(59)}, "ab", 2},
    {"letters equal to scan codes are typed", 10, {"GKMORSstuw"}, "GKMORSstuw", 10},
    {"Tab is a typed character", 6, {"a\tb"}, "a\tb", 3},
    {"control codes one column", 9, {"a\tc\001", kHome, kRight, kDel, kEnd, "d"}, "ac\001d", 4},
};

TEST(EditLine, KeySequences) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    platform::FakeConsole con;
    for (const Key& k : c.keys) {
      for (int code : k.codes) {
        // An extended key reaches the field as two codes, a 0 and then the scan code, so both must
        // be queued together and in that order.
        if (code >= 1000) {
          con.feed({0, code - 1000});
        } else {
          con.feed({code});
        }
      }
    }
    // Enter goes in last to end the edit, so the cursor checked below is where the row's own keys
    // left it.
    con.feed({13});
    // The prompt is five columns wide and puts the field away from column 0, so a field drawn from
    // the screen edge would fail. The 5 taken off the cursor column below is this width.
    con.write("New: ");
    std::string text = cfgutil::edit_line(con, c.width);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(con.cursor_column() - 5, c.cursor);
    // Row 0 shows that Enter did not move the console to a new line.
    EXPECT_EQ(con.cursor_row(), 0);
    // What the field shows: the text (a control code as '?'), then
    // underscores to the width.
    std::string shown = text;
    // Without the cast, characters from 128 up would be negative where char is signed and would
    // turn into '?' too.
    for (char& ch : shown) ch = static_cast<unsigned char>(ch) < 32 ? '?' : ch;
    // The count of underscores relies on the text being no longer than the width, as the
    // subtraction is unsigned. For "insert inside", width 5 and "abcd" give "New: abcd_".
    EXPECT_EQ(con.row(0), "New: " + shown + std::string(c.width - text.size(), '_'));
    // The whole queue, Enter included, must have been read; a key left over would go to whatever
    // reads the console next.
    EXPECT_EQ(con.keys_left(), 0u);
  }
}

// This one checks the raw output rather than the resulting screen: one underscore for width 1, one
// backspace to return to the field's start, then the typed character. Enter adds nothing.
TEST(EditLine, DrawsTheFieldAndPrintsNoLineEnd) {
  platform::FakeConsole con;
  con.feed({'4', 13});
  con.write("Turns: ");
  EXPECT_EQ(cfgutil::edit_line(con, 1), "4");
  EXPECT_EQ(con.written, "Turns: _\b4");
}

// The first call switches insert off and ends at once. In the second, "b" is typed on the "c":
// inserting gives "abc", whereas an overwrite mode carried over would give "ab".
TEST(EditLine, InsertModeStartsOnAtEveryCall) {
  platform::FakeConsole con;
  con.feed({0, scan::kInsert, 13});
  cfgutil::edit_line(con, 5);
  con.feed({'a', 'c', 0, scan::kLeft, 'b', 13});
  EXPECT_EQ(cfgutil::edit_line(con, 5), "abc");
}

// No Enter is queued, so the field has to treat the end of input as the end of the edit and keep
// what was typed.
TEST(EditLine, EndedInputReturnsTheText) {
  platform::FakeConsole con;
  con.feed({'a', 'b'});
  EXPECT_EQ(cfgutil::edit_line(con, 5), "ab");
}

}  // namespace
