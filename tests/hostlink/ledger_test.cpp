// The daily visit ledger TAVR.DAT and the shared opens under it.
#include "door/hostlink/ledger.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <vector>

#include "door/hostlink/share.h"
#include "door/hostlink/turn_record.h"
#include "door/hostlink/visit.h"
#include "door/kit/door.h"
#include "tests/hostlink/fixture.h"

namespace {

std::string record(const char* name, int16_t day, int16_t turns) {
  TurnRecord r = make_turn_record(name, day);
  r.turns = turns;
  const auto bytes = encode_turn_record(r);
  return std::string(bytes.begin(), bytes.end());
}

// `count` records of other callers of `day` (the ledger is read in blocks of
// 1,598 records: rows below put the caller on either side of a block's end).
std::string others(int count, int16_t day) {
  std::string all;
  for (int i = 0; i < count; ++i) all += record(("Caller " + std::to_string(i)).c_str(), day, 1);
  return all;
}

class LedgerTest : public HostlinkTest {
 protected:
  int16_t visit(const char* name) {
    std::snprintf(door_control.user_name, sizeof door_control.user_name, "%s", name);
    return check_turns();
  }
};

TEST(TurnRecordTest, BytesOnDisk) {
  const std::string bytes = record("Rex", 0x0116, 0x0203);
  ASSERT_EQ(bytes.size(), 41u);
  EXPECT_EQ(bytes.substr(0, 3), "Rex");
  EXPECT_EQ(bytes.substr(3, 34), std::string(34, '\0'));
  EXPECT_EQ(bytes.substr(37), std::string("\x16\x01\x03\x02", 4));

  // A 40-character name keeps 36 bytes; byte 36 stays 0 whatever was stored.
  const TurnRecord cut = make_turn_record("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd", 1);
  EXPECT_STREQ(cut.name, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
  std::string garbage(41, 'x');
  EXPECT_EQ(
      std::strlen(decode_turn_record(reinterpret_cast<const unsigned char*>(garbage.data())).name),
      36u);
}

TEST(TurnRecordTest, NamesMatchIgnoringLetterCaseOnly) {
  struct Case {
    const char* a;
    const char* b;
    bool match;
  } cases[] = {
      {"Rex", "rEX", true},
      {"Rex", "Rex ", false},
      {"Rex", "Re", false},
      {"[x]", "{x}", false},  // '[' and '{' differ by 0x20 but are not letters
      {"\x82t\x82", "\x82T\x82", true},
      {"\x82", "\xA2", false},
      {"", "", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ledger_names_match(c.a, c.b), c.match) << c.a << " / " << c.b;
  }
}

// Visits in order, each with the result check_turns must give, then the
// ledger the file must hold.
struct LedgerCase {
  const char* what;
  int16_t turns_per_day;
  std::string before;  // ledger before the first visit ("-" = no file)
  std::vector<std::pair<const char*, int16_t>> visits;
  std::string after;
};

TEST_F(LedgerTest, CountsVisitsPerDay) {
  const int16_t d = 22;                  // the fake clock's day of the month
  const std::string long_name(35, 'A');  // the longest a caller's name is
  const LedgerCase cases[] = {
      {"setting 1: second visit refused", 1, "-", {{"Rex", 0}, {"Rex", 1}}, record("Rex", d, 1)},
      {"setting 4: four visits, the fifth refused",
       4,
       "-",
       {{"Rex", 0}, {"Rex", 0}, {"Rex", 0}, {"Rex", 0}, {"Rex", 1}},
       record("Rex", d, 4)},
      {"names differing in letter case are one caller",
       2,
       "-",
       {{"Rex", 0}, {"REX", 0}, {"rex", 1}},
       record("Rex", d, 2)},
      {"a second caller is appended",
       1,
       "-",
       {{"Rex", 0}, {"Fido", 0}, {"Fido", 1}},
       record("Rex", d, 1) + record("Fido", d, 1)},
      {"a stale day empties the ledger",
       1,
       record("Rex", 5, 1) + record("Fido", 5, 1),
       {{"Fido", 0}},
       record("Fido", d, 1)},
      {"only the day of the month counts",
       2,
       record("Rex", d, 1),
       {{"Rex", 0}, {"Rex", 1}},
       record("Rex", d, 2)},
      {"an empty ledger is rewritten", 1, "", {{"Rex", 0}}, record("Rex", d, 1)},
      {"a ledger shorter than a record is rewritten",
       1,
       record("Rex", d, 1).substr(0, 20),
       {{"Rex", 0}},
       record("Rex", d, 1)},
      {"a partial tail is never compared; the new record covers it",
       1,
       record("Rex", d, 1) + record("Fido", d, 1).substr(0, 30),
       {{"Fido", 0}},
       record("Rex", d, 1) + record("Fido", d, 1)},
      {"the stored name and day stay as written",
       3,
       record("rEX", d, 1),
       {{"Rex", 0}},
       record("rEX", d, 2)},
      {"the last record of the first block",
       2,
       others(1597, d) + record("Rex", d, 1) + others(5, d),
       {{"rex", 0}},
       others(1597, d) + record("Rex", d, 2) + others(5, d)},
      {"the first record of the second block",
       2,
       others(1598, d) + record("Rex", d, 1),
       {{"Rex", 0}},
       others(1598, d) + record("Rex", d, 2)},
      {"a caller in no block is appended over a torn tail after two blocks",
       1,
       others(3200, d) + record("Rex", d, 1).substr(0, 7),
       {{"Rex", 0}},
       others(3200, d) + record("Rex", d, 1)},
      {"the longest name, bytes after its end not 0 (another program's record)",
       2,
       others(3, d) + std::string(35, 'a') + std::string("\0x", 2) + record("", d, 1).substr(37),
       {{long_name.c_str(), 0}},
       others(3, d) + std::string(35, 'a') + std::string("\0x", 2) + record("", d, 2).substr(37)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(path("TAVR.DAT"));
    if (c.before != "-") write_file("TAVR.DAT", c.before);
    ::visit.turns_per_day = c.turns_per_day;
    for (const auto& [name, result] : c.visits) EXPECT_EQ(visit(name), result) << name;
    EXPECT_EQ(read_file("TAVR.DAT"), c.after);
  }
}

// The record keeps only the day of the month; the file's time tells the
// month. The fake clock stands on 22 December 2026.
TEST_F(LedgerTest, LedgerWrittenOnAnEarlierDateIsAnotherDays) {
  struct Case {
    const char* what;
    int year, month, hour;  // local time of the ledger's last write, on a 22nd
    int16_t result;
  } cases[] = {
      {"the 22nd of last month: a new day", 2026, 11, 12, 0},
      {"the 22nd a year before: a new day", 2025, 12, 12, 0},
      {"earlier today: the day's count stands", 2026, 12, 9, 1},
  };
  ::visit.turns_per_day = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_file("TAVR.DAT", record("Rex", 22, 1));
    std::tm written{};
    written.tm_year = c.year - 1900;
    written.tm_mon = c.month - 1;
    written.tm_mday = 22;
    written.tm_hour = c.hour;
    written.tm_isdst = -1;
    const time_t when = std::mktime(&written);
    struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path("TAVR.DAT").c_str(), times, 0), 0);
    EXPECT_EQ(visit("Rex"), c.result);
    EXPECT_EQ(read_file("TAVR.DAT"), record("Rex", 22, 1));
  }
}

