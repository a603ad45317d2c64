/*
 * Asks and draws on the console; answers pass through read_upper_key first, so 'y' and 'n' count
 * like 'Y' and 'N'.
 */
#include "cfgutil/text.h"
#include "cfgutil/utility.h"

namespace cfgutil {

bool ask_yes_no(platform::Console& console, const std::string& prompt) {
  for (;;) {
    console.write(prompt);
    int key = read_upper_key(console);
    if (key == 'Y' || key == '\r' || key == '\n') {
      console.write("Yes" + line_ends(1));
      return true;
    }
    if (key == 'N') {
      console.write("No" + line_ends(1));
      return false;
    }
    // Without this exit, ended input would print the prompt forever.
    if (key == platform::kNoMoreKeys) return false;
  }
}

void print_separator(platform::Console& console) {
  std::string line = "---";
  // Three characters plus 18 pieces of four make 75.
  for (int i = 1; i < 19; ++i) line += ":---";
  console.write(line + line_ends(2));
}

int read_upper_key(platform::Console& console) { return upper_key(console.read_key(false)); }

}  // namespace cfgutil
