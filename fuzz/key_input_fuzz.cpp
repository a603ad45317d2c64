// The caller's keys: the bytes of a terminal (or a telnet client) as the kit
// turns them into key presses. The first byte picks how: bit 0 answers
// telnet negotiations, bits 1-3 how many bytes each read of the line
// brings. The rest goes through the telnet filter, through the key decoder
// directly, and through door_get_key on a fake line that hangs up once the
// bytes are used, as a caller's line would (bit 4: after the local name
// prompt has taken its keys).
#include <algorithm>
#include <cstring>
#include <deque>
#include <string>

#include "door/kit/door.h"
#include "door/kit/keys.h"
#include "door/kit/line/telnet.h"
#include "door/kit/test_seams.h"
#include "fuzz/fuzz_env.h"

namespace {

// A fake line that hands over its input a few bytes per read.
class TrickleLine : public FakeLine {
 public:
  size_t per_read = 1;
  int receive(char* buffer, size_t size, int timeout_ms) override {
    return FakeLine::receive(buffer, std::min(size, per_read), timeout_ms);
  }
};

void check_key(int key) { FUZZ_FAIL_IF(key < 0 || key > 255 || key == 10); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool answer = data[0] & 1;
  const size_t per_read = 1 + ((data[0] >> 1) & 7);
  const std::string bytes(fuzz::as_text(data + 1, size - 1));

  TelnetFilter filter(answer);
  std::string keys_text, replies;
  for (size_t i = 0; i < bytes.size(); i += per_read) {
    const std::string piece = bytes.substr(i, per_read);
    filter.feed(piece.data(), piece.size(), keys_text, replies);
  }
  FUZZ_FAIL_IF(keys_text.size() > bytes.size());
  // Without an IAC byte there is no telnet command: every byte is the caller's.
  if (bytes.find('\xff') == std::string::npos) {
    FUZZ_FAIL_IF(keys_text != bytes || !replies.empty());
  }
  // What this end sends with its 0xFF bytes doubled comes back as it was.
  const std::string escaped = TelnetFilter::escape_output(bytes.data(), bytes.size());
  TelnetFilter round_trip(false);
  std::string back, no_replies;
  round_trip.feed(escaped.data(), escaped.size(), back, no_replies);
  FUZZ_FAIL_IF(back != bytes || !no_replies.empty());

  KeyDecoder decoder;
  std::deque<int> keys;
  for (size_t i = 0; i < bytes.size(); i += per_read) {
    const std::string piece = bytes.substr(i, per_read);
    decoder.feed(piece.data(), piece.size(), keys);
  }
  decoder.timeout(keys);
  FUZZ_FAIL_IF(keys.size() > bytes.size());
  for (int key : keys) {
    FUZZ_FAIL_IF(key == 0);  // a NUL alone is dropped
    check_key(key);
  }

  TrickleLine line;
  fuzz::start_kit(line, 1);
  line.per_read = per_read;
  line.input = bytes;
  line.hung_up = true;
  // Each key takes at least one byte, so the line runs dry (and the kit ends
  // the visit) within this many calls. The keys must be the decoder's, as
  // long as none was taken by the name prompt or cut as too many typed ahead.
  const bool same_keys = !(data[0] & 0x10) && bytes.size() <= 256;
  std::deque<int> got;
  try {
    // Bit 4: local play without a name, so the kit first asks for one.
    if (data[0] & 0x10) {
      door_reset_for_tests();
      door_control.force_local = true;
      door_control.disable_flags |= DIS_DROPFILE;
      door_init();
      const size_t length = strnlen(door_control.user_name, sizeof door_control.user_name);
      FUZZ_FAIL_IF(length == 0 || length == sizeof door_control.user_name);
    }
    for (size_t n = 0; n <= bytes.size() + 2; ++n) {
      const int key = door_get_key(n % 2 == 0);  // 0: none waiting
      check_key(key);
      if (key != 0) got.push_back(key);
    }
    FUZZ_FAIL("the line never ran dry");
  } catch (const fuzz::KitExit& e) {
    FUZZ_FAIL_IF(e.code != DOOR_EXIT_CARRIER_LOST);
  }
  if (same_keys) FUZZ_FAIL_IF(got != keys);
  return 0;
}
