// The bar's scenes on a fake line: keys, texts, columns, draws and what
// reaches the host game.
#include "door/session/scenes.h"

#include <sys/stat.h>

#include <set>

#include "door/hostlink/info_file.h"
#include "door/hostlink/note_record.h"
#include "door/hostlink/output.h"
#include "door/hostlink/random.h"
#include "door/hostlink/visit.h"
#include "door/session/food.h"
#include "door/session/message_box.h"
#include "tests/os_traits.h"
#include "tests/session/fixture.h"

namespace {

using ScenesTest = SessionTest;

// The notes in NOTE.7, as records.
std::vector<NoteRecord> notes_of(const std::string& bytes) {
  std::vector<NoteRecord> notes;
  // A cut-off record at the end is left out, and an empty file gives no notes.
  for (size_t at = 0; at + NOTE_RECORD_SIZE <= bytes.size(); at += NOTE_RECORD_SIZE) {
    notes.push_back(decode_note_record(reinterpret_cast<const unsigned char*>(bytes.data() + at)));
  }
  return notes;
}

// The line of `screen` that holds `needle`, or "".
std::string line_with(const std::string& screen, const std::string& needle) {
  const size_t at = screen.find(needle);
  if (at == std::string::npos) return "";
  // The kit ends a line with "\n\r", so a line starts after the last '\r' before the needle and
  // stops at the next '\n'. Without a '\n' the count is huge and substr stops at the end of the
  // screen.
  const size_t line_end = screen.rfind('\r', at);
  const size_t start = line_end == std::string::npos ? 0 : line_end + 1;
  return screen.substr(start, screen.find('\n', at) - start);
}

size_t count_of(const std::string& text, const std::string& needle) {
  size_t n = 0;
  // Moves on by one character, so overlapping finds would count too.
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

// 0xC7 is 'G' plus 128, -57 is the same byte as a signed char, and 0x147 has 'G' in its low byte.
// All must give 0, so a key may not be masked to seven or eight bits before its range is checked.
TEST(MenuKeyTest, KeysAsMenusTakeThem) {
  struct Case {
    int key;
    int taken;
  } cases[] = {{'g', 'G'}, {'G', 'G'}, {'q', 'Q'}, {'z', 'Z'}, {'1', '1'}, {13, 13},
               {127, 127}, {128, 0},   {0xC7, 0},  {0x147, 0}, {-57, 0}};  // 0x147: not 'G'
  for (const auto& c : cases) EXPECT_EQ(menu_key(c.key), c.taken) << c.key;
}

TEST_F(ScenesTest, MealNamesFromTheMealFile) {
  start_kit();
  // Names are cut at 35 characters. If the rest of this 44-character line were not skipped, its
  // last nine would turn up as the second name.
  const std::string long_line = std::string(40, 'L') + "REST";
  const std::string very_long = std::string(60, 'V');
  // In the control-byte case the explicit length of 12 keeps the text after the NUL, which a plain
  // C string would lose.
  struct Case {
    const char* name;
    std::string file;  // "" for no file
    std::vector<std::string> names;
  } cases[] = {
      {"no file",
       "",
       {"Old Bone and Water", "Dog Bisciut and Milk", "Roadkill Pizza and Root Beer",
        "Hamburger and Pepsi", "Ribeye Strak and Ice Tea"}},
      {"three lines, the second empty",
       "`!Soup\r\n\r\nStew  \r\n",
       {"`!Soup", "Dog Bisciut and Milk", "Stew", "Hamburger and Pepsi",
        "Ribeye Strak and Ice Tea"}},
      {"a line of blanks is an empty name",
       "A\r\n   \r\nC\r\nD\r\nE\r\nF\r\n",
       {"A", "", "C", "D", "E"}},
      {"long lines are cut, their rest skipped",
       long_line + "\r\n" + very_long + "\nThird\r\n",
       {std::string(35, 'L'), std::string(35, 'V'), "Third", "Hamburger and Pepsi",
        "Ribeye Strak and Ice Tea"}},
      {"control bytes are garbage",
       std::string("A\x1b[2J\r\nB\0C\r\n", 12) + "\x01\x02\r\n",
       {"Old Bone and Water", "Dog Bisciut and Milk", "Roadkill Pizza and Root Beer",
        "Hamburger and Pepsi", "Ribeye Strak and Ice Tea"}},
  };
  for (const auto& c : cases) {
    // Without this the "no file" case, or a later one, could read a file from an earlier round.
    std::filesystem::remove(path("MEAL.DAT"));
    if (!c.file.empty()) write_file("MEAL.DAT", c.file);
    for (int16_t n = 1; n <= 5; ++n) EXPECT_EQ(meal_name(n), c.names[n - 1]) << c.name << " " << n;
  }
}

// A FIFO or a directory named MEAL.DAT is no meal file: the default names,
// at once (a FIFO nobody writes held the node past every hang-up before).
TEST_F(ScenesTest, MealFileThatIsNoPlainFileGivesTheDefaultNames) {
  for (const bool fifo : {true, false}) {
    if (fifo && !os_traits::kHasFifos) continue;  // platform_win32_test has its pipes
    std::filesystem::remove(path("MEAL.DAT"));
    if (fifo) {
      // A failed mkfifo must stop the test: with nothing at the path, the default names would come
      // up anyway and prove nothing.
      ASSERT_EQ(mkfifo(path("MEAL.DAT").c_str(), 0666), 0);
    } else {
      std::filesystem::create_directory(path("MEAL.DAT"));
    }
    EXPECT_EQ(meal_name(1), "Old Bone and Water") << (fifo ? "FIFO" : "directory");
  }
}

// A price is the base times the level, 250 * 3 = 750. The prefix takes 12 columns; name and price
// share the other 44, so 18 letters and 3 digits leave 23 blanks.
TEST_F(ScenesTest, MenuRowsRightAlignPricesInColumn56) {
  write_info(3, 12000);
  start_kit();
  write_file("MEAL.DAT", "Old Bone and Water\r\n" + std::string(35, 'N') + "\r\n");
  menu_row("A", 1, 250);
  menu_row("B", 2, 500);
  menu_row("E", 5, 1250);
  std::string screen = text();
  EXPECT_EQ(line_with(screen, "(A)"),
            "        (A) Old Bone and Water" + std::string(23, ' ') + "750");
  EXPECT_EQ(line_with(screen, "(B)"), "        (B) " + std::string(35, 'N') + "    1,500");
  EXPECT_EQ(line_with(screen, "(E)").size(), 56u);
  EXPECT_EQ(line_with(screen, "(E)").substr(50), " 3,750");

  // The kit stays up while INFO.0 changes, so the next row must show the new level: 1250 * 10000 =
  // 12,500,000.
  write_info(10000, 12000);  // 35 + "12,500,000" needs 45 columns: no blanks, no fault
  clear_screen();
  menu_row("B", 2, 1250);
  EXPECT_EQ(line_with(text(), "(B)"), "        (B) " + std::string(35, 'N') + "12,500,000");
}

TEST_F(ScenesTest, FoodMenuAtLevelThree) {
  write_info(3, 2000);
  visit.bones_in_paw = 2000;
  start_kit(std::string("\r") + "q");  // Enter redraws, q leaves
  order_food();
  const std::string screen = text();
  EXPECT_EQ(count_of(screen, "What will you have today?"), 2u);
  EXPECT_NE(screen.find("          Mrals" + std::string(36, ' ') + "Bones\n\r"), std::string::npos);
  // All five prices are listed, even the three above the 2,000 bones in paw.
  for (const char* price : {"750", "1,500", "2,250", "3,000", "3,750"}) {
    EXPECT_NE(screen.find(std::string(price) + "\n\r"), std::string::npos) << price;
  }
  EXPECT_NE(screen.find("BONES IN PAW: 2,000"), std::string::npos);
  EXPECT_EQ(visit.meal_count, 0);
}

TEST_F(ScenesTest, TooPoorForCThenServedA) {
  write_info(3, 2000);
  visit.bones_in_paw = 2000;
  // C: too-poor box and its pause; then the menu again: A, the award's pause.
  start_kit("Cx");
  order_food();
  EXPECT_NE(text().find("You do not have enough bones to make the purchase!"), std::string::npos);
  EXPECT_EQ(visit.meal_count, 0);
  EXPECT_EQ(visit.bones_in_paw, 2000);
  EXPECT_FALSE(exists("NOTE.7"));

  // The same kit and visit go on, so the bones and meal count carry over from the refused order:
  // 2,000 - 750 = 1,250.
  line.input = "Ax";
  order_food();
  EXPECT_EQ(visit.meal_count, 1);
  EXPECT_EQ(visit.bones_in_paw, 1250);  // the meal is paid
  const auto notes = notes_of(read_file("NOTE.7"));
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(note_field_text(notes[0].bones_code), "`G-750");
  // No seed is set here, so every outcome of the draw has to be allowed; the last three are the
  // level times 1, 2 or 3.
  const std::set<std::string> allowed = {"`a1", "`}3", "`}6", "`}9"};  // served, or spoiled
  EXPECT_TRUE(allowed.count(note_field_text(notes[0].change_code)))
      << note_field_text(notes[0].change_code);

  clear_screen();
  line.input = "x";
  order_food();  // a second order: only the push-luck box
  EXPECT_NE(text().find("Don't push your luck and get Grumbleby mad at you!"), std::string::npos);
  EXPECT_EQ(text().find("What will you have today?"), std::string::npos);
  EXPECT_EQ(notes_of(read_file("NOTE.7")).size(), 1u);
}

TEST_F(ScenesTest, MealBGivesOneToThreeTimesTheLevel) {
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    // A second order in the same visit gets only the push-luck box, so each seed needs a new visit
    // and an empty NOTE.7.
    fresh();
    write_info(10, 100000);
    visit.bones_in_paw = 100000;
    // '?' is no choice on the menu and must be passed over without using up the order; B then
    // costs 500 * 10 = 5,000.
    start_kit("?Bx");
    random_seed(seed);
    order_food();
    const auto notes = notes_of(read_file("NOTE.7"));
    ASSERT_EQ(notes.size(), 1u);
    const std::string code = note_field_text(notes[0].change_code);
    const std::set<std::string> allowed = {"`E10", "`E20", "`E30", "`}10", "`}20", "`}30"};
    EXPECT_TRUE(allowed.count(code)) << code;
    EXPECT_EQ(note_field_text(notes[0].bones_code), "`G-5000");
  }
}

// Draws the talk until an outcome of the wanted kind comes up.
class TalkTest : public ScenesTest {
 protected:
  // Collects the change codes of 40 seeded talks, each in a fresh visit because a visit allows one
  // talk. Callers check every code against the allowed set, and some also that a reward came up.
  std::set<std::string> talk_codes(int level, int fleas) {
    std::set<std::string> seen;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
      fresh();
      write_info(level, 12000, fleas);
      visit.bones_in_paw = 12000;
      start_kit("x");
      random_seed(seed);
      talk_to_barkeeper();
      EXPECT_EQ(visit.talk_count, 1);
      const auto notes = notes_of(read_file("NOTE.7"));
      EXPECT_EQ(notes.size(), 1u);
      // ASSERT_EQ cannot be used in a function that returns a value, so the check above does not
      // stop the round and notes[0] needs this guard.
      if (!notes.empty()) seen.insert(note_field_text(notes[0].change_code));
      EXPECT_NE(text().find("You spend many hours conversing with Grumbleby."), std::string::npos);
    }
    return seen;
  }
};

