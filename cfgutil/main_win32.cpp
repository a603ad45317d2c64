// TAVRCFG.EXE on Windows: the operator's utility in the sysop's console.
#include <cstdio>

#include "cfgutil/utility.h"
#include "platform/console/win32_console.h"
#include "platform/path.h"

int main(int /*argc*/, char** argv) {
  std::unique_ptr<platform::Win32Console> console = platform::Win32Console::open();
  if (!console) {
    std::fputs("TAVRCFG: needs a console window\n", stdout);
    return 1;
  }
  int code = cfgutil::run_utility(*console, platform::own_directory(argv[0]));
  console.reset();  // the console is as it was before the process ends
  return code;
}
