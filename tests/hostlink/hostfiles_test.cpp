// INFO.<node> reading and NOTE.<player> records.
#include "door/hostlink/hostfiles.h"

#include <climits>

#include "door/hostlink/state.h"
#include "tests/hostlink/fixture.h"

namespace {

class HostFilesTest : public HostlinkTest {
 protected:
  void SetUp() override {
    HostlinkTest::SetUp();
    session.node_number = 3;
  }
};

TEST_F(HostFilesTest, ReadsLinesOfTheNodesInfoFile) {
  const std::string name45 = "`4Rex the Magnificent of the Eastern Hills!";  // 43 + "xy"
  write_file("INFO.3", "12\r\n3\r\n0\r\n" + name45 + "xy\r\nrex   \r\n2\r\n12000\r\n");
  EXPECT_EQ(info_long(1), 12);
  EXPECT_EQ(info_int(2), 3);
  EXPECT_EQ(level_price(250), 750);
  // A 45-character line is cut at 39 and the rest skipped: line 5 stays line 5.
  EXPECT_EQ(info_text(4), name45.substr(0, 39));
  EXPECT_EQ(info_text(5), "rex");
  EXPECT_EQ(info_int(6), 2);
  EXPECT_EQ(info_long(7), 12000);
  // Past the end of a 7-line file: an empty text, 0 as a number.
  EXPECT_EQ(info_text(22), "");
  EXPECT_EQ(info_int(22), 0);
}

TEST_F(HostFilesTest, LineWidthsAroundTheLimit) {
  const std::string l38(38, 'a'), l39(39, 'b'), l40(40, 'c');
  write_file("INFO.3", l38 + "\r\n" + l39 + "\r\n" + l40 + "\n" + "last");
  EXPECT_EQ(info_text(1), l38);
  EXPECT_EQ(info_text(2), l39);
  EXPECT_EQ(info_text(3), l40.substr(0, 39));
  EXPECT_EQ(info_text(4), "last");  // a last line without a line end
  EXPECT_EQ(info_text(5), "");
}

TEST_F(HostFilesTest, UnreadableFileGivesZero) {
  EXPECT_EQ(info_text(4), "0");
  EXPECT_EQ(info_long(7), 0);
  EXPECT_EQ(level_price(250), 0);
  write_file("INFO.3", "");
  EXPECT_EQ(info_text(1), "");
}

TEST_F(HostFilesTest, BinaryGarbageReadsAsTextsUpToTheirNul) {
  using namespace std::string_literals;
  write_file("INFO.3", "\xFF\xFE"s + "12\0\x1B[2J\r\n"s + " 42\0"s + "99\r\n\x1A"s + "7\r\n");
  EXPECT_EQ(info_text(1), "\xFF\xFE"s + "12");
  EXPECT_EQ(info_long(1), 0);
  EXPECT_EQ(info_long(2), 42);
  EXPECT_EQ(info_text(3), "");  // Ctrl-Z ends a text file
}

TEST_F(HostFilesTest, EveryCallRereadsTheFile) {
  write_file("INFO.3", "1\r\n2\r\n");
  EXPECT_EQ(info_long(2), 2);
  write_file("INFO.3", "1\r\n5\r\n");
  EXPECT_EQ(info_long(2), 5);
}

TEST_F(HostFilesTest, InfoFileFoundWhateverTheLetterCase) {
  write_file("info.3", "77\r\n");
  EXPECT_EQ(info_long(1), 77);
}

TEST(TextToLongTest, ReadsAsStrtolDoes) {
  struct Case {
    const char* text;
    int32_t value;
  } cases[] = {
      {"12000", 12000},
      {"  -12abc", -12},
      {"+7", 7},
      {"abc", 0},
      {"", 0},
      {"- 5", 0},
      {"\t42", 42},
      {"99999999999", INT32_MAX},
      {"-99999999999", INT32_MIN},
      {"-2147483648", INT32_MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(text_to_long(c.text), c.value) << '"' << c.text << '"';
}

TEST_F(HostFilesTest, NumbersKeepTheirWidths) {
  write_file("INFO.3", "70000\r\n9000000\r\n");
  EXPECT_EQ(info_int(1), 4464);                          // low 16 bits
  EXPECT_EQ(level_price(250), 2250000000 - 4294967296);  // 32-bit product, wrapped
  EXPECT_EQ(note_path(), path("NOTE.4464"));             // the player number as a 16-bit decimal
}

TEST_F(HostFilesTest, NoteRecordFieldByField) {
  write_file("INFO.3", "12\r\n");
  const std::string heading50(50, 'H');
  const std::string text500(500, 't');
  note_write(heading50 + " \r\n", text500, "`W5", "`G-750", "0");
  const std::string file = read_file("NOTE.12");
  ASSERT_EQ(file.size(), 715u);
  auto field = [&](size_t at, size_t width) { return file.substr(at, width); };
  EXPECT_EQ(field(0, 2), std::string(2, '\0'));
  EXPECT_EQ(field(2, 16), std::string("`W5") + std::string(13, '\0'));
  EXPECT_EQ(field(18, 16), std::string("`G-750") + std::string(10, '\0'));
  EXPECT_EQ(field(34, 16), std::string("0") + std::string(15, '\0'));
  const std::string separator = NOTE_HEADING_SEPARATOR;
  ASSERT_EQ(separator.size(), 57u);
  EXPECT_EQ(field(50, 165), heading50 + separator + std::string(58, '\0'));
  EXPECT_EQ(field(215, 500), text500);  // fills the field: no NUL

  // A second note is appended whole after the first.
  note_write("``", "short", "`R1", "`G0", "0");
  const std::string two = read_file("NOTE.12");
  ASSERT_EQ(two.size(), 1430u);
  const NoteRecord second =
      decode_note_record(reinterpret_cast<const unsigned char*>(two.data() + 715));
  EXPECT_EQ(note_field_text(second.heading), "``" + separator);
  EXPECT_EQ(note_field_text(second.text), "short");
  EXPECT_EQ(note_field_text(second.change_code), "`R1");
}

TEST_F(HostFilesTest, LongHeadingIsCutAt163WithItsSeparator) {
  write_file("INFO.3", "12\r\n");
  note_write(std::string(150, 'H'), "x", "", "", "");
  const NoteRecord note =
      decode_note_record(reinterpret_cast<const unsigned char*>(read_file("NOTE.12").data()));
  const std::string heading = note_field_text(note.heading);
  EXPECT_EQ(heading, std::string(150, 'H') + std::string(NOTE_HEADING_SEPARATOR).substr(0, 13));
  EXPECT_EQ(note.heading[163], '\0');
  EXPECT_EQ(note.heading[164], '\0');
}

TEST_F(HostFilesTest, NoteFileThatCannotBeOpenedTellsTheCaller) {
  start_kit();
  write_file("INFO.3", "12\r\n");
  std::filesystem::create_directory(dir / "NOTE.12");  // in the way: cannot be opened
  note_write("h", "t", "`W1", "`G0", "0");
  EXPECT_EQ(screen(), "Can't open file: " + path("NOTE.12") + ".");
}

}  // namespace
