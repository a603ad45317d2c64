// tavrcheck's findings. The door's start-up in the order the door runs it
// (TAVR.CFG, the node file, the drop file, INFO.<node>), through the door's
// own readers on plain read-only opens, then the files a visit writes,
// through the system's answer to "could the running user write this?".
#include "tools/check.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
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
#include "platform/clock.h"
#include "platform/directory.h"
#include "platform/environment.h"
#include "platform/file.h"
#include "platform/mounts.h"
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
    // Pads the indented label to 17 characters, and the space added next puts the value in column
    // 18. The test matters because resize would also cut: "MaximumDoorTime" with its indent is
    // exactly 17 and fits, and a longer label pushes its value to the right instead of losing
    // letters.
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
    // The loop variable is unsigned so that a byte such as 0xE9 is formatted as \xE9. As a signed
    // char it would be negative, widen to a large int and overrun the two digits meant here.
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

  int problems() const { return out_.problems; }
  CheckReport done() { return out_; }

 private:
  // Read by shown() alone; path() is static and escapes high bytes whatever the locale.
  bool utf8_;
  CheckReport out_;
};

// Has a meaning only after a platform call has failed and filled `status`, which is why the
// callers use it on the failing branch.
std::string reason(const platform::Status& status) {
  return platform::os_error_text(status.os_error());
}

bool ends_in_separator(const std::string& dir) {
  return !dir.empty() && (dir.back() == '/' || dir.back() == '\\');
}

const char* yes_no(bool value) { return value ? "yes" : "no"; }

// The name an open of `path` reaches; false (with a problem) when the door
// would refuse the link that leads there.
// The door's own rule for links (platform::resolve_links): with root rights
// it follows only links root made, so run as root the check judges each
// link as the door run as root would.
bool follows(const std::string& path, std::string& target, platform::Status* status) {
  return platform::resolve_links(platform::resolve_case(path), &target, status);
}

std::string refused_link(const Report& r, const std::string& path, const platform::Status& status) {
  if (platform::running_as_root()) {
    return r.path(path) + " is a symbolic link the door will not follow with root rights (" +
           reason(status) + ")";
  }
  return r.path(path) + " is a symbolic link that leads nowhere (" + reason(status) + ")";
}

bool reachable(Report& r, const std::string& path, std::string& target) {
  platform::Status status;
  if (follows(path, target, &status)) return true;
  r.problem(refused_link(r, path, status) + ": put the file itself there" +
            (platform::running_as_root() ? ", or a link made by root." : "."));
  return false;
}

// What stands under a name that is not the plain file the door opens.
std::string kind_words(platform::FileKind kind) {
  switch (kind) {
    case platform::FileKind::directory:
      return "a directory";
    case platform::FileKind::fifo:
      return "a FIFO";
    case platform::FileKind::device:
      return "a device";
    default:
      return "neither a file nor a directory";
  }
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
      r.problem(r.path(path) + " is not a plain file (" + kind_words(platform::file_kind(target)) +
                "): put the file itself under that name.");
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
      r.fact(label, "not a plain file (" + kind_words(kind) + ")");
      r.problem(r.path(path) + " is not a plain file: remove what is there, so the door can " +
                "create the file.");
  }
}

// --- the directories' disks -------------------------------------------------------

// File systems that share a directory between machines, and what the
// manual's "Several machines, one Pawlands" asks of each.
enum class Share { gluster, nfs, smb, no_locks, other };
struct ShareKind {
  const char* type;
  Share share;
};
constexpr ShareKind kShareKinds[] = {
    {"fuse.glusterfs", Share::gluster},
    {"glusterfs", Share::gluster},
    {"nfs", Share::nfs},
    {"nfs4", Share::nfs},
    {"cifs", Share::smb},
    {"smb3", Share::smb},
    {"smbfs", Share::smb},
    {"smb", Share::smb},
    {"fuse.sshfs", Share::no_locks},
    {"sshfs", Share::no_locks},
    {"fuse.s3fs", Share::no_locks},
    {"fuse.rclone", Share::no_locks},
    {"ceph", Share::other},
    {"fuse.ceph-fuse", Share::other},
    {"9p", Share::other},
    {"afs", Share::other},
    {"lustre", Share::other},
    {"gfs2", Share::other},
    {"ocfs2", Share::other},
    {"beegfs", Share::other},
};

