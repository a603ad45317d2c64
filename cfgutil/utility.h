// The operator's utility: what it holds for one run, and its screens.
#pragma once

#include <string>

#include "cfgutil/settings.h"
#include "platform/console/console.h"
#include "tavr/version.h"

namespace cfgutil {

inline constexpr const char* kTitle = "Grumbleby's Bar & Grill";
inline constexpr const char* kVersion = TAVR_VERSION;
inline constexpr const char* kDoorName = "TAVR.EXE";
inline constexpr const char* kHostProgramName = "PWL.EXE";

struct Utility {
  platform::Console& console;
  std::string own_directory;  // ends in '/' (or is empty: the current directory)
  std::string door_path;      // own_directory + "TAVR.EXE"; named by the menu entry
  Settings settings;
  bool quit = false;  // set by "Q" at the main menu
};

// What an action leaves the program to do.
enum class Next { menu, exit_failure };

// The whole run: start screen, main menu, goodbye screen. Returns the exit
// code: 0, or 1 when TAVR.CFG could not be written (no goodbye screen then).
// Every screen below waits on the console (read_key, pause_ms), so each may
// end the process on a signal, the terminal given back first.
int run_utility(platform::Console& console, const std::string& own_directory);

// Start screen and the TAVR.EXE check; true when the menu is to be shown.
bool start_screen(Utility& u);
// One pass of the main menu: draw, read a key, dispatch.
Next main_menu_pass(Utility& u);
void goodbye_screen(Utility& u);

Next configure(Utility& u);
void install(Utility& u);
void uninstall(Utility& u);

// Prints `prompt` and reads keys without echo until Y, Enter (yes) or N
// (no); any other key prints the prompt again. Ended input counts as no.
bool ask_yes_no(platform::Console& console, const std::string& prompt);
// The 75-character separator line and two line ends.
void print_separator(platform::Console& console);
// One key without echo, upper-cased.
int read_upper_key(platform::Console& console);

}  // namespace cfgutil
