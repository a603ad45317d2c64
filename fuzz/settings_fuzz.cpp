// TAVR.CFG, the operator's settings, as both programs read it: the door's
// read_settings and the utility's load_settings. The utility writes back
// what it read when the operator keeps the settings, so the door must see
// the same settings in that copy as in the file it came from.
#include <algorithm>
#include <cctype>
#include <string>

#include "cfgutil/settings.h"
#include "door/hostlink/visit.h"
#include "door/session/settings.h"
#include "fuzz/fuzz_env.h"

namespace {

struct DoorSettings {
  std::string host_directory;
  int16_t turns_per_day;
  bool news;
};

bool read_by_door(DoorSettings& out) {
  if (read_settings() != 0) return false;
  out = {visit.host_directory, visit.turns_per_day, visit.news_enabled == 1};
  return true;
}

// Numbers too long for 16 bits read differently in the two programs (the
// door holds them at the limit, the utility keeps the low bits as its
// 16-bit original did); the round trip is only compared without them.
bool has_long_number(const std::string& text) {
  size_t run = 0;
  for (char c : text) {
    run = std::isdigit(static_cast<unsigned char>(c)) ? run + 1 : 0;
    if (run > 4) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::reset_door();
  const std::string text(fuzz::as_text(data, size));
  fuzz::write_file("TAVR.CFG", text);
  DoorSettings before;
  const bool read = read_by_door(before);
  if (read) {
    FUZZ_FAIL_IF(before.host_directory.size() > 125);
    FUZZ_FAIL_IF(before.turns_per_day < 1 || before.turns_per_day > 4);
  }
  const cfgutil::Settings held = cfgutil::load_settings(fuzz::scratch_dir());
  fuzz::write_file("TAVR.CFG", cfgutil::settings_text(held));
  DoorSettings after;
  FUZZ_FAIL_IF(!read_by_door(after));
  // An empty directory, or one that begins with a CR or LF, is the utility's
  // cue for its default directory.
  if (!read || has_long_number(text)) return 0;
  const std::string& dir = before.host_directory;
  if (dir.empty() || dir[0] == '\r' || dir[0] == '\n') return 0;
  FUZZ_FAIL_IF(after.host_directory != before.host_directory);
  FUZZ_FAIL_IF(after.turns_per_day != before.turns_per_day);
  FUZZ_FAIL_IF(after.news != before.news);
  return 0;
}