// 49 is the last flea count that still earns bones: level 7 * 100 * 1 to 3 gives 700 to 2,100. The
// other codes are the level times 1 to 3.
TEST_F(TalkTest, FleasFortyNineFindBonesOrAcquireFleas) {
  const auto seen = talk_codes(7, 49);
  const std::set<std::string> allowed = {"`G700", "`G1400", "`G2100", "`}7", "`}14", "`}21"};
  for (const auto& code : seen) EXPECT_TRUE(allowed.count(code)) << code;
  // Without this the test would pass even if all 40 talks ended badly.
  EXPECT_TRUE(seen.count("`G700") || seen.count("`G1400") || seen.count("`G2100"));
}

// From 50 fleas on, the reward is a negative flea change of the level times 1 to 3, in place of
// bones.
TEST_F(TalkTest, FleasFiftyLoseFleasWhenWorthy) {
  const auto seen = talk_codes(7, 50);
  const std::set<std::string> allowed = {"`}-7", "`}-14", "`}-21", "`}7", "`}14", "`}21"};
  for (const auto& code : seen) EXPECT_TRUE(allowed.count(code)) << code;
  EXPECT_TRUE(seen.count("`}-7") || seen.count("`}-14") || seen.count("`}-21"));
}

TEST_F(TalkTest, BonesAtHighLevelsFormedIn32Bits) {
  const auto seen = talk_codes(200, 0);  // 16 bits would wrap 40,000 and 60,000
  const std::set<std::string> allowed = {"`G20000", "`G40000", "`G60000",
                                         "`}200",   "`}400",   "`}600"};
  for (const auto& code : seen) EXPECT_TRUE(allowed.count(code)) << code;
  // Every outcome comes up, the two that 16 bits would wrap included: the
  // rows above alone pass on a build that never draws them.
  EXPECT_EQ(seen, allowed);
}

