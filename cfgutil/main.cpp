// TAVRCFG.EXE: the operator's utility for the door Grumbleby's Bar & Grill,
// on the system's console (a Linux terminal, or the Windows console).
#include <cstdio>
#include <string>

#include "cfgutil/utility.h"
#include "platform/console/system_console.h"
#include "platform/path.h"

int main(int /*argc*/, char** argv) {
  std::unique_ptr<platform::Console> console = platform::open_system_console();
  if (!console) {
    const std::string message =
        std::string("TAVRCFG: needs ") + platform::kSystemConsoleNeeds + "\n";
    std::fputs(message.c_str(), stdout);
    return 1;
  }
  int code = cfgutil::run_utility(*console, platform::own_directory(argv[0]));
  console.reset();  // the terminal or console is restored before the process ends
  return code;
}
