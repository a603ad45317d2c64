// MEAL.DAT, the operator's names for the five meals, and the menu rows
// that show them. Each name must be what the file's rules give: line n of
// the file read 49 characters at a time (the rest of a longer line
// skipped); a missing or empty line, or one holding control characters,
// gives the default name; else the line trimmed, cut at 35, trimmed again.
#include <string>
#include <vector>

#include "door/hostlink/output.h"
#include "door/hostlink/visit.h"
#include "door/session/food.h"
#include "fuzz/fuzz_env.h"

namespace {

std::string expected_name(const std::vector<std::string>& lines, int16_t n) {
  const std::string fallback = default_meal_name(n);
  // Five meals: a number outside them has no line of its own.
  if (n < 1 || n > 5 || static_cast<size_t>(n) > lines.size()) return fallback;
  std::string name = lines[static_cast<size_t>(n - 1)];
  if (name[0] == '\r' || name[0] == '\n') return fallback;
  trim_right(name);
  if (name.size() > 35) name.resize(35);
  trim_right(name);
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 32 || c == 127) return fallback;
  }
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FakeLine line;
  fuzz::start_kit(line, 1);
  fuzz::write_file("INFO.0", "12\r\n3\r\n0\r\n`4Rex\r\nrex\r\n1\r\n12000\r\n");
  fuzz::write_file("MEAL.DAT", fuzz::as_text(data, size));
  const std::vector<std::string> lines = fuzz::dos_text_lines(fuzz::as_text(data, size), 49);
  for (int16_t n = 0; n <= 6; ++n) FUZZ_FAIL_IF(meal_name(n) != expected_name(lines, n));
  try {
    menu_row("A", 1, 1);
    menu_row("E", 5, 5);
  } catch (const fuzz::KitExit&) {
  }
  return 0;
}
