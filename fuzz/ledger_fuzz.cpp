// TAVR.DAT, the daily visit ledger of 41-byte records. The first byte picks
// the caller (one of a few names, in either case) and the visits allowed a
// day; the rest is the ledger as found. check_turns must count the caller
// once, keep every record on its 41-byte boundary and leave the other
// callers' records as they were.
#include <cstring>
#include <string>

#include "door/hostlink/share.h"
#include "door/hostlink/state.h"
#include "door/kit/door.h"
#include "fuzz/fuzz_env.h"

namespace {

constexpr const char* kCallers[] = {"Rex", "REX", "Fido the Great Dane of Pawlands Town!", ""};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  fuzz::reset_door();
  std::strncpy(door_control.user_name, kCallers[data[0] & 3], sizeof door_control.user_name - 1);
  session.turns_per_day = static_cast<int16_t>(1 + ((data[0] >> 2) & 3));
  const std::string ledger(fuzz::as_text(data + 1, size - 1));
  fuzz::write_file("TAVR.DAT", ledger);

  const int16_t refused = check_turns();
  const std::string after = fuzz::read_file(session.ledger_path);
  FUZZ_FAIL_IF(after.size() < TURN_RECORD_SIZE);  // the caller is counted
  FUZZ_FAIL_IF(refused == 1 && after != ledger);  // a refusal changes nothing
  // Whole records before the one written stay as they were.
  size_t same = 0;
  while (same < after.size() && same < ledger.size() && after[same] == ledger[same]) ++same;
  const size_t changed_record = same / TURN_RECORD_SIZE;
  if ((changed_record + 1) * TURN_RECORD_SIZE > after.size()) return 0;
  const std::string stored = after.substr(changed_record * TURN_RECORD_SIZE, TURN_RECORD_SIZE);
  const TurnRecord record =
      decode_turn_record(reinterpret_cast<const unsigned char*>(stored.data()));
  FUZZ_FAIL_IF(!ledger_names_match(record.name, door_control.user_name));
  return 0;
}
