// tavrcheck's findings. The door's start-up in the order the door runs it
// (TAVR.CFG, the node file, the drop file, INFO.<node>), through the door's
// own readers on plain read-only opens, then the files a visit writes,
// through the system's answer to "could the running user write this?".
#include "tools/check.h"

#include <cstdio>
#include <string>
#include <vector>

#include "cfgutil/menu_file.h"
#include "door/hostlink/info_file.h"
#include "door/hostlink/news.h"
#include "door/hostlink/note_record.h"
#include "door/hostlink/output.h"
#include "door/hostlink/visit.h"
#include "door/kit/door.h"
#include "door/kit/files/drop_readers.h"
#include "door/kit/files/search.h"
#include "door/kit/init_steps.h"
#include "door/session/settings.h"
#include "door/session/startup.h"
#include "platform/access.h"
#include "platform/directory.h"
#include "platform/environment.h"
#include "platform/file.h"
#include "platform/path.h"
#include "tools/dump.h"

namespace tools {

namespace {

class Report {
 public:
  explicit Report(bool utf8) : utf8_(utf8) {}

  void heading(const std::string& text) { out_.text += text + "\n"; }
  void fact(const std::string& label, const std::string& value) {
    std::string line = "  " + label;
    if (line.size() < 17) line.resize(17, ' ');
    out_.text += line + " " + value + "\n";
  }
  void problem(const std::string& sentence) {
    out_.text += "  Problem: " + sentence + "\n";
    ++out_.problems;
  }
  void warning(const std::string& sentence) {
    out_.text += "  Warning: " + sentence + "\n";
    ++out_.warnings;
  }
  // A text from one of the files (a name, a path), quoted and escaped.
  std::string shown(const std::string& text) const { return quoted_text(text, utf8_); }
  // A path between quotes: control bytes, the quote and bytes from 0x80 (the
  // system's, not code page 437) as \xNN; the backslash of Windows paths
  // stays as it is.
  static std::string path(const std::string& text) {
    std::string out = "\"";
    for (const unsigned char c : text) {
      if (c >= 0x20 && c < 0x7F && c != '"') {
        out.push_back(static_cast<char>(c));
      } else {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", c);
        out += hex;
      }
    }
    return out + "\"";
  }

  CheckReport done() { return out_; }

