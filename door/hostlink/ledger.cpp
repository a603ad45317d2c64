// The daily visit ledger TAVR.DAT: one 41-byte TurnRecord per caller who
// visited today, no header. Every record belongs to the day in record 1; the
// first visit of a new day empties the file.
//
// Record 1 keeps only the day of the month; the file's modification time
// tells the month and year. A ledger last written on an earlier date is
// another day's, even on the same day of a later month.
//
// The whole check runs under one exclusive open: read record 1, search,
// then count or append, and only then let go. Two nodes checking at the same
// moment therefore see each other's counts.
#include "door/hostlink/ledger.h"

#include <algorithm>
#include <array>

#include "door/hostlink/share.h"
#include "door/hostlink/sysop_log.h"
#include "door/hostlink/turn_record.h"
#include "door/hostlink/visit.h"
#include "door/kit/door.h"
#include "platform/clock.h"

namespace {

using Bytes = std::array<unsigned char, TURN_RECORD_SIZE>;
constexpr int64_t kRecord = static_cast<int64_t>(TURN_RECORD_SIZE);

int16_t today() { return static_cast<int16_t>(platform::clock().local_time().tm_mday); }

// True when the ledger was last written on a date before today's (local
// time). A ledger whose time cannot be read is judged by its day alone.
bool written_before_today(platform::File& ledger) {
  int64_t written = 0;
  if (!ledger.modified_time(&written)) return false;
  const std::tm then = platform::local_time_at(written);
  const std::tm now = platform::clock().local_time();
  if (then.tm_year != now.tm_year) return then.tm_year < now.tm_year;
  if (then.tm_mon != now.tm_mon) return then.tm_mon < now.tm_mon;
  return then.tm_mday < now.tm_mday;
}

bool read_record(platform::File& ledger, Bytes& bytes) {
  return ledger.read(bytes.data(), bytes.size()) == bytes.size();
}

// A read that stopped on an error (EIO, say), not at the end of the file:
// the ledger is then left as it is, since what follows the error is not
// known. Taken for the end, it would start a new day over everyone's
// counts, or put a new record over one that could not be read.
bool read_failed(const platform::File& ledger) {
  return ledger.last_error().step() == platform::Step::read;
}

// Every way the visit goes uncounted is told to the sysop (sysop_log.h).
constexpr const char* kUncounted = "the visit was not counted in the ledger";

bool write_at(platform::File& ledger, int64_t offset, const Bytes& bytes) {
  if (ledger.seek(offset, SEEK_SET) && ledger.write(bytes.data(), bytes.size())) return true;
  log_loss(kUncounted, ledger.last_error());
  return false;
}

// A new day (or a ledger shorter than one record): the ledger becomes the
// caller's record alone, without letting go of the lock. The file is cut
// through the locked descriptor itself: a second open and close of the same
// file would drop the lock where the platform falls back to POSIX locks.
void start_new_day(platform::File& ledger, const Bytes& caller) {
  if (ledger.size() > kRecord && !ledger.truncate(0)) {
    log_loss(kUncounted, ledger.last_error());
    return;
  }
  write_at(ledger, 0, caller);
}

// Searches from record 1. Returns the record number (from 1), or 0 when the
// caller is absent; `full_records` gets the count of whole records, so a
// trailing partial record (a torn write) is never compared.
//
// Each name is compared where it lies in the file's bytes (File::find_record:
// a large ledger in place, a small one read in one piece): a busy board's
// ledger holds a record for every caller of the day.
int32_t find_caller(platform::File& ledger, const TurnRecord& caller, Bytes& found,
                    int32_t& full_records) {
  int64_t whole = 0;
  const int64_t at = ledger.find_record(
      TURN_RECORD_SIZE,
      [&](const unsigned char* records, size_t count) {
        const size_t i = ledger_find_name(records, count, caller.name);
        if (i < count) std::copy_n(records + i * TURN_RECORD_SIZE, TURN_RECORD_SIZE, found.begin());
        return i;
      },
      &whole);
  full_records = static_cast<int32_t>(whole);
  return at < 0 ? 0 : static_cast<int32_t>(at + 1);
}

// Counts one more visit in the stored record, unless the day's visits are
// used up. Only the turns field changes; the stored name and day stay.
int16_t count_visit(platform::File& ledger, int32_t number, Bytes stored) {
  TurnRecord record = decode_turn_record(stored.data());
  if (record.turns >= visit.turns_per_day) return 1;
  record.turns = static_cast<int16_t>(record.turns + 1);
  const Bytes updated = encode_turn_record(record);
  stored[39] = updated[39];
  stored[40] = updated[40];
  write_at(ledger, (number - 1) * kRecord, stored);
  return 0;
}

}  // namespace

int16_t check_turns() {
  const TurnRecord caller = make_turn_record(door_control.user_name, today());
  const Bytes caller_bytes = encode_turn_record(caller);
  platform::Status why;
  platform::File ledger = share_open_update(visit.ledger_path, "r+b", &why);
  // Held by another for the whole wait, or impossible to open: the visit
  // goes on uncounted, and nobody's counts are wiped.
  if (!ledger.is_open()) {
    log_loss(kUncounted, why);
    return 0;
  }

  Bytes first{};
  if (!ledger.seek(0, SEEK_SET) || !read_record(ledger, first) ||
      decode_turn_record(first.data()).day != caller.day || written_before_today(ledger)) {
    if (!read_failed(ledger)) {
      start_new_day(ledger, caller_bytes);
    } else {
      log_loss(kUncounted, ledger.last_error());
    }
    return 0;
  }
  Bytes found{};
  int32_t full_records = 0;
  const int32_t number = find_caller(ledger, caller, found, full_records);
  if (number > 0) return count_visit(ledger, number, found);
  if (read_failed(ledger)) {  // uncounted, as when the ledger cannot be opened
    log_loss(kUncounted, ledger.last_error());
    return 0;
  }
  // A new caller today. The record goes at the first record boundary after
  // the whole records, over a torn partial tail if there is one, so every
  // later record stays on its 41-byte boundary.
  write_at(ledger, full_records * kRecord, caller_bytes);
  return 0;
}
