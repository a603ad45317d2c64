// INFO.<node> reading and NOTE.<player> records.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <functional>
#include <thread>

#include "door/hostlink/info_file.h"
#include "door/hostlink/note_record.h"
#include "door/hostlink/visit.h"
#include "door/kit/door.h"
#include "tests/harness/other_user.h"
#include "tests/hostlink/fixture.h"
#include "tests/os_traits.h"

namespace {

class HostFilesTest : public HostlinkTest {
 protected:
  void SetUp() override {
    HostlinkTest::SetUp();
    visit.node_number = 3;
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

TEST_F(HostFilesTest, ControlBytesNeverLeaveTheFileButColourCodesDo) {
  using namespace std::string_literals;
  struct Case {
    std::string stored, text;
  } cases[] = {
      {"`4Rex\x1B[2J\x1B]0;owned\x07", "`4Rex[2J]0;owned"},    // screen clear, title change
      {"\x1B]52;c;ZWNobw==\x07`%Rex", "]52;c;ZWNobw==`%Rex"},  // a clipboard write
      {"R\te\x7Fx\x08", "Rex"},                                // tab, DEL, backspace
      {"\x9B"
       "2J",
       "\x9B"
       "2J"},  // high bytes are code page text
  };
  for (const auto& c : cases) {
    write_file("INFO.3", "12\r\n3\r\n0\r\n" + c.stored + "\r\n");
    EXPECT_EQ(info_text(4), c.text);
  }
}

TEST_F(HostFilesTest, EveryCallRereadsTheFile) {
  write_file("INFO.3", "1\r\n2\r\n");
  EXPECT_EQ(info_long(2), 2);
  write_file("INFO.3", "1\r\n5\r\n");
  EXPECT_EQ(info_long(2), 5);
}

// A file last changed a while ago, whose stamp the reader trusts (see
// platform/stamp.h).
void let_settle() { std::this_thread::sleep_for(std::chrono::milliseconds(120)); }

// The host game rewrites INFO.<node> during the visit: the same size, within
// the same second, with the old modification time put back (as an unpacker
// or a copy that keeps times leaves it), in place or as a new file renamed
// over the old one. The next read sees the new value.
TEST_F(HostFilesTest, ARewriteDuringTheVisitIsSeenByTheNextRead) {
  for (const bool renamed : {false, true}) {
    SCOPED_TRACE(renamed ? "a new file renamed over it" : "rewritten in place");
    write_file("INFO.3", "12\r\n3\r\n");
    let_settle();
    EXPECT_EQ(info_long(2), 3);
    const auto old_time = std::filesystem::last_write_time(dir / "INFO.3");
    if (renamed) {
      write_file("INFO.new", "12\r\n4\r\n");
      std::filesystem::rename(dir / "INFO.new", dir / "INFO.3");
    } else {
      write_file("INFO.3", "12\r\n4\r\n");
    }
    std::filesystem::last_write_time(dir / "INFO.3", old_time);
    EXPECT_EQ(info_long(2), 4);
    EXPECT_EQ(info_int(2), 4);
  }
}

// Within one need (a screen drawn at once) the file is looked at once; the
// host game's rewrite is seen once the door has waited (here a pause, as
// for a key), inside the same need or in the next one. Each case rewrites
// INFO.3 with another size, which every look sees at once.
TEST_F(HostFilesTest, ANeedLooksOnceAndARewriteIsSeenAfterTheDoorWaits) {
  start_kit();
  struct Case {
    const char* name;
    std::function<void(InfoNeed&)> between;  // after the rewrite, before the next read
    int32_t next;
  } cases[] = {
      {"same need, no wait", [](InfoNeed&) {}, 3},
      {"same need, a pause", [](InfoNeed&) { door_sleep(10); }, 40},
      {"the need ended", [](InfoNeed& need) { need.end(); }, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file("INFO.3", "12\r\n3\r\n");
    InfoNeed need;
    EXPECT_EQ(info_long(2), 3);
    write_file("INFO.3", "12\r\n40\r\n");
    EXPECT_EQ(info_long(2), 3);  // the need's look stands
    c.between(need);
    EXPECT_EQ(info_long(2), c.next);
  }
  EXPECT_EQ(info_long(2), 40);  // outside every need each read looks
}

// A file left as it was is not opened again: while another program holds
// it (a read would wait the shared open's 20 seconds, then fail as 0), the
// lines kept from the last read answer at once.
TEST_F(HostFilesTest, AnUnchangedFileIsNotReadAgain) {
  write_file("INFO.3", "12\r\n3\r\n");
  let_settle();
  {
    platform::File file = platform::File::open(path("INFO.3"), "rt");
    if (!platform::stamp_of(file).trusted) {
      GTEST_SKIP() << "no stamp is trusted here (Windows, a network or FAT file system): "
                      "the file is read at every need";
    }
  }
  EXPECT_EQ(info_long(2), 3);
  platform::Status status;
  platform::File held =
      platform::File::open_locked(path("INFO.3"), platform::Access::existing, false, &status);
  ASSERT_TRUE(held.is_open());
  const int sleeps = clock.sleeps;
  EXPECT_EQ(info_long(2), 3);
  EXPECT_EQ(info_text(1), "12");
  EXPECT_EQ(clock.sleeps, sleeps);  // no wait for the file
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
  EXPECT_EQ(info_int(1), 4464);               // low 16 bits
  EXPECT_EQ(note_path(), path("NOTE.4464"));  // the player number as a 16-bit decimal
}

TEST_F(HostFilesTest, PricesNeverWrapOrGoNegative) {
  struct Case {
    const char* level;
    int16_t factor;
    int32_t price;
  } cases[] = {
      {"3", 250, 750},
      {"8589934", 250, 2147483500},      // just below the 32-bit limit
      {"9000000", 250, 2147483647},      // 2,250,000,000: held at the limit
      {"10000000", 1250, 2147483647},    // wrapped to about -1.8 billion before
      {"99999999999", 250, 2147483647},  // the level itself held at the limit
      {"-10000000", 250, 0},             // a negative level pays nothing back
  };
  for (const auto& c : cases) {
    write_file("INFO.3", std::string("1\r\n") + c.level + "\r\n");
    EXPECT_EQ(level_price(c.factor), c.price) << c.level << " x " << c.factor;
  }
  // Rewards keep their sign, and a loss of the lowest one still negates.
  write_file("INFO.3", "1\r\n-2147483648\r\n");
  EXPECT_EQ(level_times(3), -2147483647);
  write_file("INFO.3", "1\r\n10000000\r\n");
  EXPECT_EQ(level_times(300), 2147483647);
  EXPECT_EQ(level_times(3), 30000000);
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
  EXPECT_EQ(screen(), "Can't open file: " + path("NOTE.12") + ".\n\r");
}

TEST_F(HostFilesTest, NoteFileThatIsNoPlainFileOfTheGameIsNeverWritten) {
  write_file("SYSTEM", "system file");
  struct Case {
    const char* what;
    bool applies;  // the system has what the row plants
    std::function<void()> plant;
  } cases[] = {
      {"a FIFO (an open would wait for a writer)", os_traits::kHasFifos,
       [&] { ASSERT_EQ(mkfifo(path("NOTE.12").c_str(), 0666), 0); }},
      {"a link another user planted, followed as root", os_traits::kHasUnixRights,
       [&] {
         std::filesystem::create_symlink(path("SYSTEM"), path("NOTE.12"));
         ASSERT_EQ(lchown(path("NOTE.12").c_str(), 65534, 65534), 0);
       }},
      // The board's user owns the host directory (as the door's set-up has
      // it) and links its note file to root's file: root follows root's
      // links only.
      {"a link of the host directory's owner, followed as root", os_traits::kHasUnixRights,
       [&] {
         ASSERT_EQ(lchown(dir.string().c_str(), harness::kNobody, harness::kNogroup), 0);
         ASSERT_TRUE(harness::as_nobody([&] {
           std::error_code ec;
           std::filesystem::create_symlink(path("SYSTEM"), path("NOTE.12"), ec);
           return !ec;
         }));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.applies) continue;
    if (std::string(c.what).find("root") != std::string::npos && geteuid() != 0) continue;
    start_kit();
    std::filesystem::remove(dir / "NOTE.12");
    write_file("INFO.3", "12\r\n");
    c.plant();
    note_write("h", "t", "`W1", "`G0", "0");
    EXPECT_EQ(screen(), "Can't open file: " + path("NOTE.12") + ".\n\r");
    EXPECT_EQ(read_file("SYSTEM"), "system file");
  }
}

}  // namespace