const ShareKind* share_kind_of(const std::string& type) {
  for (const ShareKind& kind : kShareKinds) {
    if (type == kind.type) return &kind;
  }
  return nullptr;
}

// The value of `name` among comma-separated options ("" for a flag, and
// false when it is not there).
bool option(const std::string& options, std::string_view name, std::string* value = nullptr) {
  size_t pos = 0;
  while (pos <= options.size()) {
    size_t end = options.find(',', pos);
    if (end == std::string::npos) end = options.size();
    const std::string_view item = std::string_view(options).substr(pos, end - pos);
    if (item == name || (item.size() > name.size() && item.substr(0, name.size()) == name &&
                         item[name.size()] == '=')) {
      if (value)
        *value = item.size() > name.size() ? std::string(item.substr(name.size() + 1)) : "";
      return true;
    }
    pos = end + 1;
  }
  return false;
}

constexpr const char* kEveryMachine =
    "the same mount path on every machine, and clocks kept in step (the ledger's new day "
    "follows the file's time)";

// One network file system under `what` ("Pawlands' directory"; `both`:
// the two directories).
void check_share(Report& r, const std::string& what, bool both, const platform::Mount& mount,
                 const ShareKind& kind) {
  const std::string on =
      what + (both ? " lie on " : " lies on ") + mount.type + " (" + r.path(mount.source) + ")";
  std::string value;
  switch (kind.share) {
    case Share::gluster:
      r.warning(on +
                ", whose settings tavrcheck cannot see; the manual (\"Several machines, "
                "one Pawlands\") asks for the volume options performance.stat-prefetch off "
                "and performance.quick-read off, the mount options attribute-timeout=0,"
                "entry-timeout=0,negative-timeout=0,direct-io-mode=enable, " +
                std::string(kEveryMachine) + ".");
      return;
    case Share::nfs: {
      if (option(mount.options, "nolock") ||
          (option(mount.options, "local_lock", &value) && value != "none")) {
        r.problem(on + " with locks kept on this machine only (" +
                  (value.empty() ? std::string("nolock") : "local_lock=" + value) +
                  "), so nodes on other machines write over each other's records: mount it "
                  "with locks on the server (without nolock and local_lock).");
        return;
      }
      std::string regular_min, regular_max;
      const bool no_cache =
          option(mount.options, "noac") || (option(mount.options, "acregmin", &regular_min) &&
                                            option(mount.options, "acregmax", &regular_max) &&
                                            regular_min == "0" && regular_max == "0");
      r.warning(on + (no_cache ? "" : " with attribute caching on") +
                "; the manual asks of NFS (untested there): locks on the server (no nolock, "
                "no local_lock), attribute caching off (noac, or actimeo=0), " +
                std::string(kEveryMachine) + ".");
      return;
    }
    case Share::smb: {
      if (option(mount.options, "nobrl")) {
        r.problem(on +
                  " with byte-range locks turned off (nobrl), so nodes on other machines "
                  "write over each other's records: mount it without nobrl.");
        return;
      }
      const bool cached =
          !mount.options.empty() && !(option(mount.options, "cache", &value) && value == "none");
      r.warning(on + (cached ? " with client caching on" : "") +
                "; the manual asks of SMB (untested there): byte-range locks kept (no nobrl), "
                "client caching off (cache=none), " +
                std::string(kEveryMachine) + ".");
      return;
    }
    case Share::no_locks:
      r.problem(on +
                ", which keeps no locks between machines: the door's locks hold on one "
                "machine only, and nodes on others write over each other's records. Share the "
                "directory as the manual's \"Several machines, one Pawlands\" says (GlusterFS, "
                "NFS, SMB), or run every node on the machine that holds the disk.");
      return;
    case Share::other:
      r.warning(on +
                ", a network file system the manual does not cover: every machine must "
                "see, after the lock, the last holder's writes (locks kept by the server, "
                "caching off), " +
                std::string(kEveryMachine) + ".");
      return;
  }
}