TEST_F(TalkTest, RewardsAtHugeLevelsAreHeldTo32Bits) {
  // 10,000,000: read in 16 bits it was -27,008, a negative reward.
  const auto seen = talk_codes(10000000, 0);
  const std::set<std::string> allowed = {"`G1000000000", "`G2000000000", "`G2147483647",
                                         "`}10000000",   "`}20000000",   "`}30000000"};
  for (const auto& code : seen) EXPECT_TRUE(allowed.count(code)) << code;
  // The held reward among them: 300 times the level is past 32 bits, where a
  // 32-bit long would wrap it negative and a 64-bit one would not hold it.
  EXPECT_EQ(seen, allowed);
}

TEST_F(ScenesTest, SecondTalkShowsOnlyThePushLuckBox) {
  write_info(3, 12000);
  visit.bones_in_paw = 12000;
  // Stands for an earlier talk, so the scene must stop at the box and write no note.
  visit.talk_count = 1;
  start_kit("x");
  talk_to_barkeeper();
  EXPECT_EQ(text().find("conversing"), std::string::npos);
  EXPECT_NE(text().find("Don't push your luck"), std::string::npos);
  EXPECT_FALSE(exists("NOTE.7"));
}

TEST_F(ScenesTest, ServerNameHoldsForTheVisit) {
  const std::set<std::string> waiters = {"Rover", "Shep", "Fido", "Brutus", "Jack", "Ferdinand"};
  write_info(3, 12000, 0, 1);
  start_kit();
  say_server(0);
  // The name is drawn at random, so the first one shown is kept and the later call must repeat it.
  const std::string name = text();
  EXPECT_TRUE(waiters.count(name)) << name;
  clear_screen();
  say_server(1);
  say_server(2);
  EXPECT_EQ(text(), name + "waiter");

  write_info(3, 12000, 0, 2);  // neither list: the texts leave the staff out
  clear_screen();
  say_server(1);
  say_server(2);
  EXPECT_EQ(text(), "");
}

