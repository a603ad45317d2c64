// TAVR.DAT, the daily visit ledger of 41-byte records. The first byte picks
// the caller (one of a few names, in either case, one longer than the name
// field) and the visits allowed a day; the rest is the ledger as found.
// check_turns must leave exactly the ledger its rules give: on a new day
// (or a ledger shorter than one record) the caller's record alone; the
// caller found (first match, whole records only) with a visit left, that
// record's turns one higher; without one, nothing changed and the visit
// refused; a new caller's record after the whole records, over a torn tail.
#include <cstring>
#include <string>

#include "door/hostlink/ledger.h"
#include "door/hostlink/share.h"
#include "door/hostlink/turn_record.h"
#include "door/hostlink/visit.h"
#include "door/kit/door.h"
#include "fuzz/fuzz_env.h"

namespace {

constexpr const char* kCallers[] = {"Rex", "REX", "Fido the Great Dane of Pawlands Town!", ""};
constexpr int16_t kToday = 22;  // fuzz::StillClock's day of the month
constexpr size_t kSize = TURN_RECORD_SIZE;

TurnRecord record_at(const std::string& ledger, size_t index) {
  return decode_turn_record(reinterpret_cast<const unsigned char*>(ledger.data()) + index * kSize);
}

std::string bytes_of(const TurnRecord& record) {
  const auto bytes = encode_turn_record(record);
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The ledger check_turns must leave, and its answer.
std::string expected_ledger(const std::string& ledger, const char* name, int16_t& refused) {
  refused = 0;
  const std::string caller = bytes_of(make_turn_record(name, kToday));
  if (ledger.size() < kSize || record_at(ledger, 0).day != kToday) return caller;
  const size_t whole = ledger.size() / kSize;
  for (size_t i = 0; i < whole; ++i) {
    TurnRecord record = record_at(ledger, i);
    if (!ledger_names_match(record.name, name)) continue;
    if (record.turns >= visit.turns_per_day) {
      refused = 1;
      return ledger;
    }
    std::string after = ledger;
    const int16_t turns = static_cast<int16_t>(record.turns + 1);
    after[i * kSize + 39] = static_cast<char>(turns & 0xff);
    after[i * kSize + 40] = static_cast<char>((turns >> 8) & 0xff);
    return after;
  }
  return ledger.substr(0, whole * kSize) + caller;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  fuzz::reset_door();
  const char* name = kCallers[data[0] & 3];
  std::strncpy(door_control.user_name, name, sizeof door_control.user_name - 1);
  visit.turns_per_day = static_cast<int16_t>(1 + ((data[0] >> 2) & 3));
  const std::string ledger(fuzz::as_text(data + 1, size - 1));
  fuzz::write_file("TAVR.DAT", ledger);

  int16_t expected_refusal = 0;
  const std::string expected = expected_ledger(ledger, door_control.user_name, expected_refusal);
  const int16_t refused = check_turns();
  FUZZ_FAIL_IF(refused != expected_refusal);
  FUZZ_FAIL_IF(fuzz::read_file(visit.ledger_path) != expected);
  return 0;
}