TEST_F(LedgerTest, LedgerHeldElsewhereWaitsTwentySecondsThenVisitGoesOnUncounted) {
  // Before the kit session (start-up's reads) and during it (line serviced).
  for (bool kit_started : {false, true}) {
    SCOPED_TRACE(kit_started ? "kit started" : "before the kit");
    if (kit_started) start_kit();
    clock.now_ms = 0;
    clock.sleeps = 0;
    write_file("TAVR.DAT", record("Rex", 22, 1));
    platform::Status status;
    platform::File holder =
        platform::File::open_locked(path("TAVR.DAT"), platform::Access::existing, false, &status);
    ASSERT_TRUE(status.ok()) << status.message();
    ::visit.turns_per_day = 1;

    EXPECT_EQ(visit("Rex"), 0);
    // Waited the full 20 seconds in pauses, not in a busy loop, and no longer.
    EXPECT_GE(clock.now_ms, SHARE_WAIT_LIMIT_MS);
    EXPECT_LT(clock.now_ms, SHARE_WAIT_LIMIT_MS + 1000);
    EXPECT_LE(clock.sleeps, SHARE_WAIT_LIMIT_MS / SHARE_RETRY_PAUSE_MS + 1);
    holder.close();
    EXPECT_EQ(read_file("TAVR.DAT"), record("Rex", 22, 1));  // nobody's count was wiped
  }
}

TEST_F(LedgerTest, SharedOpensKeepTheirCreateAndEmptyRules) {
  EXPECT_FALSE(share_open_existing(path("NONE"), "rt").is_open());
  EXPECT_EQ(clock.sleeps, 0);  // a missing file is no reason to wait

  write_file("A", "old");
  platform::File append = share_open_append(path("A"), "ab");
  ASSERT_TRUE(append.is_open());
  append.write("new", 3);
  share_close(append);
  EXPECT_EQ(read_file("A"), "oldnew");

  platform::File create = share_open_create(path("A"), "wb");
  ASSERT_TRUE(create.is_open());
  create.write("x", 1);
  share_close(create);
  EXPECT_EQ(read_file("A"), "x");
  EXPECT_TRUE(share_open_append(path("B"), "ab").is_open());
  EXPECT_TRUE(exists("B"));
}

}  // namespace
