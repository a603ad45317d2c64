#include "cfgutil/announce.h"
#include "cfgutil/menu_file.h"
#include "cfgutil/text.h"
#include "cfgutil/utility.h"
#include "platform/file.h"

namespace cfgutil {

namespace {

bool can_open(const std::string& path) {
  return platform::File::open(trimmed(path), "rb").is_open();
}

void back_to_menu(platform::Console& con) {
  con.write(line_ends(3) + "Now returning to the Main Menu." + line_ends(3));
  con.pause_ms(1000);
}

// Another door directory's entry (or this door's path spelt another way) is
// never this door's to add to or take out: the sysop is told it is there.
void other_copy_listed(platform::Console& con, const std::string& other_copy) {
  if (other_copy.empty()) return;
  con.write(with_value("Another copy is listed in 3RDPARTY.MNU (left as it is): %s", other_copy) +
            line_ends(2));
}

void installed(Utility& u, const std::string& other_copy) {
  platform::Console& con = u.console;
  con.write(line_ends(1) + with_value("%s is now installed!", kTitle) + line_ends(2));
  other_copy_listed(con, other_copy);
  if (ask_yes_no(con, "Would you like to announce it in the Daily Herald [Y\\n]?: ") &&
      !announce_launch(u.settings.host_directory)) {
    // A news file that is there but cannot be written is never dropped
    // unseen (nor replaced).
    con.write(line_ends(2) + "Can't write PWL.NWS file! Nothing was announced." + line_ends(1));
  }
  back_to_menu(con);
}

void not_written(platform::Console& con) {
  con.write(line_ends(2) + "Error!" + line_ends(3));
  back_to_menu(con);
}

void menu_unreadable(platform::Console& con, int ends_before) {
  con.write(line_ends(ends_before) + "Can't read 3RDPARTY.MNU file!" + line_ends(1) +
            "3RDPARTY.MNU is unchanged." + line_ends(1));
  con.pause_ms(2000);
}

void already_installed(platform::Console& con, const std::string& other_copy) {
  con.write(line_ends(12) + with_value("Looks like %s is already installed!", kTitle) +
            line_ends(1));
  other_copy_listed(con, other_copy);
  con.pause_ms(2000);
}

// What Install shows for the outcome of an add.
void report_add(Utility& u, AddResult result, const std::string& other_copy) {
  switch (result) {
    case AddResult::added:
      return installed(u, other_copy);
    case AddResult::already_installed:
      return already_installed(u.console, other_copy);
    case AddResult::unreadable:
      return menu_unreadable(u.console, 3);
    case AddResult::no_menu_file:
    case AddResult::not_written:
      return not_written(u.console);
  }
}

// The menu file is missing: offer to create it holding just the door.
void install_new_menu(Utility& u) {
  platform::Console& con = u.console;
  con.write(std::string("Can't find 3RDPARTY.MNU file!") + line_ends(3));
  if (!ask_yes_no(con, "Do you want to create this file with the IGM installed in it? [Y/n] ")) {
    // Kept letter for letter as sysops know it: "retuening".
    con.write(line_ends(2) + "Installation aborted! Now retuening to the Main Menu." +
              line_ends(3));
    con.pause_ms(3000);
    return;
  }
  // Created now unless another installer was quicker: then the entry
  // goes after its lines.
  std::string other_copy;
  const AddResult result = add_entry(u.settings.host_directory, u.door_path, true, &other_copy);
  report_add(u, result, other_copy);
}

void still_installed(platform::Console& con, const std::string& what) {
  con.write(line_ends(5) + what + line_ends(1) + "3RDPARTY.MNU is unchanged; " + kTitle +
            " is still installed." + line_ends(1));
}

}  // namespace

void install(Utility& u) {
  platform::Console& con = u.console;
  const std::string& host = u.settings.host_directory;
  con.clear_screen();
  if (!can_open(u.own_directory + kSettingsName)) {
    con.write(line_ends(12) +
              with_value("%s does NOT exist!  Go back and run (C)onfigure from the Main Menu!",
                         kSettingsName) +
              line_ends(2));
    con.pause_ms(3000);
    return;
  }
  // Without the host game in its directory the entry would name a menu the
  // game never reads.
  if (!can_open(host + kHostProgramName)) {
    con.write(line_ends(12) + with_value("PWL.EXE can not be found in %s!", host) + line_ends(1) +
              "Go back and run (C)onfigure from the Main Menu!" + line_ends(2));
    con.pause_ms(3000);
    return;
  }
  // The check for the entry and the append happen under one lock.
  std::string other_copy;
  const AddResult result = add_entry(host, u.door_path, false, &other_copy);
  if (result == AddResult::no_menu_file) return install_new_menu(u);
  report_add(u, result, other_copy);
}

void uninstall(Utility& u) {
  platform::Console& con = u.console;
  con.clear_screen();
  if (!ask_yes_no(con, line_ends(9) + std::string(25, ' ') + "Are you sure? [Y/n] ")) {
    // Kept letter for letter as sysops know it: "Mina Menu".
    con.write(line_ends(3) + "Uninstall aborted!  Now returning to the Mina Menu" + line_ends(2));
    con.pause_ms(2000);
    return;
  }
  // The menu is held from its read to its replacement, so an entry another
  // installer adds meanwhile is not lost.
  std::string other_copy;
  switch (remove_entry(u.settings.host_directory, u.door_path, &other_copy)) {
    case RemoveResult::removed:
      // Kept letter for letter as sysops know it: "Unistall".
      con.write(line_ends(2) + with_value("Unistall of %s finished!", kTitle) + line_ends(3));
      other_copy_listed(con, other_copy);
      back_to_menu(con);
      return;
    case RemoveResult::no_menu_file:
    case RemoveResult::not_installed:
      con.write(line_ends(3) + with_value("Looks like %s is not installed!", kTitle) +
                line_ends(1));
      other_copy_listed(con, other_copy);
      break;
    case RemoveResult::unreadable:
      return menu_unreadable(con, 5);
    case RemoveResult::temp_failed:
      still_installed(con, "Can't write the new menu file 3RDPARTY.!!!");
      break;
    case RemoveResult::rename_failed:
      still_installed(con, "Can't replace 3RDPARTY.MNU with the new copy!");
      break;
    case RemoveResult::in_place_failed:
      still_installed(con, "Can't write 3RDPARTY.MNU!");
      break;
  }
  con.pause_ms(2000);
}

}  // namespace cfgutil
