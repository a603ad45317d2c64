// INFO.<node>, the host game's per-node information file: every line reader
// the door uses on it, over a host directory holding the bytes.
#include "door/hostlink/hostfiles.h"
#include "door/hostlink/state.h"
#include "fuzz/fuzz_env.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::reset_door();
  session.node_number = 3;
  fuzz::write_file("INFO.3", fuzz::as_text(data, size));
  for (int16_t line = -1; line <= 12; ++line) {
    const std::string text = info_text(line);
    FUZZ_FAIL_IF(text.size() > 39);  // lines are cut at 39 characters
  }
  for (int16_t line : {1, 2, 6, 7}) {  // the numbers the door reads
    info_int(line);
    info_long(line);
  }
  info_text(INT16_MAX);
  level_price(5);
  note_path();
  return 0;
}