 private:
  bool utf8_;
  CheckReport out_;
};

std::string reason(const platform::Status& status) {
  return platform::os_error_text(status.os_error());
}

bool ends_in_separator(const std::string& dir) {
  return !dir.empty() && (dir.back() == '/' || dir.back() == '\\');
}

const char* yes_no(bool value) { return value ? "yes" : "no"; }

// The name an open of `path` reaches; false (with a problem) when the door
// would refuse the link that leads there.
bool reachable(Report& r, const std::string& path, std::string& target) {
  platform::Status status;
  if (platform::resolve_links(platform::resolve_case(path), &target, &status)) return true;
  r.problem(r.path(path) + " is a symbolic link the door will not follow with root rights (" +
            reason(status) + "): put the file itself there, or a link made by root.");
  return false;
}

// A file the door only reads; false with a problem when the running user
// could not read it. `missing` is the sentence for a file that is not there.
bool check_readable(Report& r, const std::string& path, const std::string& missing) {
  std::string target;
  if (!reachable(r, path, target)) return false;
  platform::Status status;
  switch (platform::file_kind(target)) {
    case platform::FileKind::missing:
      r.problem(missing);
      return false;
    case platform::FileKind::regular:
      if (platform::may_use(target, false, &status)) return true;
      r.problem("The board's user cannot read " + r.path(path) + " (" + reason(status) +
                "): give that user read rights to it.");
      return false;
    default:
      r.problem(r.path(path) + " is not a plain file: put the file itself under that name.");
      return false;
  }
}

// A file a visit writes, created when missing: the file read and written,
// or its directory written. `label` names it in the list of files.
void check_writable(Report& r, const std::string& label, const std::string& path) {
  std::string target;
  if (!reachable(r, path, target)) return;
  platform::Status status;
  // Root may write nearly anything: show whose the file is instead, which
  // tells the sysop whether the board's user could.
  const platform::FileKind kind = platform::file_kind(target);
  std::string as_root;
  if (platform::running_as_root()) {
    const bool missing = kind == platform::FileKind::missing;
    const std::string owner =
        platform::owner_and_mode(missing ? platform::directory_part(target) : target);
    as_root =
        " (as root" + (owner.empty() ? "" : (missing ? "; its directory: " : "; ") + owner) + ")";
  }
  switch (kind) {
    case platform::FileKind::missing: {
      const std::string dir = platform::directory_part(target);
      if (platform::may_create_in(dir, &status)) {
        r.fact(label, "not there yet; can be created" + as_root);
      } else {
        r.fact(label, "cannot be created");
        r.problem("The board's user cannot create " + r.path(path) + " (" + reason(status) +
                  "): let that user write the directory " + r.path(dir) + ".");
      }
      return;
    }
    case platform::FileKind::regular:
      if (platform::may_use(target, true, &status)) {
        r.fact(label, "writable" + as_root);
      } else {
        r.fact(label, "not writable");
        r.problem("The board's user cannot write " + r.path(path) + " (" + reason(status) +
                  "): give that user read and write rights to it.");
      }
      return;
    default:
      r.fact(label, "not a plain file");
      r.problem(r.path(path) + " is not a plain file: remove what is there, so the door can " +
                "create the file.");
  }
}

// --- TAVR.CFG ----------------------------------------------------------------

bool check_settings(Report& r) {
  const std::string path = settings_path();
  r.heading("Door settings " + r.path(path));
  if (!check_readable(r, path,
                      "There is no TAVR.CFG in the door directory: run TAVRCFG.EXE there "
                      "and choose Configure.")) {
    return false;
  }
  platform::File file = platform::File::open(path, "rt");
  if (!file.is_open() || read_settings_from(file) != 0) {
    r.problem(
        "TAVR.CFG holds no settings (the door stops with \"Error!\"): run TAVRCFG.EXE "
        "and choose Configure.");
    return false;
  }
  r.fact("Pawlands", r.path(visit.host_directory));
  r.fact("visits a day", std::to_string(visit.turns_per_day));
  r.fact("news", visit.news_enabled == 1 ? "on" : "off");
  if (!ends_in_separator(visit.host_directory)) {
    r.problem("The Pawlands directory in TAVR.CFG does not end in '" +
              std::string(1, platform::path_separator()) + "', so the door looks for INFO." +
              std::to_string(visit.node_number) +
              " beside it: run TAVRCFG.EXE and choose Configure.");
    return false;
  }
  if (platform::file_kind(visit.host_directory) != platform::FileKind::directory) {
    r.problem("The Pawlands directory " + r.path(visit.host_directory) +
              " named in TAVR.CFG is not there: run TAVRCFG.EXE and choose Configure.");
    return false;
  }
  return true;
}

// --- PWL<node>.CFG --------------------------------------------------------------

void show_node_settings(Report& r, const NodeConfig& config) {
  r.fact("BBSDir", config.bbs_dir.empty() ? "(not set)" : r.path(config.bbs_dir));
  if (!config.custom_file_name.empty()) r.fact("CustomFileName", r.path(config.custom_file_name));
  if (door_control.node != visit.node_number) {
    bool task_set = false;
    platform::environment_value("TASK", &task_set);
    const char* from = task_set           ? "from $TASK"
                       : config.node != 0 ? "from the Node keyword"
                                          : "no Node keyword";
    r.fact("kit's node", std::to_string(door_control.node) + " (" + from + "; it picks " +
                             kitfiles::dorinfo_name(door_control.node) + ")");
  }
  if (config.maximum_door_time > 0) {
    r.fact("MaximumDoorTime", std::to_string(config.maximum_door_time) + " minutes");
  }
  r.fact("telnet", yes_no(config.telnet));
  if (config.local_mode) r.fact("LocalMode", "yes: every visit on this node is local play");
  r.fact("character set", config.character_set == CharacterSet::detect
                              ? std::string("Detect (the door asks the caller's terminal)")
                              : std::string(kitfiles::character_set_name(config.character_set)) +
                                    " (the door sends it without asking the terminal)");
  if (!config.door_dir.empty() &&
      platform::file_kind(config.door_dir) != platform::FileKind::directory) {
    r.warning("DoorDir " + r.path(config.door_dir) +
              " is not a directory, so the visit stays in the directory Pawlands starts it "
              "in: correct DoorDir or remove the line.");
  }
}

bool check_node_file(Report& r) {
  const std::string path = node_config_path();
  r.heading("Node file " + r.path(path));
  const bool in_host_directory =
      platform::file_kind(path) == platform::FileKind::regular && platform::may_use(path, false);
  if (!door_config_reader(door_control, path.c_str())) {
    check_readable(r, path,
                   "There is no " + platform::base_name(path) +
                       " in the Pawlands directory (the door stops with \"Unable to access "
                       "configuration file.\"): create it with the line BBSDir and the "
                       "directory where the board writes this node's drop file.");
    return false;
  }
  if (!in_host_directory) {
    r.warning(platform::base_name(path) + " was read from the current directory " +
              r.path(platform::current_directory()) +
              ", which only a door started there finds: put it in the Pawlands directory.");
  }
  show_node_settings(r, *kit_node_config());
  return true;
}

// --- the drop file ----------------------------------------------------------------

std::string terminal_words() {
  if (door_control.user_rip) return "RIP";
  if (door_control.user_avatar) return "AVATAR";
  if (door_control.user_ansi) return "ANSI";
  return "plain ASCII";
}

std::string line_words(const DropInfo& info) {
  if (info.comm_type == 2 && info.comm_handle < 0) {
    return "standard input and output (DOOR32.SYS comm type 2, no handle)";
  }
  if (info.comm_type == 2) {
    return "the socket of handle " + std::to_string(info.comm_handle) +
           " (DOOR32.SYS comm type 2), when the board passes it open; else standard I/O";
  }
  if (info.comm_type == 1) {
    return "the serial port of handle " + std::to_string(info.comm_handle) +
           " (DOOR32.SYS comm type 1), when it is one; else standard I/O";
  }
  if (door_control.local) return "local (the drop file says so): standard I/O";
  return "standard input and output";
}

void show_caller(Report& r, const DropInfo& info) {
  r.fact("kind", info.kind.empty() ? "custom (CustomFileName)" : info.kind);
  r.fact("path", r.path(info.path));
  r.fact("caller", r.shown(door_control.user_name));
  if (door_control.user_location[0] != '\0')
    r.fact("location", r.shown(door_control.user_location));
  r.fact("minutes left", std::to_string(door_control.user_time_left));
  // A local call gets the local console's defaults, whatever the file says.
  const bool probes = kit_node_config()->character_set == CharacterSet::detect;
  r.fact("terminal", door_control.local ? std::string("ANSI (a local call)")
                     : probes           ? terminal_words() + " (the door also asks the terminal)"
                                        : terminal_words() + " (as the drop file says)");
  r.fact("line", line_words(info));
}

// The other drop files beside the one taken: boards that write several at
// once (equally new) leave the pick to the search's order.
void show_neighbours(Report& r, const DropInfo& info) {
  const std::string dir = platform::directory_part(info.path);
  std::string others;
  for (const std::string& name : kitfiles::drop_file_names(door_control.node)) {
    const std::string path = platform::resolve_case(kitfiles::join_path(dir, name));
    if (path == info.path || !kitfiles::is_readable_file(path)) continue;
    others += (others.empty() ? "" : ", ") + platform::base_name(path);
  }
  if (others.empty()) return;
  r.fact("also there", others + " (BBSDir may name the one to take)");
}

// Why no drop file was taken: each place the search looked.
void explain_no_drop_file(Report& r, const NodeConfig& config) {
  r.problem("No drop file was found for node " + std::to_string(visit.node_number) +
            " (the door stops with \"Unable to read door information (drop) file.\"): set "
            "BBSDir in the node file to the directory (or the file) where the board writes it.");
  if (kitfiles::drop_kind_of(config.bbs_dir) != kitfiles::DropKind::none) {
    r.fact("BBSDir's file", r.path(config.bbs_dir) + (kitfiles::is_readable_file(config.bbs_dir)
                                                          ? ": holds nothing usable"
                                                          : ": not there or unreadable"));
  }
  for (const std::string& dir : kitfiles::drop_file_dirs(config.bbs_dir)) {
    std::string shown =
        dir.empty() ? r.path(platform::current_directory()) + " (current directory)" : r.path(dir);
    for (const char* variable : {"RA", "QUICK", "PCB", "BBS"}) {
      if (!dir.empty() && dir != config.bbs_dir && dir == platform::environment_value(variable)) {
        shown += std::string(" ($") + variable + ")";
      }
    }
    if (!dir.empty() && platform::file_kind(dir) != platform::FileKind::directory) {
      r.fact("tried", shown + ": no such directory");
      continue;
    }
    std::string found;
    for (const std::string& name : kitfiles::drop_file_names(door_control.node)) {
      const std::string path = kitfiles::join_path(dir, name);
      if (kitfiles::is_readable_file(path)) found += (found.empty() ? "" : ", ") + name;
    }
    r.fact("tried", shown + (found.empty() ? ": no drop file the board's user can read"
                                           : ": " + found + " holds nothing usable"));
  }
}

bool check_drop_file(Report& r) {
  r.heading("Drop file");
  if (door_control.force_local) {
    door_control.local = true;
    r.fact("none", "LocalMode: the visit is local play at the console");
    return true;
  }
  DropInfo info;
  if (!kit_find_drop_file(info)) {
    explain_no_drop_file(r, *kit_node_config());
    return false;
  }
  kit_apply_drop_info(info);
  show_caller(r, info);
  show_neighbours(r, info);
  if (door_control.user_name[0] == '\0') {
    r.warning(
        "The drop file gives no caller's name: name another of the board's drop files "
        "in BBSDir.");
  }
  if (door_control.user_time_left <= 0) {
    r.warning(
        "The drop file gives the caller no time left, so the visit would end at once for "
        "time: check the board's time limits, or name another drop file in BBSDir.");
  }
  return true;
}

// --- the host game's files ------------------------------------------------------------

void check_info_file(Report& r) {
  const std::string path = info_path();
  const std::string name = platform::base_name(path);
  if (platform::file_kind(path) == platform::FileKind::missing &&
      platform::file_kind(platform::resolve_case(path)) == platform::FileKind::missing) {
    r.fact(name, "not there");
    r.warning(name +
              " is not there: Pawlands writes it when it starts the door for a caller "
              "on this node; started without it, the door turns the caller away (no bones).");
    return;
  }
  if (!check_readable(r, path, name + " is not there.")) {
    r.fact(name, "not readable");
    return;
  }
  platform::File file = platform::File::open(path, "rt");
  if (!file.is_open()) return;
  info_keep_start_values_from(file);
  const auto line = [](size_t n) {
    return n <= visit.info_at_start.size() ? visit.info_at_start[n - 1] : std::string();
  };
  r.fact(name, "readable: player " + std::to_string(visit.player_number) + ", dog " +
                   r.shown(line(4)) + ", bones " + r.shown(line(7)));
  if (line(5) == "1") {
    r.problem(name +
              " line 5 is \"1\", for which the door stops with \"Error!\": let Pawlands "
              "write the file for a real caller.");
  }
}

void check_menu(Report& r) {
  const std::string path = visit.host_directory + cfgutil::kMenuName;
  std::string content;
  platform::File file = platform::File::open(path, "rb");
  if (file.is_open()) {
    char buffer[4096];
    for (size_t n; (n = file.read(buffer, sizeof buffer)) > 0;) content.append(buffer, n);
  }
  // The door's entry names this door directory's TAVR.EXE, as Install
  // writes it; another copy's entry is not this door's.
  const cfgutil::MenuEntries entries =
      cfgutil::entries_of(content, visit.program_directory + "TAVR.EXE");
  if (file.is_open() && entries.ours) {
    r.fact(cfgutil::kMenuName, "holds the door's entry");
    return;
  }
  r.fact(cfgutil::kMenuName,
         file.is_open() ? "without the door's entry" : "not there or unreadable");
  if (!entries.other_copy.empty()) {
    r.fact("other copy", r.path(entries.other_copy) + " is listed (not this door directory's)");
  }
  r.warning(std::string("Pawlands' menu ") + cfgutil::kMenuName +
            " does not list the door, so "
            "callers cannot pick it: run TAVRCFG.EXE and choose Install.");
}

// MEAL.DAT is optional: without it (or unreadable) the door shows its own
// meal names.
void check_meal_file(Report& r) {
  const std::string path = platform::resolve_case(visit.program_directory + "MEAL.DAT");
  platform::Status status;
  const platform::FileKind kind = platform::file_kind(path);
  if (kind == platform::FileKind::missing) {
    r.fact("MEAL.DAT", "not there: the door's own meal names");
  } else if (kind == platform::FileKind::regular && platform::may_use(path, false, &status)) {
    r.fact("MEAL.DAT", "readable");
  } else {
    r.fact("MEAL.DAT", "not readable");
    r.warning(
        "The board's user cannot read " + r.path(path) + " (" +
        (kind == platform::FileKind::regular ? reason(status) : std::string("not a plain file")) +
        "), so the door shows its own meal names: give that user read rights to it.");
  }
}

void check_host_files(Report& r) {
  r.heading("Files of a visit");
  check_info_file(r);
  check_writable(r, platform::base_name(note_path()), note_path());
  if (visit.news_enabled == 1) {
    check_writable(r, "PWL.NWS", news_path());
  } else {
    r.fact("PWL.NWS", "not written (news off)");
  }
  check_writable(r, "TAVR.DAT", visit.ledger_path);
  check_meal_file(r);
  check_menu(r);
}

void reset_door_state(int16_t node, const std::string& door_dir) {
  kit_forget_node_config();
  door_control = DoorControl{};
  visit = Visit{};
  visit.program_directory = door_dir;
  visit.node_number = node;
  visit.ledger_path = door_dir + "TAVR.DAT";
  trim_right(visit.ledger_path);
}

}  // namespace

CheckReport check_node(int16_t node, const std::string& door_dir, bool utf8) {
  Report r(utf8);
  reset_door_state(node, door_dir);
  r.heading("tavrcheck: node " + std::to_string(node) + ", door directory " + r.path(door_dir));
  if (platform::running_as_root()) {
    r.heading("  Run as root, for whom every file on a writable disk is writable: run it as");
    r.heading("  the board's user (runuser -u <user> -- tavrcheck ...) to see that user's");
    r.heading("  rights.");
  }
  bool starts = check_settings(r);
  if (starts && node == 0) {
    r.heading("Node 0 is local play at the console: no node file, no drop file.");
  } else if (starts) {
    starts = check_node_file(r) && check_drop_file(r);
  }
  if (starts) check_host_files(r);
  CheckReport report = r.done();
  const std::string visit_on = "A visit on node " + std::to_string(node);
  const std::string count = std::to_string(report.problems) +
                            (report.problems == 1 ? " problem above.\n" : " problems above.\n");
  if (!starts) {
    report.text += visit_on + " would not start: " + count;
  } else if (report.problems > 0) {
    report.text += visit_on + " would start, but lose what it writes: " + count;
  } else {
    report.text += visit_on + " would start.\n";
  }
  return report;
}

int32_t parse_node_argument(const std::string& text) {
  if (text.empty() || text.size() > 5) return -1;
  int32_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value <= 32767 ? value : -1;
}

}  // namespace tools
