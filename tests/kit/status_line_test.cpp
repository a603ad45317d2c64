// The sysop's status line in the four styles, and the paging window.
#include "door/kit/watch/status_line.h"

#include <gtest/gtest.h>

namespace {

using S = StatusStyle;

// A drop file without a location (DOOR32.SYS has none) leaves out the
// words that would join it to the name.
TEST(StatusLine, EachStyleShowsEveryFieldInItsOwnLayout) {
  struct Case {
    S style;
    const char* location;
    const char* text;
    uint8_t attribute;
  };
  const Case cases[] = {
      {S::standard, "Dogtown",
       "Sam Spaniel of Dogtown                   (PAGE ON)  Time: 42    Grumbleby's Bar &", 0x70},
      {S::remote_access, "Dogtown",
       "Sam Spaniel              Dogtown            Left: 42 min   (PAGE ON)  Grumbleby's", 0x1F},
      {S::wildcat, "Dogtown",
       "Grumbleby's Bar & Gr | Sam Spaniel          | Dogtown     | 42 mins (PAGE ON)   ", 0x3E},
      {S::pcboard, "Dogtown",
       "(42) Sam Spaniel - Dogtown                         (PAGE ON)  Grumbleby's Bar & G", 0x30},
      {S::standard, "",
       "Sam Spaniel                              (PAGE ON)  Time: 42    Grumbleby's Bar &", 0x70},
      {S::pcboard, "",
       "(42) Sam Spaniel                                   (PAGE ON)  Grumbleby's Bar & G", 0x30},
  };
  for (const Case& c : cases) {
    // The last field is longer than the room any style leaves it, so the rows also check where it
    // is cut: wildcat puts it first and keeps 20 characters, "Grumbleby's Bar & Gr".
    const StatusFields fields{"Sam Spaniel", c.location, 42, true,
                              "Grumbleby's Bar & Grill v.2.00, Freeware from the TAVR team"};
    const StatusLine line = status_line(c.style, fields);
    // The expected literal is trimmed to 80 characters, so a row typed past the edge still
    // compares; the size check then holds the line to a full 80 columns, padding included.
    EXPECT_EQ(line.text, std::string(c.text).substr(0, 80)) << static_cast<int>(c.style);
    EXPECT_EQ(line.text.size(), 80u);
    EXPECT_EQ(line.attribute, c.attribute);
  }
}

TEST(StatusLine, LongFieldsAreCutAndPagingOffShows) {
  // 35 and 25 characters are the widest name and location a drop file may yield, and 1440 minutes
  // (a day) the longest time. Even then the time and the paging state, one character longer when
  // off, must survive the cutting.
  const StatusFields fields{std::string(35, 'N'), std::string(25, 'L'), 1440, false, "status"};
  for (S style : {S::standard, S::remote_access, S::wildcat, S::pcboard}) {
    const StatusLine line = status_line(style, fields);
    EXPECT_EQ(line.text.size(), 80u) << static_cast<int>(style);
    EXPECT_NE(line.text.find("(PAGE OFF)"), std::string::npos) << line.text;
    EXPECT_NE(line.text.find("1440"), std::string::npos) << line.text;
  }
}

TEST(StatusLine, PagingWindowMayPassMidnight) {
  struct Case {
    int start, end, now;
    bool open;
  };
  // Minutes since midnight, start included and end excluded: 480 to 1320 is 8:00 to 22:00, open at
  // 1319 and shut at 1320. A start after the end wraps, so 1320 to 390 is open at 1380 and 389 but
  // not at noon (720). Equal ends leave paging open.
  const Case cases[] = {
      {480, 1320, 479, false},  {480, 1320, 480, true},  {480, 1320, 1319, true},
      {480, 1320, 1320, false}, {1320, 390, 1380, true}, {1320, 390, 389, true},
      {1320, 390, 390, false},  {1320, 390, 720, false}, {600, 600, 0, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(paging_open(c.start, c.end, c.now), c.open)
        << c.start << "-" << c.end << " at " << c.now;
  }
}

}  // namespace
