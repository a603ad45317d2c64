// TAVRCFG.EXE: the operator's utility for the door Grumbleby's Bar & Grill.
#include <cstdio>

#include "cfgutil/utility.h"
#include "platform/console/curses_console.h"
#include "platform/path.h"

int main(int /*argc*/, char** argv) {
  std::unique_ptr<platform::CursesConsole> console = platform::CursesConsole::open();
  if (!console) {
    std::fputs("TAVRCFG: needs a terminal (is TERM set?)\n", stdout);
    return 1;
  }
  int code = cfgutil::run_utility(*console, platform::own_directory(argv[0]));
  console.reset();  // the terminal is restored before the process ends
  return code;
}
