// The backtick colour printer (and door_printf's colour names) on every
// terminal kind. The first byte picks the terminal (bits 0-2, as
// fuzz::start_kit reads them); the rest is the text.
#include <string>

#include "door/hostlink/output.h"
#include "door/kit/door.h"
#include "fuzz/fuzz_env.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  FakeLine line;
  fuzz::start_kit(line, data[0]);
  std::string text(fuzz::as_text(data + 1, size - 1));
  try {
    std::string printed = text;
    colour_print(printed);
    // door_printf takes colour names between delimiters in its format; a
    // '%' would be a conversion, so it is doubled to print as itself.
    std::string format;
    for (char c : text.substr(0, 400)) {
      format += c;
      if (c == '%') format += '%';
    }
    door_control.colour_delimiter = '`';
    door_printf(format.c_str(), 0);
    door_sleep(0);
  } catch (const fuzz::KitExit&) {
  }
  return 0;
}
