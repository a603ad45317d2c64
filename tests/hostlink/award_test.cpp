// Statistic-change codes, awards, notes and news entries.
#include "door/hostlink/award.h"

#include <unistd.h>

#include "door/hostlink/info_file.h"
#include "door/hostlink/news.h"
#include "door/hostlink/note_record.h"
#include "door/hostlink/stat_table.h"
#include "door/hostlink/visit.h"
#include "platform/file.h"
#include "tests/harness/other_user.h"
#include "tests/hostlink/fixture.h"
#include "tests/os_traits.h"

namespace {

// Follows a statistic change from its short code to everything the player and the host game see of
// it. The first two tests call stat_code, stat_name and decode_stat_code directly. The later ones
// run award(), or news_write() alone, and compare the bytes left in NOTE.<player> and PWL.NWS with
// the screen text. An award finds its player through INFO.<node>, appends a note record, and adds
// news only if that note was written and the setting is 1. It ends on a key prompt, so tests queue
// one byte in line.input per award, and they share the global visit.
TEST(StatTableTest, CodesAndNamesOfAllKinds) {
  struct Case {
    int16_t kind;
    const char* gained;
    const char* lost;
    const char* name;
  } cases[] = {
      {0, "`a7", "`a-7", "`% agility points"},
      {1, "`b7", "`b-7", "`% bank bones"},
      {2, "`G7", "`G-7", "`% bones"},
      {3, "`E7", "`E-7", "`% experience points"},
      {4, "`{7", "`{-7", "`% humps"},
      {5, "`}7", "`}-7", "`% fleas"},
      {6, "`L7", "`L-7", "`% liver snacks"},
      {7, "`P7", "`P-7", "`% pups"},
      {8, "`R0", "`R0", "`% rabies cures"},
      {9, "`R1", "`R1", "`% rabiess"},
      {10, "`I0", "`I0", "`% coolers"},
      {11, "`I1", "`I1", "`% in heats"},
      {12, "`W7", "`W-7", "`% strength points"},
      {13, "`D7", "`D-7", "`% defense points"},
      {14, "`,7", "`,-7", "`% alley fights"},
      {15, "`:7", "`:-7", "`% player fights"},
      {16, "`c7", "`c-7", "`% hit points"},
      {17, "`;7", "`;-7", "`% max hit points"},
      {18, "`J7", "`J-7", "`% hot-dog jumps"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(stat_code(c.kind, 7, 1), c.gained) << c.kind;
    EXPECT_EQ(stat_code(c.kind, 7, 0), c.lost) << c.kind;
    EXPECT_EQ(stat_name(c.kind, 7, 15), c.name) << c.kind;
    // Decoding must give the kind back even where two kinds share a letter: `R0 is kind 8 and `R1
    // kind 9, so there the digit selects the kind and is no amount.
    const auto back = decode_stat_code(c.gained);
    ASSERT_TRUE(back) << c.kind;
    EXPECT_EQ(back->kind, c.kind);
  }
}

TEST(StatTableTest, EdgesOfCodesAndNames) {
  EXPECT_EQ(stat_code(5, 10, 0), "`}-10");
  EXPECT_EQ(stat_code(12, 1, 1), "`W1");
  // Kinds 8 to 11 have fixed codes, so neither the amount nor the loss flag shows.
  EXPECT_EQ(stat_code(9, -3, 0), "`R1");
  // A loss negates the amount instead of forcing a minus sign: -10 lost comes out as 10.
  EXPECT_EQ(stat_code(5, -10, 0), "`}10");
  EXPECT_EQ(stat_code(19, 1, 1), "");
  EXPECT_EQ(stat_code(-1, 1, 1), "");
  EXPECT_EQ(stat_code(2, INT32_MIN, 1), "`G-2147483648");  // 13 characters at most
  EXPECT_EQ(stat_code(2, INT32_MIN, 0), "`G-2147483648");  // negated in 32 bits
  EXPECT_EQ(stat_name(2, 1, 15), "`% bone");
  EXPECT_EQ(stat_name(2, 300, 15), "`% bones");
  // The plural needs an amount above 1, so 0 and -5 both take the singular.
  EXPECT_EQ(stat_name(2, 0, 15), "`% bone");
  EXPECT_EQ(stat_name(2, -5, 10), "`0 bone");
  // An unknown kind has an empty name, but the colour code and the plural "s" for 5 are still
  // added.
  EXPECT_EQ(stat_name(19, 5, 12), "`@s");
  EXPECT_EQ(stat_name(2, 1, 0), " bone");
  // "0" is what award() stores in a note's extra_code; it has no backtick and letter, so it
  // decodes to nothing.
  EXPECT_FALSE(decode_stat_code("0"));
  EXPECT_FALSE(decode_stat_code("`G"));
  EXPECT_FALSE(decode_stat_code("`G12x"));
  EXPECT_EQ(decode_stat_code("`G-750")->amount, -750);
}

class AwardTest : public HostlinkTest {
 protected:
  void SetUp() override {
    HostlinkTest::SetUp();
    start_kit();
    visit.node_number = 2;
    visit.bones_in_paw = 12000;
    write_file("INFO.2", "12\r\n3\r\n0\r\nRex\r\nrex\r\n1\r\n12000\r\n");
  }
  NoteRecord note(size_t number) {
    const std::string bytes = read_file("NOTE.12");
    EXPECT_GE(bytes.size(), number * NOTE_RECORD_SIZE);
    // EXPECT_GE records a failure but carries on, so this return keeps the decode below from
    // reading past the end of a short file.
    if (bytes.size() < number * NOTE_RECORD_SIZE) return NoteRecord{};
    // Records have one fixed size and are counted from 1: note 2 starts one NOTE_RECORD_SIZE into
    // the file.
    return decode_note_record(reinterpret_cast<const unsigned char*>(bytes.data()) +
                              (number - 1) * NOTE_RECORD_SIZE);
  }
};

const std::string kSeparator = "---:---:---:---:---:---:---:---:---:---:---:---:---:---:---:---";
const std::string kNewsSeparator = std::string(28, ' ') + "`@---`$:`@---`$:`@---`$\r\n";

TEST_F(AwardTest, FoundBonesReachNoteNewsAndScreen) {
  line.input = "x";
  award(2, 300, 1, "`# found");

  const NoteRecord first = note(1);
  EXPECT_EQ(note_field_text(first.text), "`9Rex`# found `@300`% bones!  `n");
  EXPECT_EQ(note_field_text(first.change_code), "`G300");
  EXPECT_EQ(note_field_text(first.bones_code), "`G0");
  EXPECT_EQ(note_field_text(first.extra_code), "0");
  EXPECT_EQ(note_field_text(first.heading),
            std::string("Grumbleby's BAR & GRILL`%: NEWS FLASH!") + NOTE_HEADING_SEPARATOR);

  EXPECT_EQ(read_file("PWL.NWS"),
            "`!`9Rex`# found `@300`% bones`0 in `$Grumbleby's BAR & GRILL`!!\r\n" + kNewsSeparator);

  // The colour codes of the note text arrive here as attributes: `9 as 09, `# as 0D, `@ as 0C and
  // `% as 0F. The closing {K} is the erase-line sequence that follows the key prompt.
  EXPECT_EQ(screen(), attr(0x0C) + kSeparator + "\n\r\n\r" + attr(0x0E) + std::string(16, ' ') +
                          attr(0x09) + "Rex" + attr(0x0D) + " found " + attr(0x0C) + "300" +
                          attr(0x0F) + " bones!  \n\r\n\r" + attr(0x0C) + kSeparator +
                          "\n\r\n\r\n\r" + attr(0x0B) + "(" + attr(0x03) + "PAW A KEY!" +
                          attr(0x0B) + ")" + attr(0x0E) + "{K}\n\r\n\r");
}

TEST_F(AwardTest, SecondAwardHasEmptyHeadingAndTheBonesPaid) {
  line.input = "xy";
  award(2, 300, 1, "`# found");
  visit.bones_in_paw = 12000 - 750;  // a meal was paid
  award(5, 10, 0, "`# lost  ");      // blanks at the end of the text go
  const NoteRecord second = note(2);
  EXPECT_EQ(note_field_text(second.heading), std::string("``") + NOTE_HEADING_SEPARATOR);
  EXPECT_EQ(note_field_text(second.text), "`9Rex`# lost `@10`% fleas!  `n");
  EXPECT_EQ(note_field_text(second.change_code), "`}-10");
  // 11250 in the paw less 12000 in the file gives -750; the 10 fleas lost have no part in it.
  EXPECT_EQ(note_field_text(second.bones_code), "`G-750");
}

TEST_F(AwardTest, NewsOnlyWhenTheSettingIsOne) {
  // 2 and -1 are here because a plain non-zero test would let them through.
  for (int16_t setting : {0, 2, -1}) {
    line.input = "x";
    visit.news_enabled = setting;
    award(3, 5, 1, "`$ aquired");
    EXPECT_FALSE(exists("PWL.NWS")) << setting;
  }
  // The setting governs the news alone: all three awards still left their notes.
  EXPECT_EQ(read_file("NOTE.12").size(), 3 * NOTE_RECORD_SIZE);
}

TEST_F(AwardTest, NewsEntryGoesAtTheEndOfTheText) {
  const std::string entry =
      "`!`9Rex`# found `@5`% bones`0 in `$Grumbleby's BAR & GRILL`!!\r\n" + kNewsSeparator;
  struct Case {
    const char* what;
    std::string before, after;
  } cases[] = {
      {"no news file yet: created", "-", entry},
      {"after the last line", "`%Old news\r\n", "`%Old news\r\n" + entry},
      {"a last line without a line end is continued", "`%Old", "`%Old" + entry},
      // The text ends at the first Ctrl-Z, whatever follows it; the Ctrl-Z
      // and what follows stay behind the entry, as the host game left them.
      {"before the Ctrl-Z that ends a DOS text file", "`%Old\r\n\x1A",
       "`%Old\r\n" + entry + "\x1A"},
      {"before the Ctrl-Z padding of an XMODEM block", "`%Old\r\n" + std::string(100, '\x1A'),
       "`%Old\r\n" + entry + std::string(100, '\x1A')},
      {"before a Ctrl-Z and a line end", "`%Old\r\n\x1A\r\n", "`%Old\r\n" + entry + "\x1A\r\n"},
      {"before a Ctrl-Z and what an appender wrote after it", "`%Old\r\n\x1A`%Lost\r\n",
       "`%Old\r\n" + entry + "\x1A`%Lost\r\n"},
      {"a last line without a line end before the Ctrl-Z is continued", "`%Old\x1A\x1A",
       "`%Old" + entry + "\x1A\x1A"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(dir / "PWL.NWS");
    // "-" stands for no file at all, which an empty string could not tell from an empty file.
    if (c.before != "-") write_file("PWL.NWS", c.before);
    // In the "`%Old\r\n\x1A`%Lost\r\n" row the first Ctrl-Z is at offset 7, so the entry goes in
    // there and the bytes from offset 7 on move behind it.
    news_write("`9Rex`# found `@5`% bones");
    EXPECT_EQ(read_file("PWL.NWS"), c.after) << c.what;
  }
}

TEST_F(AwardTest, UnreadableInfoBeforeStartUpGivesNameZeroAndWholeBones) {
  std::filesystem::remove(dir / "INFO.2");
  line.input = "x";
  award(2, 300, 1, "`# found");
  // Without a start-up read the player number reads as 0 too: NOTE.0.
  const std::string bytes = read_file("NOTE.0");
  // ASSERT, not EXPECT: the decode below reads a whole record from these bytes.
  ASSERT_EQ(bytes.size(), NOTE_RECORD_SIZE);
  const NoteRecord n = decode_note_record(reinterpret_cast<const unsigned char*>(bytes.data()));
  // The "0" after `9 is the name, since an unreadable INFO file gives "0" as its text.
  EXPECT_EQ(note_field_text(n.text), "`90`# found `@300`% bones!  `n");
  EXPECT_EQ(note_field_text(n.bones_code), "`G12000");
}

// The player file changes under the visit: the notes stay the visit's
// player's, with the start-up values where the file fails them.
TEST_F(AwardTest, VisitsPlayerStaysWhateverHappensToTheInfoFile) {
  struct Case {
    const char* what;
    std::string info;  // "-": deleted; "held": locked past the wait
  } cases[] = {
      {"deleted", "-"},
      {"rewritten for the node's next caller", "40\r\n9\r\n0\r\nFido\r\nfido\r\n1\r\n500\r\n"},
      {"held by another past the wait", "held"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(dir / "NOTE.12");
    write_file("INFO.2", "12\r\n3\r\n0\r\nRex\r\nrex\r\n1\r\n12000\r\n");
    // Must run while INFO.2 still holds Rex's lines, before the case spoils the file; these are
    // the values award() falls back on.
    info_keep_start_values();
    EXPECT_EQ(visit.player_number, 12);
    // Declared inside the loop so that the lock lasts through the award and the checks of its own
    // case.
    platform::File holder;
    if (c.info == "-") {
      std::filesystem::remove(dir / "INFO.2");
    } else if (c.info == "held") {
      holder =
          platform::File::open_locked(path("INFO.2"), platform::Access::existing, true, nullptr);
      ASSERT_TRUE(holder.is_open());
    } else {
      write_file("INFO.2", c.info);
    }
    line.input = "x";
    award(2, 300, 1, "`# found");
    EXPECT_EQ(note_path(), path("NOTE.12"));
    // NOTE.0 would appear if a failed read's 0 were taken as the player number, NOTE.40 if the
    // next caller's were.
    EXPECT_FALSE(exists("NOTE.0"));
    EXPECT_FALSE(exists("NOTE.40"));
    const NoteRecord n = note(1);
    EXPECT_EQ(note_field_text(n.text), "`9Rex`# found `@300`% bones!  `n");
    // Taking Fido's 500 bones instead would give 12000 - 500, `G11500.
    EXPECT_EQ(note_field_text(n.bones_code), "`G0");  // not the whole purse
    // 3 x 250 = 750; Fido's level 9 would give 2250.
    EXPECT_EQ(level_price(250), 750);                 // the start-up level
  }
}

// A note the host game never gets: the caller is told on a line of its own,
// before the award's frame, and the news says nothing of it.
TEST_F(AwardTest, LostNoteIsReportedOnItsOwnLineAndNeverAnnounced) {
  struct Case {
    const char* what;
    std::string note;  // "dir": a directory; "held": locked past the wait
  } cases[] = {
      {"a directory under the name", "dir"},
      {"held by another past the wait", "held"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The first case leaves a directory under this name and the second needs a plain file there.
    std::filesystem::remove_all(dir / "NOTE.12");
    std::filesystem::remove(dir / "PWL.NWS");
    platform::File holder;
    if (c.note == "dir") {
      std::filesystem::create_directory(dir / "NOTE.12");
    } else {
      write_file("NOTE.12", "");
      holder =
          platform::File::open_locked(path("NOTE.12"), platform::Access::existing, false, nullptr);
      ASSERT_TRUE(holder.is_open());
    }
    // Set to 1 so that a missing PWL.NWS can only come from the lost note, not from the setting.
    visit.news_enabled = 1;
    // screen() shows colour changes only, so each case starts from light grey; otherwise the 0C
    // before the separator might not show.
    fresh_screen();
    line.input = "x";
    award(2, 300, 1, "`# found");
    // One search string spans the message and the start of the frame, which proves their order and
    // that nothing comes between them.
    EXPECT_NE(screen().find("Can't open file: " + note_path() + ".\n\r" + attr(0x0C) + kSeparator +
                            "\n\r\n\r"),
              std::string::npos)
        << screen();
    EXPECT_NE(screen().find(" bones!  \n\r"), std::string::npos) << "the award is still shown";
    EXPECT_FALSE(exists("PWL.NWS"));
  }
}

TEST_F(AwardTest, NoteFileThatCannotBeWrittenIsReported) {
  if (!os_traits::kHasUnixRights) GTEST_SKIP() << "no permission bits nor user nobody";
  // Root can write a file whatever its mode bits say, so the award has to run as another user, and
  // only root can switch to one.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  write_file("NOTE.12", "");
  std::filesystem::permissions(dir / "NOTE.12", std::filesystem::perms(0444));
  // The directory stays open to everyone, so the failure comes from the note's own mode, and a
  // wrongly written PWL.NWS could really be created and noticed.
  std::filesystem::permissions(dir, std::filesystem::perms(0777));
  start_kit();
  visit.news_enabled = 1;
  // As an ordinary user the read-only note file may be opened for reading
  // only; the award must not vanish unseen, nor be announced.
  EXPECT_TRUE(harness::as_nobody([&] {
    line.input = "x";
    award(2, 300, 1, "`# found");
    return screen().find("Can't open file: " + path("NOTE.12") + ".\n\r") != std::string::npos;
  }));
  EXPECT_EQ(read_file("NOTE.12"), "");
  EXPECT_FALSE(exists("PWL.NWS"));
}

}  // namespace
