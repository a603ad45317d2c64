// The title and closing screens, byte for byte.
#include "door/hostlink/screens.h"

#include <deque>

#include "door/kit/door.h"
#include "door/kit/kit_state.h"
#include "door/kit/line/line.h"
#include "door/kit/test_seams.h"
#include "tests/hostlink/fixture.h"

namespace {

// A line whose input comes in bursts: an empty burst is a moment with
// nothing to read, so keys typed while drawing can be told from later ones.
class BurstLine : public DoorLine {
 public:
  std::string sent;
  std::deque<std::string> bursts;
  bool send(const char* data, size_t size) override {
    sent.append(data, size);
    return true;
  }
  int receive(char* buffer, size_t size, int /*timeout_ms*/) override {
    if (bursts.empty()) return 0;
    std::string burst = bursts.front();
    bursts.pop_front();
    const size_t n = std::min(size, burst.size());
    burst.copy(buffer, n);
    if (n < burst.size()) bursts.push_front(burst.substr(n));
    return static_cast<int>(n);
  }
};

const std::string kBlue = attr(0x09), kBlack = attr(0x00);
const std::string kMargin(19, ' ');

std::string border(char left, char right) {
  return kMargin + kBlue + left + std::string(40, '\xCD') + right + kBlack;
}

// A box row; `inside` starts with its colour, or is empty for a blank row.
std::string row(const std::string& inside) {
  const std::string content = inside.empty() ? std::string(40, ' ') : inside + kBlue;
  return kMargin + kBlue + "\xBA" + content + "\xBA" + kBlack + "\n\r";
}

class ScreensTest : public HostlinkTest {
 protected:
  void SetUp() override {
    HostlinkTest::SetUp();
    door_reset_for_tests();
    door_use_line(&burst);
    start_kit();
    burst.sent.clear();
  }
  void set_title(const char* title) {
    std::snprintf(door_control.program_name, sizeof door_control.program_name, "%s", title);
  }
  BurstLine burst;
};

TEST(CentringTest, OddLengthsPutTheExtraBlankOnTheLeft) {
  EXPECT_EQ(centre_padding(std::string(30, 'x')), 5);
  EXPECT_EQ(centre_padding(std::string(29, 'x')), 6);
  EXPECT_EQ(centre_padding(std::string(40, 'x')), 0);
  EXPECT_EQ(centre_padding(std::string(50, 'x')), 0);
  EXPECT_EQ(centre_padding(""), 20);
}

TEST_F(ScreensTest, TitleScreenDrawsTheBoxAndWaitsForAFreshKey) {
  const std::string title = "Grumbleby's BAR & GRILL v.2.00";  // 30 characters
  const std::string notice = "(c) The TAVR team";              // 17 characters
  burst.bursts = {"typed ahead", "", "k", "next"};
  title_screen();
  const std::string green = attr(0x0A), magenta = attr(0x0D);
  const std::string expected =
      "\n\r\n\r\n\r\n\r" + border('\xC9', '\xBB') + "\n\r" + row("") +
      row(green + std::string(5, ' ') + title + std::string(5, ' ')) +
      row(green + std::string(12, ' ') + notice + std::string(11, ' ')) + row("") +
      row(magenta + std::string(11, ' ') + "An IGM for Pawlands" + std::string(10, ' ')) +
      border('\xC8', '\xBC') + "\n\r\n\r" + attr(0x0B) + std::string(38, ' ') + "\n\r\n\r" + "(" +
      attr(0x03) + "PAW A KEY!" + attr(0x0B) + ")" + attr(0x0E) + "{K}\n\r\n\r";
  EXPECT_EQ(screen_of(burst.sent), expected);
  // The pause took the key pressed after the drawing, not the ones before.
  EXPECT_EQ(door_get_key(false), 'n');
}

TEST_F(ScreensTest, TitleOfTwentyNineCharactersGetsSixBlanksBefore) {
  set_title("Grumbleby's BAR & GRILL v.2.0");
  burst.bursts = {"", "k"};
  title_screen();
  const std::string expected_row =
      row(attr(0x0A) + std::string(6, ' ') + "Grumbleby's BAR & GRILL v.2.0" + std::string(5, ' '));
  EXPECT_NE(screen_of(burst.sent).find(expected_row), std::string::npos);
}

TEST_F(ScreensTest, ClosingScreenWaitsTwoSecondsWithoutAKey) {
  burst.bursts = {"typed"};
  const int64_t before = clock.now_ms;
  closing_screen();
  const std::string cyan = attr(0x0B);
  // The last colour stays with the kit until text shows it (the way out
  // drops it for the hand-back).
  EXPECT_EQ(screen_of(burst.sent + kit().out),
            "\n\r\n\r\n\r\n\r" + cyan + kMargin + "Grumbleby's BAR & GRILL v.2.00\n\r" + kMargin +
                "(c) The TAVR team\n\r\n\r\n\r" + attr(0x0E) + std::string(15, ' ') +
                "An IGM for Pawlands.\n\r\n\r\n\r\n\r" + cyan + std::string(23, ' ') +
                "Now returning to: " + attr(0x8C) + "Pawlands\n\r\n\r\n\r\n\r\n\r\n\r" + cyan);
  EXPECT_EQ(clock.now_ms - before, 2000);
  EXPECT_TRUE(burst.bursts.empty());  // keys typed meanwhile are dropped
}

}  // namespace