TEST_F(ScenesTest, EntranceKeys) {
  write_info(3, 1234567);
  visit.bones_in_paw = 1234567;
  // A high byte, an escape sequence and a stray letter redraw; g goes in,
  // Enter talks (story, award pause), R quits the bar (echo Q), q leaves (echo R).
  start_kit(std::string("\xe9\x1b[AZg\rxRq"));
  entrance_scene();
  const std::string screen = text();
  EXPECT_NE(screen.find("Bones in PAW: 1,234,567"), std::string::npos);
  // One drawing on arrival and one after each of the three ignored inputs make at least four; the
  // escape sequence counts as a single input.
  EXPECT_GE(count_of(screen, "You are tired and in need of a bit of refreshment."), 4u);
  // The bar is drawn on going in and again after the talk.
  EXPECT_EQ(count_of(screen, "As you walk in to the new establishment"), 2u);
  EXPECT_EQ(visit.talk_count, 1);
  EXPECT_NE(screen.find("G\n\r\n\r\n\r"), std::string::npos);
  EXPECT_NE(screen.find("T\n\r\n\r\n\r"), std::string::npos);
  EXPECT_NE(screen.find("Q\n\r\n\r\n\r"), std::string::npos);
  EXPECT_TRUE(screen.size() > 2 && screen.substr(screen.size() - 7) == "R\n\r\n\r\n\r");
  EXPECT_TRUE(line.input.empty());
}

TEST_F(ScenesTest, MessageBoxBytes) {
  start_kit("x");
  show_message_box(MSG_TURNS_USED_UP);
  // The frame is as wide as the text with a blank on each side, 50 + 2 = 52; another text length
  // would need another width.
  const std::string frame(52, '\xcd');
  std::string lines;
  for (int i = 0; i < 11; ++i) lines += "\n\r";
  lines += std::string(12, ' ') + "\xc9" + frame + "\xbb\n\r";
  lines +=
      std::string(12, ' ') + "\xba Maximum turns for today! Call back again tomorrow! \xba\n\r";
  lines += std::string(12, ' ') + "\xc8" + frame + "\xbc";
  for (int i = 0; i < 10; ++i) lines += "\n\r";
  lines += "(PAW A KEY!)";
  // Only the start is compared, so whatever is sent after the key prompt is left open.
  EXPECT_EQ(text().substr(0, lines.size()), lines);
}

}  // namespace
