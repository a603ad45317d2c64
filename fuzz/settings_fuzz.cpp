// TAVR.CFG, the operator's settings, as both programs read it: the door's
// read_settings and the utility's load_settings.
#include "cfgutil/settings.h"
#include "door/hostlink/state.h"
#include "door/session/settings.h"
#include "fuzz/fuzz_env.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::reset_door();
  fuzz::write_file("TAVR.CFG", fuzz::as_text(data, size));
  if (read_settings() == 0) {
    FUZZ_FAIL_IF(session.host_directory.size() > 125);
    FUZZ_FAIL_IF(session.turns_per_day < 1 || session.turns_per_day > 4);
  }
  const cfgutil::Settings s = cfgutil::load_settings(fuzz::scratch_dir());
  cfgutil::settings_text(s);
  return 0;
}
