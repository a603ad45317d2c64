// MEAL.DAT, the operator's names for the five meals, and the menu rows
// that show them.
#include "door/hostlink/state.h"
#include "door/session/food.h"
#include "fuzz/fuzz_env.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FakeLine line;
  fuzz::start_kit(line, 1);
  fuzz::write_file("INFO.0", "12\r\n3\r\n0\r\n`4Rex\r\nrex\r\n1\r\n12000\r\n");
  fuzz::write_file("MEAL.DAT", fuzz::as_text(data, size));
  for (int16_t n = 0; n <= 6; ++n) {
    const std::string name = meal_name(n);
    FUZZ_FAIL_IF(name.size() > 35);
    for (char c : name) {
      FUZZ_FAIL_IF(static_cast<unsigned char>(c) < 32 || c == 127);
    }
  }
  try {
    menu_row("A", 1, 1);
    menu_row("E", 5, 5);
  } catch (const fuzz::KitExit&) {
  }
  return 0;
}