// The door directory and Pawlands' directory, when they lie on a network
// file system (one finding for both when they share the mount).
void check_disks(Report& r) {
  platform::Mount door, host;
  const bool door_known = platform::mount_holding(visit.program_directory, &door);
  const bool host_known = platform::mount_holding(visit.host_directory, &host);
  const bool same =
      door_known && host_known && door.point == host.point && door.source == host.source;
  if (door_known && !same) {
    if (const ShareKind* kind = share_kind_of(door.type)) {
      r.fact("door's disk", door.type + ", a network file system, at " + r.path(door.point));
      check_share(r, "The door directory", false, door, *kind);
    }
  }
  if (host_known) {
    if (const ShareKind* kind = share_kind_of(host.type)) {
      r.fact(same ? "both disks" : "Pawlands' disk",
             host.type + ", a network file system, at " + r.path(host.point));
      check_share(r, same ? "The door directory and Pawlands' directory" : "Pawlands' directory",
                  same, host, *kind);
    }
  }
}

// Run as root: root runs the programs of the door directory, so no other
// user may change them, the directory, or a directory above it (one could
// move the door directory aside and put another in its place).
// The number of problems found.
int check_root_layout(Report& r, const std::string& door_dir) {
  const int before = r.problems();
  const std::string dir = platform::canonical_path(door_dir);
  if (dir.empty()) return 0;
  const std::string fix =
      ": give it to root, writable by root alone (chown root:root and "
      "chmod go-w on it).";
  // The package's layout: root's, writable by the board's group so the door
  // can make its ledger and watch socket, sticky so that group cannot move
  // or replace a file root owns.
  if (!platform::only_root_may_change(dir, true)) {
    r.problem("A user other than root may change the door directory " + r.path(door_dir) + " (" +
              platform::owner_and_mode(dir) +
              "), whose programs root runs: that user could put a program of its own in "
              "their place: give it to root, writable by root alone or by the board's group "
              "with the sticky bit (chown root on it, then chmod go-w, or chgrp <group> and "
              "chmod 1775: section 2).");
  }
  for (std::string above = dir; above.size() > 1;) {
    above = platform::directory_part(above);
    if (above.size() > 1) above.pop_back();  // its separator; "/" stays
    if (above.empty()) break;
    if (!platform::only_root_may_change(above, true)) {
      r.problem("A user other than root may change " + r.path(above) +
                ", a directory above the door directory (" + platform::owner_and_mode(above) +
                "): that user could put another door directory in its place" + fix);
    }
  }
  for (const char* program : {"TAVR.EXE", "TAVRCFG.EXE", "tavrcheck", "tavrwatch", "tavrdump"}) {
    const std::string path = platform::resolve_case(door_dir + program);
    if (platform::file_kind(path) == platform::FileKind::missing) continue;
    if (!platform::only_root_may_change(path, false)) {
      r.problem("A user other than root may change the program " + r.path(path) + " (" +
                platform::owner_and_mode(path) + "), which root runs" + fix);
    }
  }
  return r.problems() - before;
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
  check_disks(r);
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
  if (!config.character_set_unknown.empty()) {
    r.warning("CharacterSet " + r.shown(config.character_set_unknown) +
              " is not a value the door takes, so it asks the terminal (a terminal that "
              "answers nothing costs about 2 seconds): write Detect, CP437 or UTF8.");
  }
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
  std::string target;
  const bool in_host_directory = follows(path, target, nullptr) &&
                                 platform::file_kind(target) == platform::FileKind::regular &&
                                 platform::may_use(target, false);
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
  // The flags are not exclusive, so the order decides: a caller with both RIP and ANSI set is
  // shown as "RIP".
  if (door_control.user_rip) return "RIP";
  if (door_control.user_avatar) return "AVATAR";
  if (door_control.user_ansi) return "ANSI";
  return "plain ASCII";
}

