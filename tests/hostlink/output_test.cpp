// Colour codes, the helpers' exact output, numbers and the random pick.
#include "door/hostlink/output.h"

#include <climits>
#include <set>

#include "door/hostlink/numbers.h"
#include "door/hostlink/prompts.h"
#include "door/hostlink/random.h"
#include "door/hostlink/visit.h"
#include "door/kit/door.h"
#include "tests/hostlink/fixture.h"

namespace {

// Every test here starts with a kit session already running, because the helpers draw through the
// kit. The base SetUp runs first, so the fixture is ready before start_kit; a test that needs
// another kind of terminal calls start_kit again itself.
class OutputTest : public HostlinkTest {
 protected:
  void SetUp() override {
    HostlinkTest::SetUp();
    start_kit();
  }
};

const std::string kSeparator = "---:---:---:---:---:---:---:---:---:---:---:---:---:---:---:---";

// A backquote takes the one character after it: "`zq" shows "q" because z names no colour, and
// "a``b" shows "ab" because the second backquote is itself taken as the code. A lone backquote at
// the end shows nothing.
TEST_F(OutputTest, ColourPrintTurnsCodesIntoColours) {
  struct Case {
    std::string text, shown, trimmed;
  } cases[] = {
      {"`%Rex`n", attr(0x0F) + "Rex", "`%Rex`n"},
      {"Rex  \r\n", "Rex", "Rex"},
      {"a``b", "ab", "a``b"},
      {"end`", "end", "end`"},
      {"`zq", "q", "`zq"},
      {"`1a`9b`0c`!d`@e`#f`$g`%h",
       attr(1) + "a" + attr(9) + "b" + attr(10) + "c" + attr(11) + "d" + attr(12) + "e" + attr(13) +
           "f" + attr(14) + "g" + attr(15) + "h",
       "`1a`9b`0c`!d`@e`#f`$g`%h"},
  };
  for (auto& c : cases) {
    fresh_screen();
    // colour_print trims its argument in place, so it gets a copy and c.text stays whole for the
    // failure messages. The trim removes the line end but leaves the colour codes in the string.
    std::string text = c.text;
    colour_print(text);
    EXPECT_EQ(screen(), c.shown) << c.text;
    EXPECT_EQ(text, c.trimmed) << c.text;
  }
}

TEST_F(OutputTest, ColourCodesVanishOnAPlainTerminal) {
  start_kit(false);
  // Only the @ belongs to the code in "`@300", so the digits after it must survive.
  std::string text = "`%Rex`n found `@300";
  colour_print(text);
  EXPECT_EQ(composed(), "Rex found 300");
}

TEST_F(OutputTest, TrimRightRemovesOnlyCrLfAndBlanks) {
  char text[] = "a\tb \r\n \n";
  trim_right(text);
  EXPECT_STREQ(text, "a\tb");
  std::string all_blank = " \r\n";
  trim_right(all_blank);
  EXPECT_EQ(all_blank, "");
}

// The table holds plain function pointers; lambdas that capture nothing convert to them, which
// lets helpers with an argument share it.
TEST_F(OutputTest, HelpersDrawExactly) {
  struct Case {
    const char* what;
    void (*draw)();
    std::string shown;
  } cases[] = {
      {"separator", print_separator, attr(0x0C) + kSeparator + "\n\r"},
      {"hot key", [] { print_hotkey("T"); },
       attr(0x0C) + "(" + attr(0x0F) + "T" + attr(0x0C) + ")" + attr(0x0B)},
      {"paragraph", [] { print_para("G"); }, attr(0x03) + "G\n\r\n\r\n\r"},
      {"header", print_header,
       attr(0x0E) + "\n\r\n\rGrumbleby's BAR & GRILL v.2.00\n\r" + attr(0x0C) + kSeparator +
           "\n\r\n\r" + attr(0x0E)},
      {"pause", pause_key,
       attr(0x0B) + "(" + attr(0x03) + "PAW A KEY!" + attr(0x0B) + ")" + attr(0x0E) + "{K}" +
           "\n\r\n\r"},
  };
  for (const auto& c : cases) {
    fresh_screen();
    // pause_key needs a key to return. Assigning the input anew each round also keeps keys the
    // other helpers never read from piling up.
    line.input = "x";
    c.draw();
    EXPECT_EQ(screen(), c.shown) << c.what;
  }
}

TEST_F(OutputTest, PauseTakesExactlyOneKey) {
  line.input = "ab";
  pause_key();
  EXPECT_EQ(door_get_key(false), 'b');
}

// The width counts the commas: 1234567 has 7 digits and 2 commas, so 9. Negative numbers are not
// grouped, and INT32_MIN is listed because its positive value does not fit in an int32_t.
TEST_F(OutputTest, NumbersGroupFromOneThousand) {
  struct Case {
    int32_t value;
    const char* shown;
    int16_t width;
  } cases[] = {
      {0, "0", 1},
      {999, "999", 3},
      {1000, "1,000", 5},
      {12345, "12,345", 6},
      {100000, "100,000", 7},
      {123456, "123,456", 7},
      {999999, "999,999", 7},
      {1000000, "1,000,000", 9},
      {1234567, "1,234,567", 9},
      {INT32_MAX, "2,147,483,647", 13},
      {-5000, "-5000", 5},
      {INT32_MIN, "-2147483648", 11},
  };
  for (const auto& c : cases) {
    clear_sent();
    print_number(c.value);
    EXPECT_EQ(composed(), c.shown) << c.value;
    EXPECT_EQ(number_width(c.value), c.width) << c.value;
  }
}

TEST(RandomPickTest, EveryResultInRangeAndReached) {
  random_seed(12345);
  for (int16_t n : {1, 3, 6, 10, 12, 32}) {
    std::set<int16_t> seen;
    // Even for n = 32 each value is due about 625 times in 20000 picks, so a value never seen
    // means it cannot be reached.
    for (int i = 0; i < 20000; ++i) {
      const int16_t r = random_pick(n);
      ASSERT_GE(r, 1) << n;
      ASSERT_LE(r, n) << n;
      seen.insert(r);
    }
    // With every pick already held to 1..n, n distinct values can only be the whole range.
    EXPECT_EQ(seen.size(), static_cast<size_t>(n)) << n;
  }
  // An empty range still gives 1, the lowest pick.
  EXPECT_EQ(random_pick(0), 1);
}

TEST(RandomPickTest, OneSeedOneSequence) {
  random_seed(7);
  const int a = random_next(), b = random_next();
  random_seed(7);
  EXPECT_EQ(random_next(), a);
  EXPECT_EQ(random_next(), b);
  for (int i = 0; i < 1000; ++i) {
    const int v = random_next();
    ASSERT_TRUE(v >= 0 && v <= 32767) << v;
  }
}

TEST_F(OutputTest, IndecisionLineNamesThePlayerInHisColours) {
  const char* lines[] = {
      "Come on make up your mind,",
      "Quit wagging your tail and decide,",
      "Quit scratching and decide,",
      "Stop sniffing other dogs and choose,",
      "Take a moment from licking yourself and choose,",
      "Stop scratching fleas and make a choice,",
      "Stop chasing your tail and choose something,",
      "Don't just lay there! Get up and pick one,",
      "Quit being a flirt and make a decision,",
      "Stop hustling other dogs and choose,",
      "Stop trying to steal Bones from other dogs and decide,",
      "Quit drooling on the counter and decide,",
  };
  // A name of 38 characters: only its first 33 are shown.
  write_file("INFO.0", "1\r\n1\r\n0\r\n`4Rex" + std::string(34, 'x') + "\r\n");
  std::set<std::string> seen;
  // Twelve sentences over 300 rounds come up about 25 times each, so a missing one is no accident
  // of chance.
  for (int i = 0; i < 300; ++i) {
    fresh_screen();
    prompt_indecision();
    // The limit of 33 counts the colour code too: 2 for "`4", 3 for "Rex" and 28 of the x's, which
    // leaves 31 visible characters.
    const std::string tail =
        attr(0x0C) + " " + attr(0x04) + "Rex" + std::string(28, 'x') + attr(0x0E) + ".";
    const std::string shown = screen();
    // Without this check a short output would make the unsigned subtraction below wrap, and substr
    // would throw.
    ASSERT_GT(shown.size(), tail.size());
    ASSERT_EQ(shown.substr(shown.size() - tail.size()), tail);
    const std::string head = shown.substr(0, shown.size() - tail.size());
    ASSERT_EQ(head.substr(0, 4), attr(0x0E));
    seen.insert(head.substr(4));
  }
  // Equal sets prove both that each sentence turns up and that no other text does.
  EXPECT_EQ(seen, std::set<std::string>(std::begin(lines), std::end(lines)));
}

// The two files differ only in their sixth line, 1 against 2, and only 2 brings the greeting. The
// first call sends nothing, so the second can be compared without clearing the output.
TEST_F(OutputTest, RipGreetingOnlyForRipCallers) {
  write_file("INFO.0", "1\r\n1\r\n0\r\nRex\r\nrex\r\n1\r\n");
  rip_banner("Grumbleby");
  EXPECT_EQ(composed(), "");
  write_file("INFO.0", "1\r\n1\r\n0\r\nRex\r\nrex\r\n2\r\n");
  rip_banner("Grumbleby");
  EXPECT_EQ(composed(),
            "\n\r!|*|1K|w0005270T10|1B00000000LC0200000F080700000007000000|1U0202HP0Z0000\n\r"
            "!|1U026THP9N0000|W0|c00|Y03000300|@7304Grumbleby|#|#|#\n\r");
}

}  // namespace
