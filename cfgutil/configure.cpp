/*
 * Leads the operator through the Configure screens: the directory first, then whether to keep the
 * other settings, then turns and news if not. An accepted directory goes straight into u.settings,
 * while turns and news are gathered in a copy that replaces u.settings only once it has been
 * saved. Leaving or finishing returns to the menu; a failed save returns exit_failure.
 */
#include "cfgutil/edit_line.h"
#include "cfgutil/text.h"
#include "cfgutil/utility.h"
#include "platform/file.h"
#include "platform/path.h"

namespace cfgutil {

namespace {

constexpr int kDirectoryWidth = 54;
// One column is enough, as the accepted values are 1 to 4.
constexpr int kTurnsWidth = 1;

enum class DirectoryAnswer { accept, again, leave };

std::string directory_entry(Utility& u) {
  platform::Console& con = u.console;
  con.clear_screen();
  con.write(line_ends(3));
  print_separator(con);
  con.write("Here you must enter the complete path to your Pawlands directory." + line_ends(2));
  print_separator(con);
  con.write(line_ends(3) + "Just hit [ENTER] to keep the current setting." + line_ends(2));
  con.write("Current Setting: " + u.settings.host_directory + line_ends(2));
  con.write("New Directory: ");
  std::string entry = edit_line(con, kDirectoryWidth);
  // An empty entry means the held directory, which is taken without trimming.
  if (entry.empty()) {
    entry = u.settings.host_directory;
  } else {
    trim_right(entry);
  }
  const char separator = platform::path_separator();
  // File names are appended directly, so the result must end in a separator: "/opt/pawlands"
  // becomes "/opt/pawlands/". A '/' is accepted on every platform. The empty test comes first
  // because back() needs at least one character.
  if (entry.empty() || (entry.back() != '/' && entry.back() != separator)) entry += separator;
  return entry;
}

// The warning for a directory without the host program, and the operator's
// answer: Y or Enter keeps it, Q leaves Configure, anything else asks again.
DirectoryAnswer confirm_directory(Utility& u, const std::string& entry) {
  platform::Console& con = u.console;
  con.write(line_ends(2) + "PWL.EXE can not be found at this location!!!" + line_ends(2));
  con.write("If you accept this setting, then you will NOT be able to run \"Install\"" +
            line_ends(1));
  con.write("from the Main Menu!!!" + line_ends(2));
  con.write(with_value("Are you sure that %s is correct? [Y/n/q] ", entry));
  int key = read_upper_key(con);
  if (key == 'Y' || key == '\r' || key == '\n') return DirectoryAnswer::accept;
  // Ended input counts as leaving; treated as "again", it would send choose_directory round its
  // loop without end.
  if (key == 'Q' || key == platform::kNoMoreKeys) return DirectoryAnswer::leave;
  return DirectoryAnswer::again;
}

// Asks until a directory is accepted; false when the operator chose to leave.
bool choose_directory(Utility& u) {
  for (;;) {
    std::string entry = directory_entry(u);
    DirectoryAnswer answer = DirectoryAnswer::accept;
    // Opened only to see whether the host program is there; the temporary file is gone after the
    // test. When it is found, `answer` keeps its initial accept and no warning appears.
    if (!platform::File::open(trimmed(entry + kHostProgramName), "rb").is_open()) {
      answer = confirm_directory(u, entry);
    }
    if (answer == DirectoryAnswer::leave) return false;
    if (answer == DirectoryAnswer::accept) {
      // Changed in memory only; configure does the saving. When the operator leaves, the old
      // directory is still in place.
      u.settings.host_directory = entry;
      return true;
    }
  }
}

// Keep-or-ask: true to keep the held values. Ended input keeps them.
bool keep_settings(Utility& u) {
  platform::Console& con = u.console;
  // Any key other than the ones tested below clears the screen and asks again.
  for (;;) {
    con.clear_screen();
    print_separator(con);
    con.write(line_ends(2) + "Do you want to use the default settings? [Y/n] ");
    int key = read_upper_key(con);
    if (key == 'Y' || key == '\r' || key == '\n' || key == platform::kNoMoreKeys) {
      con.write("Yes" + line_ends(1));
      return true;
    }
    if (key == 'N') {
      con.write("No" + line_ends(1));
      return false;
    }
  }
}

int16_t ask_turns(Utility& u) {
  platform::Console& con = u.console;
  for (;;) {
    con.clear_screen();
    con.write(line_ends(3));
    print_separator(con);
    con.write("Do you wish to change the number of turns per day? Range: [1 - 4]" + line_ends(2));
    print_separator(con);
    con.write(line_ends(2) + "Just hit [ENTER] to keep the current setting." + line_ends(2));
    con.write("Current Setting: " + std::to_string(u.settings.turns_per_day) + line_ends(1));
    con.write("New Number of Turns: ");
    std::string entry = edit_line(con, kTurnsWidth);
    // Enter stands for the held value, which passes through the same range test as a typed one: 3
    // is returned, 7 brings the screen back.
    int16_t value = entry.empty() ? u.settings.turns_per_day : decimal_value(trimmed(entry));
    if (value >= 1 && value <= 4) return value;
  }
}

int16_t ask_news(Utility& u) {
  platform::Console& con = u.console;
  con.clear_screen();
  con.write(line_ends(3));
  print_separator(con);
  con.write("Do you want to have the news generated? (Yes or No)" + line_ends(2));
  print_separator(con);
  con.write(line_ends(1) + "Just hit [ENTER] for the default setting." + line_ends(3));
  // Only the value 1 is shown as Yes, matching the 1 or 0 returned below.
  con.write(std::string("Current Setting: ") + (u.settings.news_enabled == 1 ? "Yes" : "No"));
  return ask_yes_no(con, line_ends(2) + "Choose [Y/n]: ") ? 1 : 0;
}

// Pauses for three seconds so the message can be read before the caller gets exit_failure.
Next save_failed(platform::Console& con) {
  con.write(line_ends(3) + "There is an error in creating the necessary file!!! Now exiting." +
            line_ends(3));
  con.pause_ms(3000);
  return Next::exit_failure;
}

}  // namespace

Next configure(Utility& u) {
  platform::Console& con = u.console;
  if (!choose_directory(u)) {
    con.write(line_ends(2) +
              "Configuration aborted!  Nothing was saved.  Now returning to the Main Menu." +
              line_ends(1));
    con.pause_ms(1000);
    return Next::menu;
  }
  if (keep_settings(u)) {
    // Saved even though the settings were kept, because choose_directory may just have changed the
    // directory.
    if (!save_settings(u.own_directory, u.settings)) return save_failed(con);
    // Kept letter for letter as sysops know it: "nNow".
    con.write(line_ends(3) + "Configuration complete! nNow returning to the Main Menu." +
              line_ends(1));
    con.pause_ms(1000);
    return Next::menu;
  }
  // Copied after the directory was accepted, so the copy carries it along with the new answers. If
  // the save fails, u.settings still has the old turns and news values.
  Settings chosen = u.settings;
  chosen.turns_per_day = ask_turns(u);
  chosen.news_enabled = ask_news(u);
  con.pause_ms(2000);
  if (!save_settings(u.own_directory, chosen)) return save_failed(con);
  u.settings = chosen;
  con.write(line_ends(2) + "Configuration Completed Successfully!!!! Returning to Main Menu." +
            line_ends(1));
  return Next::menu;
}

}  // namespace cfgutil
