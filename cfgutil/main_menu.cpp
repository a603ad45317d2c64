/*
 * Runs one session of the utility from the opening question to the goodbye. run_utility builds the
 * Utility that the screens share by reference, and start_screen must agree before the menu loop
 * begins. Each main_menu_pass draws the menu, reads one key and runs the chosen action, until a
 * pass leaves u.quit set. Next::exit_failure ends the program at once with code 1 and no goodbye,
 * while declining at the start still shows it and returns 0.
 */
#include "cfgutil/menu_file.h"
#include "cfgutil/text.h"
#include "cfgutil/utility.h"
#include "platform/file.h"

namespace cfgutil {

int run_utility(platform::Console& console, const std::string& own_directory) {
  // File names are appended directly, so a non-empty own_directory must already end in its
  // separator.
  Utility u{console, own_directory, trimmed(own_directory + kDoorName), {}};
  u.settings = load_settings(own_directory);
  // A save killed before its rename leaves its temporary behind.
  platform::remove_leftover_temporary(trimmed(own_directory + kSettingsName), kSettingsTempName);
  // Must follow load_settings, which supplies the host directory.
  platform::remove_leftover_temporary(trimmed(u.settings.host_directory + kMenuName),
                                      kMenuTempName);
  if (start_screen(u)) {
    while (!u.quit) {
      if (main_menu_pass(u) == Next::exit_failure) return 1;
    }
  }
  goodbye_screen(u);
  return 0;
}

bool start_screen(Utility& u) {
  platform::Console& con = u.console;
  con.clear_screen();
  con.write(line_ends(6) + std::string(15, ' ') + "Configuration Utility v." + kVersion +
            line_ends(3));
  if (!ask_yes_no(con, line_ends(2) + std::string(7, ' ') +
                           "Pawlands should be OFFLINE!  Do you want to continue? [Y/n] ")) {
    return false;
  }
  // Opened only to learn whether the door program can be read; the temporary File is gone when the
  // statement ends.
  if (platform::File::open(u.door_path, "rb").is_open()) return true;
  const std::string ends = "\r\n\r\r\n\r";  // each line end followed by one more CR
  con.write(ends +
            with_value("Cannot find %s! Make sure all files are present! Now exiting.", kDoorName) +
            ends);
  con.pause_ms(2000);
  return false;
}

namespace {

void draw_main_menu(platform::Console& con) {
  con.clear_screen();
  con.write(line_ends(1) + std::string(10, ' ') + "Configuration Utility v." + kVersion +
            line_ends(2));
  con.write(std::string(10, ' ') + line_ends(2) + kTitle + "  Install Program" + line_ends(4));
  con.write(std::string("    (C)onfigure ") + kTitle + "  <--- DO FIRST!!" + line_ends(1));
  con.write(std::string("    (I)nstall ") + kTitle + line_ends(1));
  con.write(std::string("    (U)ninstall ") + kTitle + line_ends(1));
  con.write("    (Q)uit" + line_ends(3));
  con.write("    Make a Selection [C,I,U,Q]: ");
}

}  // namespace

Next main_menu_pass(Utility& u) {
  draw_main_menu(u.console);
  // A cursor or function key comes as 0 (not on the menu: drawn again) and
  // then its scan code, read on the next pass as a key of its own.
  int key = upper_key(u.console.read_key(true));
  u.console.write(line_ends(2));
  switch (key) {
    case 'C':
    // Enter picks Configure, the entry the menu marks to do first.
    case '\r':
    case '\n':
      return configure(u);
    case 'I':
      install(u);
      break;
    case 'U':
      uninstall(u);
      break;
    case 'Q':
    // Ended input has to quit: under default the pass would return Next::menu and the loop would
    // redraw without end.
    case platform::kNoMoreKeys:
      u.quit = true;
      break;
    default:
      break;
  }
  return Next::menu;
}

void goodbye_screen(Utility& u) {
  platform::Console& con = u.console;
  con.clear_screen();
  con.write(line_ends(10) + std::string(10, ' ') + with_value("Thank you for trying  %s!", kTitle) +
            line_ends(10));
  con.pause_ms(2500);
  con.clear_screen();
}

}  // namespace cfgutil
