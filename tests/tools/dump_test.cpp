// The inspector's views of NOTE.<player>, TAVR.DAT and PWL.NWS.
#include "tools/dump.h"

#include <gtest/gtest.h>

#include "door/hostlink/info_file.h"
#include "door/hostlink/note_record.h"
#include "door/hostlink/share.h"
#include "door/hostlink/turn_record.h"
#include "door/kit/fixed_field.h"

namespace {

using namespace tools;

// A gain gets a plus sign, zero gets none, and the noun is singular for both 1 and -1. A known
// letter without a number, as in "`Gx", is refused like text that is no code.
TEST(DumpTest, ChangeCodesInWords) {
  struct Case {
    const char* code;
    const char* words;
  } cases[] = {
      {"`G300", "+300 bones"},
      {"`G1", "+1 bone"},
      {"`}-10", "-10 fleas"},
      {"`}-1", "-1 flea"},
      {"`G0", "0 bones"},
      {"`R1", "rabies on"},
      {"`R0", "rabies off"},
      {"`I1", "in heat on"},
      {"`I0", "in heat off"},
      {"`E5", "+5 experience points"},
      {"0", "(not a change code)"},
      {"", "(not a change code)"},
      {"`Gx", "(not a change code)"},
  };
  for (const auto& c : cases) EXPECT_EQ(describe_stat_code(c.code), c.words) << c.code;
}

// The second argument chooses stripping (true) or ANSI sequences (false). In the ANSI form a
// colour starts with a reset, so the bold of "`9" does not leak into "`1", and a final reset is
// added although the text ends without one.
TEST(DumpTest, ColourCodesAsAnsiOrStripped) {
  EXPECT_EQ(render_colour_codes("`@300`% bones`n", true), "300 bones");
  EXPECT_EQ(render_colour_codes("`@3`9x`1y", false),
            "\x1b[0;1;31m3\x1b[0;1;34mx\x1b[0;34my\x1b[0m");
}

TEST(DumpTest, LedgerRowsAndAPartialTail) {
  // The turns are set to 2 so that they differ from the row number 1 and a swapped column would
  // show.
  TurnRecord rex = make_turn_record("Rex", 22);
  rex.turns = 2;
  const auto bytes = encode_turn_record(rex);
  // Three stray bytes after a whole record must be reported without being counted or shown as a
  // row.
  const std::string file = std::string(bytes.begin(), bytes.end()) + "Fid";
  EXPECT_EQ(dump_ledger(file),
            "1 record\n"
            "     #  day  turns  name\n"
            "     1   22      2  \"Rex\"\n"
            "trailing 3 bytes: partial record (ignored by the door)\n");
}

// The raw fields keep their colour codes in quotes; only the "shows as" row is rendered, here
// stripped. The fill after the closing "`n" is not shown, but the two blanks before it belong to
// the text and stay.
TEST(DumpTest, NoteFieldsDecoded) {
  NoteRecord note;
  copy_field(note.change_code, "`}-10", FieldFill::padded);
  copy_field(note.bones_code, "`G-750", FieldFill::padded);
  copy_field(note.extra_code, "0", FieldFill::padded);
  copy_field(note.heading, "``", FieldFill::padded);
  copy_field(note.text, "`9Rex`# lost `@10`% fleas!  `n", FieldFill::padded);
  const auto bytes = encode_note_record(note);
  const std::string file(bytes.begin(), bytes.end());
  EXPECT_EQ(dump_notes(file + "xy", true),
            "1 note\n"
            "note 1 (offset 0)\n"
            "  first word    0\n"
            "  change code   \"`}-10\"  -10 fleas\n"
            "  bones code    \"`G-750\"  -750 bones\n"
            "  extra code    \"0\"\n"
            "  heading       \"``\"\n"
            "  text          \"`9Rex`# lost `@10`% fleas!  `n\"\n"
            "  shows as      Rex lost 10 fleas!  \n"
            "trailing 2 bytes: partial note (ignored by the door)\n");
}

// CR LF becomes a single line feed. Ctrl-Z ends the news as in a DOS text file, so "junk" is
// dropped, and the unfinished line "last" still gets a line end.
TEST(DumpTest, NewsLinesWithCrLfAndCtrlZ) {
  EXPECT_EQ(dump_news("`!Rex`0 in `$Bar\r\n   `@---\r\nlast\x1Ajunk", true),
            "Rex in Bar\n   ---\nlast\n");
}

// Names and news are code page 437: in a UTF-8 locale the sysop reads them
// as the callers do; elsewhere, and for every control byte (a screen clear
// hidden in a dog's name, say), the byte shows as \xNN instead of acting.
TEST(DumpTest, TextsInTheSysopsLocaleAndControlBytesEscaped) {
  // In code page 437, 0x81 is a u with umlaut and 0xB0 and 0xB1 are shading blocks. The escape
  // sequence and the bell must come out as text in both modes.
  const std::string name = "B\x81ster \xB0\xB1\x1b[2J\a";
  struct Case {
    bool utf8;
    const char* news;
    const char* ledger_name;
  } cases[] = {
      {true, "B\u00FCster \u2591\u2592\\x1B[2J\\x07 ate\n",
       "\"B\u00FCster \u2591\u2592\\x1B[2J\\x07\""},
      {false, "B\\x81ster \\xB0\\xB1\\x1B[2J\\x07 ate\n", "\"B\\x81ster \\xB0\\xB1\\x1B[2J\\x07\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dump_news("`!" + name + " ate\r\n", true, c.utf8), c.news) << c.utf8;
    const auto bytes = encode_turn_record(make_turn_record(name.c_str(), 3));
    const std::string ledger = dump_ledger(std::string(bytes.begin(), bytes.end()), c.utf8);
    EXPECT_NE(ledger.find(c.ledger_name), std::string::npos) << ledger;
  }
  // The input holds an escape byte of its own right after a colour code, which tells the two
  // apart: the code becomes a real sequence, the byte becomes the text \x1B.
  EXPECT_EQ(render_colour_codes("`@\x1b]0;owned\a", false, true),
            "\x1b[0;1;31m\\x1B]0;owned\\x07\x1b[0m")
      << "only the door's own colour codes go out as escapes";
}

}  // namespace