std::string line_words(const DropInfo& info) {
  // The comm type is looked at before the local flag. Type 2 with handle -1 is reported as
  // standard input and output, while type 2 with handle 12 is reported as the socket of handle 12.
  // The local flag counts only when the type is neither 1 nor 2.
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

// The caller's name, place, time and terminal come from door_control, not from `info`, so
// kit_apply_drop_info has to run first; otherwise the facts would show the reset values.
void show_caller(Report& r, const DropInfo& info) {
  r.fact("kind", info.kind.empty() ? "custom (CustomFileName)" : info.kind);
  r.fact("path", r.path(info.path));
  r.fact("caller", r.shown(door_control.user_name));
  if (door_control.user_location[0] != '\0')
    r.fact("location", r.shown(door_control.user_location));
  r.fact("minutes left", std::to_string(door_control.user_time_left));
  // A local call gets the local console's defaults, whatever the file says.
  const bool probes = kit_node_config()->character_set == CharacterSet::detect;
  // The local flag is tested first because a local call is shown as ANSI even if the character set
  // is Detect or the file names another terminal.
  r.fact("terminal", door_control.local ? std::string("ANSI (a local call)")
                     : probes           ? terminal_words() + " (the door also asks the terminal)"
                                        : terminal_words() + " (as the drop file says)");
  r.fact("line", line_words(info));
}

// The other drop files beside the one taken: boards that write several at
// once (equally new) leave the pick to the search's order.
void show_neighbours(Report& r, const DropInfo& info) {
  // Looks in the directory of the file that was taken, which need not be BBSDir. The names come
  // from the kit's node, as in the search itself. Each one is brought to its case on disk before
  // the comparison, so that the taken file is recognised and left out of the list.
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

// BBSDir names a drop file by its name (the kit takes it as the file),
// not a directory.
bool names_drop_file(const std::string& bbs_dir) {
  return kitfiles::drop_kind_of(bbs_dir) != kitfiles::DropKind::none &&
         platform::file_kind(bbs_dir) != platform::FileKind::directory;
}

// Why BBSDir's own file is no drop file the door can take.
std::string named_file_words(const std::string& path) {
  std::string target;
  platform::Status status;
  if (!follows(path, target, &status)) {
    return "a link the door will not follow (" + reason(status) + ")";
  }
  const platform::FileKind kind = platform::file_kind(target);
  if (kind == platform::FileKind::missing) return "not there or unreadable (no such file)";
  if (kind != platform::FileKind::regular) {
    return "not there or unreadable (" + kind_words(kind) + ", not a plain file)";
  }
  if (!platform::may_use(target, false, &status)) {
    return "not there or unreadable (the board's user cannot read it: " + reason(status) + ")";
  }
  return "holds nothing usable";
}

// Why no drop file was taken: each place the search looked.
void explain_no_drop_file(Report& r, const NodeConfig& config) {
  r.problem("No drop file was found for node " + std::to_string(visit.node_number) +
            " (the door stops with \"Unable to read door information (drop) file.\"): set "
            "BBSDir in the node file to the directory (or the file) where the board writes it.");
  const bool named_file = names_drop_file(config.bbs_dir);
  if (named_file) {
    r.fact("BBSDir's file", r.path(config.bbs_dir) + ": " + named_file_words(config.bbs_dir));
  }
  for (const std::string& dir : kitfiles::drop_file_dirs(config.bbs_dir)) {
    if (named_file && dir == config.bbs_dir) continue;  // told above
    std::string shown =
        dir.empty() ? r.path(platform::current_directory()) + " (current directory)" : r.path(dir);
    for (const char* variable : {"RA", "QUICK", "PCB", "BBS"}) {
      if (!dir.empty() && dir != config.bbs_dir && dir == platform::environment_value(variable)) {
        shown += std::string(" ($") + variable + ")";
      }
    }
    const platform::FileKind kind =
        dir.empty() ? platform::FileKind::directory : platform::file_kind(dir);
    if (kind == platform::FileKind::missing) {
      r.fact("tried", shown + ": no such directory");
      continue;
    }
    if (kind != platform::FileKind::directory) {
      r.fact("tried",
             shown + ": " +
                 (kind == platform::FileKind::regular ? std::string("a file") : kind_words(kind)) +
                 ", not a directory");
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

// Whether `component` (a directory's name) ends in the number `node`, as
// a board's directory of that node does ("node2", "2").
bool names_node(std::string component, int node) {
  while (!component.empty() && (component.back() == '/' || component.back() == '\\')) {
    component.pop_back();
  }
  size_t digits = component.size();
  while (digits > 0 && component[digits - 1] >= '0' && component[digits - 1] <= '9') --digits;
  if (digits == component.size() || component.size() - digits > 5) return false;
  return std::stoi(component.substr(digits)) == node;
}

// Whether a drop file of the node's names is under `dir` in any form (a
// file, a FIFO, ...).
bool holds_drop_name(const std::string& dir) {
  for (const std::string& name : kitfiles::drop_file_names(door_control.node)) {
    if (platform::file_kind(platform::resolve_case(kitfiles::join_path(dir, name))) !=
        platform::FileKind::missing) {
      return true;
    }
  }
  return false;
}

// Between calls, BBSDir's place holds no drop file at all: the board writes
// one at each call and removes it afterwards (ENiGMA 1/2 deletes it after
// each door, WWIV empties its e/<n>/temp/ at every logoff), and a board may
// make a node's directory only at the node's first door (ENiGMA 1/2's
// drop/node<n>/). The words for that, or "" when the place is not the
// board's as it is between calls: a directory holding something else under
// a drop file's name, or one not there whose name tells no node's number,
// or tells another node's.
std::string between_calls(const Report& r, const NodeConfig& config) {
  if (config.bbs_dir.empty()) return "";
  const bool named_file = names_drop_file(config.bbs_dir);
  if (named_file && platform::file_kind(config.bbs_dir) != platform::FileKind::missing) return "";
  const std::string dir = named_file ? platform::directory_part(config.bbs_dir) : config.bbs_dir;
  const platform::FileKind kind = platform::file_kind(dir);
  if (kind == platform::FileKind::directory) {
    if (holds_drop_name(dir)) return "";
    return (named_file ? r.path(config.bbs_dir) + " is not there" : r.path(dir) + " holds none") +
           " now";
  }
  if (kind != platform::FileKind::missing) return "";
  // The directories not there yet, up to the first that is: one of them
  // must be the node's own.
  bool nodes_own = false;
  std::string at = dir;
  for (;;) {
    while (at.size() > 1 && (at.back() == '/' || at.back() == '\\')) at.pop_back();
    if (at.empty() || platform::file_kind(at) != platform::FileKind::missing) break;
    nodes_own = nodes_own || names_node(platform::base_name(at), visit.node_number);
    at = platform::directory_part(at);
  }
  if (!nodes_own || at.empty() || platform::file_kind(at) != platform::FileKind::directory) {
    return "";
  }
  return r.path(dir) + " is not made yet (the board makes a node's directory at its first door)";
}

enum class DropState { taken, between_calls, none };

DropState check_drop_file(Report& r) {
  r.heading("Drop file");
  if (door_control.force_local) {
    door_control.local = true;
    r.fact("none", "LocalMode: the visit is local play at the console");
    return DropState::taken;
  }
  DropInfo info;
  if (!kit_find_drop_file(info)) {
    const std::string between = between_calls(r, *kit_node_config());
    if (!between.empty()) {
      r.fact("none now", "the board writes it at each call; " + between);
      r.fact("at a call", "tavrcheck --wait " + std::to_string(visit.node_number) +
                              " waits for the next call on the node and checks its drop file");
      return DropState::between_calls;
    }
    explain_no_drop_file(r, *kit_node_config());
    return DropState::none;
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
  return DropState::taken;
}

// --- the host game's files ------------------------------------------------------------

// True when INFO.<node> was read (it names the visit's player).
bool check_info_file(Report& r) {
  const std::string path = info_path();
  const std::string name = platform::base_name(path);
  if (platform::file_kind(path) == platform::FileKind::missing &&
      platform::file_kind(platform::resolve_case(path)) == platform::FileKind::missing) {
    r.fact(name, "not there");
    r.warning(name +
              " is not there: Pawlands writes it when it starts the door for a caller "
              "on this node; started without it, the door turns the caller away (no bones).");
    return false;
  }
  if (!check_readable(r, path, name + " is not there.")) {
    r.fact(name, "not readable");
    return false;
  }
  platform::File file = platform::File::open(path, "rt");
  if (!file.is_open()) return false;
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
  return true;
}

// Without INFO.<node> the player, and so the note file's name, is not
// known: the directory the note file goes in is checked instead. (The
// door's own INFO reader is not asked: it opens the file for a lock.)
void check_note_directory(Report& r) {
  const std::string dir = visit.host_directory;
  platform::Status status;
  const std::string unknown = "not known without INFO.<node>; ";
  if (!platform::may_create_in(dir, &status)) {
    r.fact("NOTE.<player>", unknown + "cannot be created");
    r.problem("The board's user cannot create note files in " + r.path(dir) + " (" +
              reason(status) + "): let that user write the directory.");
    return;
  }
  std::string as_root;
  if (platform::running_as_root()) {
    const std::string owner = platform::owner_and_mode(dir);
    as_root = " (as root" + (owner.empty() ? "" : "; the directory: " + owner) + ")";
  }
  r.fact("NOTE.<player>", unknown + "can be created in the directory" + as_root);
}

// The menu is read as far as its text goes (the first Ctrl-Z ends it, for
// the host game as for TAVRCFG), and no further than a menu of hundreds
// of modules at full width could reach: a huge file costs what a small
// one does.
constexpr size_t kMenuMostRead = size_t{256} << 10;

void check_menu(Report& r) {
  const std::string path = visit.host_directory + cfgutil::kMenuName;
  std::string content;
  bool cut = false;
  platform::File file = platform::File::open(path, "rb");
  if (file.is_open()) {
    char buffer[4096];
    for (size_t n; (n = file.read(buffer, sizeof buffer)) > 0;) {
      content.append(buffer, n);
      if (content.find('\x1A', content.size() - n) != std::string::npos) break;
      if (content.size() >= kMenuMostRead) {
        cut = true;
        break;
      }
    }
  }
  // The door's entry names this door directory's TAVR.EXE, as Install
  // writes it; another copy's entry is not this door's.
  const cfgutil::MenuEntries entries =
      cfgutil::entries_of(content, visit.program_directory + "TAVR.EXE");
  if (file.is_open() && entries.ours) {
    r.fact(cfgutil::kMenuName, "holds the door's entry");
    return;
  }
  r.fact(cfgutil::kMenuName, !file.is_open() ? "not there or unreadable"
                             : cut
                                 ? "without the door's entry in its first 256 KiB (read no further)"
                                 : "without the door's entry");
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
  const std::string name = platform::resolve_case(visit.program_directory + "MEAL.DAT");
  platform::Status status;
  std::string path;
  if (!follows(name, path, &status)) {
    r.fact("MEAL.DAT", "not readable");
    r.warning(refused_link(r, name, status) +
              ", so the door shows its own meal names: put the file itself there" +
              (platform::running_as_root() ? ", or a link made by root." : "."));
    return;
  }
  const platform::FileKind kind = platform::file_kind(path);
  if (kind == platform::FileKind::missing) {
    r.fact("MEAL.DAT", "not there: the door's own meal names");
  } else if (kind == platform::FileKind::regular && platform::may_use(path, false, &status)) {
    r.fact("MEAL.DAT", "readable");
  } else {
    r.fact("MEAL.DAT", "not readable");
    r.warning("The board's user cannot read " + r.path(path) + " (" +
              (kind == platform::FileKind::regular ? reason(status)
                                                   : kind_words(kind) + ", not a plain file") +
              "), so the door shows its own meal names: give that user read rights to it.");
  }
}

void check_host_files(Report& r) {
  r.heading("Files of a visit");
  if (check_info_file(r)) {
    check_writable(r, platform::base_name(note_path()), note_path());
  } else {
    check_note_directory(r);
  }
  if (visit.news_enabled == 1) {
    check_writable(r, "PWL.NWS", news_path());
  } else {
    r.fact("PWL.NWS", "not written (news off)");
  }
  check_writable(r, "TAVR.DAT", visit.ledger_path);
  check_meal_file(r);
  check_menu(r);
}

// The door's readers leave their results in program-wide objects, so these are cleared before each
// check; a second call for another node would otherwise see the first node's values. `door_dir`
// must end in its separator: "/doors/tavr/" gives "/doors/tavr/TAVR.DAT".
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
  const int layout_problems = platform::running_as_root() ? check_root_layout(r, door_dir) : 0;
  bool starts = check_settings(r);
  bool between = false;
  if (starts && node == 0) {
    r.heading("Node 0 is local play at the console: no node file, no drop file.");
  } else if (starts) {
    const DropState drop = check_node_file(r) ? check_drop_file(r) : DropState::none;
    between = drop == DropState::between_calls;
    starts = drop != DropState::none;
  }
  if (starts) check_host_files(r);
  CheckReport report = r.done();
  report.between_calls = between;
  const std::string visit_on = "A visit on node " + std::to_string(node);
  const std::string count = std::to_string(report.problems) +
                            (report.problems == 1 ? " problem above.\n" : " problems above.\n");
  if (!starts) {
    report.text += visit_on + " would not start: " + count;
  } else if (report.problems > layout_problems) {
    report.text += visit_on + " would start, but lose what it writes: " + count;
  } else if (report.problems > 0) {
    report.text +=
        visit_on + " would start, but another user could change what root runs: " + count;
  } else if (between) {
    report.text += visit_on + " would start when the board writes its drop file (between calls).\n";
  } else {
    report.text += visit_on + " would start.\n";
  }
  return report;
}

CheckReport check_node_at_call(int16_t node, const std::string& door_dir, bool utf8, int seconds) {
  platform::Clock& clock = platform::clock();
  const int64_t deadline = clock.monotonic_ms() + int64_t{seconds} * 1000;
  CheckReport report = check_node(node, door_dir, utf8);
  while (report.between_calls && clock.monotonic_ms() < deadline) {
    clock.sleep_ms(500);
    report = check_node(node, door_dir, utf8);
  }
  // The board may still be writing the file: the check is taken once two a
  // second apart agree (or after five seconds).
  for (int settle = 0; settle < 5 && !report.between_calls; ++settle) {
    clock.sleep_ms(1000);
    CheckReport again = check_node(node, door_dir, utf8);
    const bool same = again.text == report.text;
    report = std::move(again);
    if (same) break;
  }
  if (report.between_calls) {
    report.no_call = true;
    report.text += "No call came on node " + std::to_string(node) + " within " +
                   std::to_string(seconds) + " seconds.\n";
  }
  return report;
}

namespace {

int32_t whole_number(const std::string& text, int32_t most) {
  if (text.empty() || text.size() > 5) return -1;
  int32_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value <= most ? value : -1;
}

}  // namespace

int32_t parse_wait_argument(const std::string& text) {
  const int32_t seconds = whole_number(text, 86400);
  return seconds >= 1 ? seconds : -1;
}

int32_t parse_node_argument(const std::string& text) { return whole_number(text, 32767); }

}  // namespace tools
