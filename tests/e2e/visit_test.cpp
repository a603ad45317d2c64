// Whole visits: in and out, the talk, the food order, and what the host
// game receives in NOTE.7, TAVR.DAT and PWL.NWS.
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <set>

#include "door/hostlink/note_record.h"
#include "door/hostlink/share.h"
#include "door/hostlink/turn_record.h"
#include "tests/e2e/door.h"
#include "tests/harness/other_user.h"

namespace {

using VisitTest = DoorTest;

const std::string kDogName = "`$Biscuit `7the `@Bold";
const std::string kHeading = std::string("Grumbleby's BAR & GRILL`%: NEWS FLASH!") +
                             "`n`@---:---:---:---:---:---:---:---:---:---:---:---:---`n";

// The text between `before` and `after` in `text`.
std::string between(const std::string& text, const std::string& before, const std::string& after) {
  const size_t start = text.find(before);
  if (start == std::string::npos) return "";
  const size_t end = text.find(after, start + before.size());
  return end == std::string::npos ? ""
                                  : text.substr(start + before.size(), end - start - before.size());
}

TEST_F(VisitTest, InAndOutWithMashedKeys) {
  write_settings(4, 1);
  Dog dog;
  dog.bones = 750;  // exactly the cheapest meal at level 3
  dog.staff = 1;
  write_info(dog);
  start();
  ASSERT_TRUE(enter());
  EXPECT_NE(since_key().find("Bones in PAW: 750\n\r"), std::string::npos);
  const std::string server = between(since_key(), "is the \n\rgentle ", ", saying:");
  const std::set<std::string> waiters = {"Rover", "Shep", "Fido", "Brutus", "Jack", "Ferdinand"};
  EXPECT_TRUE(waiters.count(server)) << server;

  // Keys not on the menu (high bytes, arrow and function keys, letters)
  // redraw the scene once each.
  for (const char* key : {"\xff", "\xe9", "\x1b[A", "\x1b[15~", "x", "7"}) {
    ASSERT_TRUE(press(key, "eturn to Streets")) << key;
  }
  ASSERT_TRUE(press("g", "rder your food"));
  EXPECT_NE(since_key().find("at the bar. " + server + ", the waiter, that waits on you"),
            std::string::npos);
  EXPECT_NE(since_key().find(server + " begins speaking,"), std::string::npos);
  ASSERT_TRUE(press("\x1b[B", "rder your food"));
  ASSERT_TRUE(press("r", "eturn to Streets"));  // "R" quits the bar with the echo "Q"
  EXPECT_EQ(since_key().find("Q\n\r\n\r\n\r"), 0u) << since_key().substr(0, 40);
  ASSERT_TRUE(press("Q", "Now returning to: "));  // "Q" leaves with the echo "R"
  EXPECT_EQ(since_key().find("R\n\r\n\r\n\r"), 0u);
  EXPECT_EQ(door->wait_exit(kWaitMs), 0);

  const std::string all = plain(door->raw());
  EXPECT_EQ(count_of(all, "You are tired and in need of a bit of refreshment."), 8u);
  EXPECT_EQ(count_of(all, "As you walk in to the new establishment"), 2u);
  EXPECT_FALSE(dir.exists("NOTE.7"));
  EXPECT_FALSE(dir.exists("PWL.NWS"));

  TurnRecord visit{};
  std::snprintf(visit.name, sizeof visit.name, "%s", "Sam Spaniel");
  visit.day = static_cast<int16_t>(today());
  visit.turns = 1;
  const auto bytes = encode_turn_record(visit);
  EXPECT_EQ(dir.read_file("TAVR.DAT"), std::string(bytes.begin(), bytes.end()));
}

// The shipped TAVR.EXE, whose pauses run on the real clock (every other
// visit runs the test build): the closing screen stays about two seconds.
TEST_F(VisitTest, ShippedProgramHoldsTheClosingScreenTwoSeconds) {
  exe = dir.install(harness::shipped_program("TAVR.EXE"));
  ASSERT_FALSE(exe.empty());
  write_settings(4, 0);
  write_info(Dog{});
  start();
  ASSERT_TRUE(enter());
  ASSERT_TRUE(press("r", "Now returning to: "));
  const auto closing = std::chrono::steady_clock::now();
  EXPECT_EQ(door->wait_exit(kWaitMs), 0);
  const auto shown = std::chrono::steady_clock::now() - closing;
  EXPECT_GE(shown, std::chrono::milliseconds(1500));
  EXPECT_LT(shown, std::chrono::milliseconds(kWaitMs));
}

// One talk, then a second one that only shows the push-luck box.
class TalkVisitTest : public DoorTest {
 protected:
  std::string talk(int fleas) {
    write_settings(4, 0);
    Dog dog;
    dog.fleas = fleas;
    write_info(dog);
    start();
    EXPECT_TRUE(enter());
    EXPECT_TRUE(press("G", "rder your food"));
    EXPECT_TRUE(press("\r", "PAW A KEY!"));  // Enter talks
    EXPECT_NE(since_key().find("You spend many hours conversing with Grumbleby."),
              std::string::npos);
    EXPECT_NE(since_key().find(" worthy!!!\n\r\n\r"), std::string::npos);
    EXPECT_TRUE(press(" ", "rder your food"));
    EXPECT_TRUE(press("T", "Don't push your luck and get Grumbleby mad at you!"));
    EXPECT_EQ(since_key().find("conversing"), std::string::npos);
    EXPECT_TRUE(press(" ", "rder your food"));
    EXPECT_EQ(leave_bar(), 0);
    EXPECT_FALSE(dir.exists("PWL.NWS"));  // news off
    const auto all = notes();
    EXPECT_EQ(all.size(), 1u);
    return all.empty() ? "" : note_field_text(all[0].change_code);
  }
};

TEST_F(TalkVisitTest, FleasFortyNineFindBonesWhenWorthy) {
  const std::set<std::string> allowed = {"`G300", "`G600", "`G900", "`}3", "`}6", "`}9"};
  const std::string code = talk(49);
  EXPECT_TRUE(allowed.count(code)) << code;

  // The note field by field: NUL padding, heading, codes, message.
  const std::string bytes = dir.read_file("NOTE.7");
  ASSERT_EQ(bytes.size(), NOTE_RECORD_SIZE);
  auto field = [&](size_t at, size_t width, const std::string& text) {
    return bytes.substr(at, width) == text + std::string(width - text.size(), '\0');
  };
  EXPECT_EQ(bytes.substr(0, 2), std::string(2, '\0'));
  EXPECT_TRUE(field(2, 16, code));
  EXPECT_TRUE(field(18, 16, "`G0"));  // a talk costs nothing
  EXPECT_TRUE(field(34, 16, "0"));
  EXPECT_TRUE(field(50, 165, kHeading));
  const std::string text = note_field_text(notes()[0].text);
  EXPECT_TRUE(field(215, 500, text));
  const bool found = code.rfind("`G", 0) == 0;
  const std::string amount = code.substr(2);  // after "`G" or "`}"
  EXPECT_EQ(text, "`9" + kDogName + (found ? "`# found `@" : "`$ aquired `@") + amount +
                      (found ? "`% bones!  `n" : "`% fleas!  `n"));
}

TEST_F(TalkVisitTest, FleasFiftyLoseFleasWhenWorthy) {
  const std::set<std::string> allowed = {"`}-3", "`}-6", "`}-9", "`}3", "`}6", "`}9"};
  const std::string code = talk(50);
  EXPECT_TRUE(allowed.count(code)) << code;
}

TEST_F(VisitTest, FoodOrderAtLevelThreeWithTwoThousandBones) {
  write_settings(4, 1);
  Dog dog;
  dog.bones = 2000;
  write_info(dog);
  dir.write_file("MEAL.DAT", "Soup of the Day\r\n\r\nStew\r\n");  // three lines, the second empty
  start();
  ASSERT_TRUE(enter());
  ASSERT_TRUE(press("g", "rder your food"));
  ASSERT_TRUE(press("o", "BONES IN PAW: "));
  ASSERT_TRUE(see("2,000"));
  const struct {
    const char* letter;
    const char* name;
    const char* price;
  } rows[] = {
      {"(A)", "Soup of the Day", "750"},
      {"(B)", "Dog Bisciut and Milk", "1,500"},
      {"(C)", "Stew", "2,250"},
      {"(D)", "Hamburger and Pepsi", "3,000"},
      {"(E)", "Ribeye Strak and Ice Tea", "3,750"},
  };
  door->pump(200);
  for (const auto& r : rows) {
    int row = -1;
    for (int i = 0; i < door->rows(); ++i) {
      if (door->find_column(i, r.letter) == 8) row = i;
    }
    ASSERT_GE(row, 0) << r.letter << "\n" << door->screen_text();
    const std::string shown = door->row_text(row);
    EXPECT_EQ(shown.size(), 56u) << shown;  // the price ends in column 56
    EXPECT_EQ(shown.substr(0, 12 + strlen(r.name)),
              std::string("        ") + r.letter + " " + r.name);
    EXPECT_EQ(shown.substr(56 - strlen(r.price)), r.price);
    EXPECT_EQ(door->fg(row, 55), 15);
    EXPECT_EQ(door->fg(row, 9), 15);  // the hot key's letter
    EXPECT_EQ(door->fg(row, 8), 12);
  }
  // On a terminal whose own colours are dark on light, nothing may be left
  // to them: every character drawn has its colours set.
  for (int row = 0; row < door->rows(); ++row) {
    for (int col = 0; col < door->cols(); ++col) {
      if (door->cell_text(row, col) == " ") continue;
      ASSERT_FALSE(door->default_colour(row, col)) << "row " << row << " column " << col << "\n"
                                                   << door->screen_text();
    }
  }

  for (const char* dear : {"c", "D", "e"}) {
    ASSERT_TRUE(press(dear, "You do not have enough bones to make the purchase!")) << dear;
    ASSERT_TRUE(press(" ", "rder your food")) << dear;  // back in the bar, nothing paid
    ASSERT_TRUE(press("O", "BONES IN PAW: ")) << dear;
    ASSERT_TRUE(see("2,000")) << dear;
  }
  EXPECT_FALSE(dir.exists("NOTE.7"));
  ASSERT_TRUE(press("a", "PAW A KEY!"));
  EXPECT_EQ(since_key().find("A\n\r\n\r\n\r"), 0u);
  ASSERT_TRUE(press(" ", "rder your food"));
  ASSERT_TRUE(press("o", "Don't push your luck and get Grumbleby mad at you!"));
  EXPECT_EQ(since_key().find("What will you have today?"), std::string::npos);
  ASSERT_TRUE(press(" ", "rder your food"));
  ASSERT_TRUE(press("q", "eturn to Streets"));
  EXPECT_NE(since_key().find("Bones in PAW: 1,250"), std::string::npos);  // the meal was paid
  ASSERT_TRUE(press("r", "Now returning to: "));
  EXPECT_EQ(door->wait_exit(kWaitMs), 0);
  const std::string& raw = door->raw();
  EXPECT_EQ(raw.substr(raw.size() - 4), "\x1b[0m") << "the board's colours not given back";

  const auto all = notes();
  ASSERT_EQ(all.size(), 1u);
  const std::set<std::string> allowed = {"`a1", "`}3", "`}6", "`}9"};  // served or spoiled
  EXPECT_TRUE(allowed.count(note_field_text(all[0].change_code)));
  EXPECT_EQ(note_field_text(all[0].bones_code), "`G-750");

  // News on: one entry of two lines, CR LF ends, the message without its ending.
  std::string message = note_field_text(all[0].text);
  ASSERT_EQ(message.substr(message.size() - 5), "!  `n");
  message.resize(message.size() - 5);
  EXPECT_EQ(dir.read_file("PWL.NWS"), "`!" + message + "`0 in `$Grumbleby's BAR & GRILL`!!\r\n" +
                                          std::string(28, ' ') + "`@---`$:`@---`$:`@---`$\r\n");
}

// The award whose note is lost is reported on a line of its own, and the
// news never tells of what the host game will not pay.
TEST_F(VisitTest, NoteFileThatCannotBeOpenedLetsTheVisitGoOn) {
  write_settings(4, 1);
  write_info(Dog{});
  std::filesystem::create_directory(dir.file("NOTE.7"));  // no file can be opened there
  start();
  ASSERT_TRUE(enter());
  ASSERT_TRUE(press("g", "rder your food"));
  const std::string message = "Can't open file: " + dir.file("NOTE.7") + ".";
  ASSERT_TRUE(press("t", message));
  ASSERT_TRUE(see("PAW A KEY!"));
  EXPECT_NE(since_key().find(message + "\n\r---:---"), std::string::npos)
      << ::testing::PrintToString(since_key());
  ASSERT_TRUE(press(" ", "rder your food"));
  EXPECT_EQ(leave_bar(), 0);
  EXPECT_FALSE(dir.exists("PWL.NWS"));
}

// The README's set-up: the door and host directory given to the board's
// user, the door run as root. Links the board's user plants there to
// root's files are not followed; the files stay as they were.
TEST_F(VisitTest, RunAsRootLinksOfTheBoardsUserAreNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  harness::TestDir system;
  ASSERT_TRUE(system.write_file("notes", "root's notes"));
  ASSERT_TRUE(system.write_file("news", "root's news"));
  ASSERT_TRUE(system.write_file("ledger", "root's ledger"));
  write_settings(4, 1);
  write_info(Dog{});
  ASSERT_EQ(chown(dir.path().c_str(), harness::kNobody, harness::kNogroup), 0);
  ASSERT_TRUE(harness::as_nobody([&] {
    std::error_code ec;
    std::filesystem::create_symlink(system.file("notes"), dir.file("NOTE.7"), ec);
    std::filesystem::create_symlink(system.file("news"), dir.file("PWL.NWS"), ec);
    std::filesystem::create_symlink(system.file("ledger"), dir.file("TAVR.DAT"), ec);
    return !ec;
  }));
  start();
  ASSERT_TRUE(enter());
  ASSERT_TRUE(press("g", "rder your food"));
  ASSERT_TRUE(press("t", "Can't open file: " + dir.file("NOTE.7") + "."));
  ASSERT_TRUE(see("PAW A KEY!"));
  ASSERT_TRUE(press(" ", "rder your food"));
  EXPECT_EQ(leave_bar(), 0);
  EXPECT_EQ(system.read_file("notes"), "root's notes");
  EXPECT_EQ(system.read_file("news"), "root's news");
  EXPECT_EQ(system.read_file("ledger"), "root's ledger");
  for (const char* name : {"NOTE.7", "PWL.NWS", "TAVR.DAT"}) {
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file(name))) << name;
  }
}

}  // namespace
