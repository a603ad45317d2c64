// tavrcheck's findings: a good node, each way a node can be set up wrong,
// each file the board's user cannot read or write (checked as that user),
// and, for every case, the directory tree exactly as it was afterwards.
#include "tools/check.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "platform/mounts.h"
#include "tests/harness/exec.h"
#include "tests/harness/other_user.h"
#include "tests/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// One node as a sysop sets it up: the door directory, Pawlands' directory
// and the board's drop directory for node 2, every file a visit needs.
struct Board {
  // Temporary directory that holds all the paths below. Joining with '/' gives a string, so a path
  // can be continued with '+' to build the text of a configuration file.
  test_support::TempDir root{"tavr-check"};
  // The trailing '/' is part of the value: it goes into TAVR.CFG as it stands, and a Pawlands
  // directory written there without it is a finding of its own.
  std::string door() const { return root / "door/"; }
  std::string pawlands() const { return root / "pw/"; }
  std::string drop_dir() const { return root / "bbs/node2/"; }

  // Builds the node that the cases start from. The directories come first, then the files in them.
  // A case then changes just what it is about, so this base must give neither a warning nor a
  // problem when checked as root.
  Board() {
    fs::create_directories(door());
    fs::create_directories(pawlands());
    fs::create_directories(drop_dir());
    // The first line names Pawlands' directory, and the third switches the news on: the "news off"
    // case writes the same file with 0 there.
    put("door/TAVR.CFG", pawlands() + "\r\n2\r\n1\r\n");
    put("door/TAVR.DAT", "");
    put("pw/PWL2.CFG", "BBSDir " + drop_dir() + "\r\nTelnet Yes\r\n");
    put("pw/INFO.2", "7\r\n3\r\n0\r\nRex\r\nAnnie\r\n0\r\n12000\r\n");
    put("pw/NOTE.7", "");
    put("pw/PWL.NWS", "");
    // The entry carries this board's own door directory, since an entry for a TAVR.EXE elsewhere
    // does not count as this door's.
    put("pw/3RDPARTY.MNU", door() + "TAVR.EXE /N:*\r\n`$Grumbleby's Bar & Grill\r\n");
    put("bbs/node2/door32.sys", door32("Ann Example", "45"));
  }

  static std::string door32(const std::string& name, const std::string& minutes) {
    return "2\r\n-1\r\n115200\r\nExample BBS\r\n17\r\n" + name + "\r\nAnnie\r\n50\r\n" + minutes +
           "\r\n1\r\n2\r\n";
  }
  void put(const std::string& name, const std::string& bytes) const { root.put(name, bytes); }
  // Takes a directory with all it holds, and a name that is not there is no error.
  void remove(const std::string& name) const { fs::remove_all(root / name); }
  // Replaces the whole mode instead of adding bits. An empty name means the root directory itself,
  // which the cases about a directory above the door use.
  void mode(const std::string& name, fs::perms perms) const { fs::permissions(root / name, perms); }
  // Fails on a name already taken, so a case that swaps a file for a FIFO removes the file first.
  // The umask may take bits from 0666.
  void fifo(const std::string& name) const { EXPECT_EQ(::mkfifo((root / name).c_str(), 0666), 0); }

  // The mount table the check reads instead of the system's: the root file
  // system, and `type` mounted at the directory `name` (empty: none).
  std::string mounts;
  // Writes a table in the layout of /proc/self/mountinfo. The directory must exist by now, because
  // its canonical path is looked up. Calling it again replaces the earlier table.
  void mount(const std::string& name, const std::string& type, const std::string& options) {
    // The root line is there in each table, so a path outside the second mount still has a file
    // system to lie on. Left alone, it stands for a purely local disk.
    mounts = "22 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n";
    if (type.empty()) return;
    // Symbolic links are resolved because the kernel's table lists real paths; a temporary
    // directory may itself be reached through a link.
    std::string point = fs::canonical(root / name).string();
    // The table separates fields by blanks, so a blank in a path is written as \040: "pw two"
    // becomes "pw\040two". The replacement holds no blank, so searching on from the same place
    // moves forward.
    for (size_t at = 0; (at = point.find(' ', at)) != std::string::npos;)
      point.replace(at, 1, "\\040");
    // The mount hangs below mount 22, the root line. "shared:1" is an optional field that the root
    // line lacks, so the type has to be found by the lone "-" and not by counting fields.
    mounts += "95 22 0:61 / " + point + " rw,relatime shared:1 - " + type + " server:/export " +
              options + "\n";
  }

  // Every directory and file open to all: the board's user may do anything.
  void open_to_all() const {
    // The iterator below does not list the root itself, so it is opened here; without search
    // rights on it the board's user could reach nothing inside. Cases call this after creating
    // their files and before narrowing one mode, since it would undo a narrower mode set earlier.
    fs::permissions(root.path(), fs::perms::all);
    for (const auto& entry : fs::recursive_directory_iterator(root.path())) {
      // Directories need the execute bit to be entered, files do not, hence 0777 for the one and
      // 0666 for the other.
      fs::permissions(entry.path(), entry.is_directory() ? fs::perms::all : fs::perms(0666));
    }
  }
};

// What a check must leave as it was: each name under the root with its
// kind, mode, size, modification time and bytes (or link target).
std::map<std::string, std::string> snapshot(const std::string& root) {
  // A sorted map keyed by path, so two snapshots compare equal whatever order the directory was
  // listed in.
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    struct stat st;
    const std::string path = entry.path().string();
    // lstat describes a link itself and not its target, so a swapped or re-owned link shows up
    // too.
    if (::lstat(path.c_str(), &st) != 0) continue;
    // The mode includes the file type bits, the time goes down to nanoseconds, and the owner is
    // recorded as well. The access time is left out, because merely reading a file may change it.
    std::string facts = std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " +
                        std::to_string(st.st_mtim.tv_sec) + "." +
                        std::to_string(st.st_mtim.tv_nsec) + " " + std::to_string(st.st_uid);
    // Only plain files are read for their bytes. A FIFO gets neither branch: opening one to read
    // would block until somebody opened it for writing.
    if (S_ISLNK(st.st_mode)) {
      facts += " -> " + fs::read_symlink(entry.path()).string();
    } else if (S_ISREG(st.st_mode)) {
      std::ifstream in(path, std::ios::binary);
      facts += " " + std::string(std::istreambuf_iterator<char>(in), {});
    }
    tree[path] = facts;
  }
  return tree;
}

// A fact line of the report, as the report lays it out.
std::string fact(const std::string& label, const std::string& value) {
  // Pads the indented label to 18 columns: "  caller" is 8 long and gets 10 blanks. A label over
  // 16 characters would be cut. A value ending in a newline also pins the end of the line, so
  // "writable\n" does not match "writable (as root; ...".
  std::string line = "  " + label;
  line.resize(18, ' ');
  return line + value;
}

// One row of the table: how to alter a good board, who runs the check, and what must come out.
struct Case {
  const char* name;
  // Runs as the test's own user before the first snapshot, so what it changes does not count as
  // done by the check.
  std::function<void(Board&)> set_up;
  // Root passes ordinary permission checks, so a row about an unreadable or unwritable file proves
  // nothing unless this is true.
  bool as_board_user;  // run as another user than root (rights matter)
  int exit_code;
  // Searched for anywhere in the report. To pin down several lines of one report, use several rows
  // with the same set-up.
  std::string expected;  // a piece of the report
  // Stands last with a default so that rows may leave it out; the board's files are made for node
  // 2. The local play row gives 0.
  int16_t node = 2;
};

// Warnings leave the exit code at 0 and problems make it 1, which is why the code is checked
// beside the text. Rows that pass false depend on the tests running as root: some change owners,
// and others expect findings given only to root.
const Case kCases[] = {
    {"good node", [](Board&) {}, false, 0, "A visit on node 2 would start."},
    {"good node, its caller", [](Board&) {}, false, 0, fact("caller", "\"Ann Example\"")},
    {"good node, its line", [](Board&) {}, false, 0,
     fact("line", "standard input and output (DOOR32.SYS comm type 2, no handle)")},
    {"good node, the menu entry", [](Board&) {}, false, 0, "holds the door's entry"},
    {"good node as the board's user", [](Board& b) { b.open_to_all(); }, true, 0,
     fact("NOTE.7", "writable\n")},
    {"local play", [](Board&) {}, false, 0, "Node 0 is local play", 0},
    {"LocalMode", [](Board& b) { b.put("pw/PWL2.CFG", "LocalMode Yes\r\n"); }, false, 0,
     "LocalMode: the visit is local play"},
    {"character set detected by default", [](Board&) {}, false, 0,
     fact("character set", "Detect (the door asks the caller's terminal)")},
    {"character set fixed by the node file",
     [](Board& b) {
       // '/' binds tighter than '+', so the rest of the literal, line ends and second setting
       // included, is joined to the root in one go. The lower-case value must come back as UTF8.
       b.put("pw/PWL2.CFG", "BBSDir " + b.root / "bbs/node2/\r\nCharacterSet utf8\r\n");
     },
     false, 0, fact("character set", "UTF8 (the door sends it without asking the terminal)")},
    {"news off", [](Board& b) { b.put("door/TAVR.CFG", b.pawlands() + "\r\n2\r\n0\r\n"); }, false,
     0, "not written (news off)"},
    {"no menu entry", [](Board& b) { b.put("pw/3RDPARTY.MNU", "OTHER.EXE /N:*\r\nOther\r\n"); },
     false, 0, "Warning: Pawlands' menu 3RDPARTY.MNU does not list the door"},
    {"another copy's menu entry is not this door's",
     [](Board& b) {
       // Same program name and same title, but another directory: the match must rest on the whole
       // path.
       b.put("pw/3RDPARTY.MNU", "/doors/copy2/TAVR.EXE /N:*\r\n`$Grumbleby's Bar & Grill\r\n");
     },
     false, 0, "\"/doors/copy2/TAVR.EXE\" is listed (not this door directory's)"},
    {"MEAL.DAT unreadable: the door's own names",
     [](Board& b) {
       b.put("door/MEAL.DAT", "Bone\r\n");
       b.open_to_all();
       // The file stays root's, so 0600 shuts the board's user out. The door can do without it, so
       // the exit code stays 0.
       b.mode("door/MEAL.DAT", fs::perms(0600));
     },
     true, 0, "so the door shows its own meal names"},
    {"no INFO yet", [](Board& b) { b.remove("pw/INFO.2"); }, false, 0,
     "Warning: INFO.2 is not there"},
    {"note file not there yet", [](Board& b) { b.remove("pw/NOTE.7"); }, false, 0,
     fact("NOTE.7", "not there yet; can be created")},
    {"equally new drop files: the first in the search's order is taken",
     [](Board& b) { b.put("bbs/node2/door.sys", "COM1:\r\n"); }, false, 0,
     fact("also there", "door32.sys (BBSDir may name the one to take)")},
    {"BBSDir names door.sys by file beside an alias-only dorinfo1.def",
     [](Board& b) {
       // With door32.sys from the base board, three drop files now lie side by side. BBSDir names
       // one by file, and that choice must win over the search among them.
       b.put("bbs/node2/dorinfo1.def", "EXAMPLE BBS\r\nSYSOP\r\n\r\nCOM1\r\n0\r\n0\r\nANNIE\r\n");
       b.put("bbs/node2/door.sys", "COM1:\r\n");
       b.put("pw/PWL2.CFG", "BBSDir " + b.drop_dir() + "door.sys\r\n");
     },
     false, 0, fact("kind", "DOOR.SYS\n")},
    {"a drop file without the caller's name (nor an alias)",
     [](Board& b) {
       b.put("bbs/node2/door32.sys",
             "2\r\n-1\r\n115200\r\nExample BBS\r\n17\r\n\r\n\r\n50\r\n45\r\n1\r\n2\r\n");
     },
     false, 0, "Warning: The drop file gives no caller's name"},
    {"a drop file without time left",
     [](Board& b) { b.put("bbs/node2/door32.sys", Board::door32("Ann Example", "0")); }, false, 0,
     "Warning: The drop file gives the caller no time left"},
    {"control bytes of a path escaped",
     [](Board& b) { b.put("pw/PWL2.CFG", "BBSDir /no\x1b[2J/\r\n"); }, false, 1,
     fact("BBSDir", "\"/no\\x1B[2J/\"")},
    {"control bytes of the caller's name escaped",
     [](Board& b) { b.put("bbs/node2/door32.sys", Board::door32("Ann\x1b[2J", "45")); }, false, 0,
     "\"Ann\\x1B[2J\""},
    {"between calls: the node's drop directory not made yet",
     [](Board& b) { b.remove("bbs/node2"); }, false, 0, "the board writes it at each call; \""},
    {"between calls: the summary", [](Board& b) { b.remove("bbs/node2"); }, false, 0,
     "A visit on node 2 would start when the board writes its drop file (between calls).\n"},
    {"between calls: the node's directory emptied",
     [](Board& b) { b.remove("bbs/node2/door32.sys"); }, false, 0, "node2/\" holds none now"},
    {"between calls: BBSDir's file gone with the rest",
     [](Board& b) {
       // With door32.sys gone as well, the missing door.sys counts as the quiet time between
       // calls. When door32.sys is still there, a later row expects a problem for the same BBSDir.
       b.remove("bbs/node2/door32.sys");
       b.put("pw/PWL2.CFG", "BBSDir " + b.drop_dir() + "door.sys\r\n");
     },
     false, 0, "door.sys\" is not there now"},
    {"between calls: how to check at the next call",
     [](Board& b) { b.remove("bbs/node2/door32.sys"); }, false, 0,
     fact("at a call", "tavrcheck --wait 2 waits for the next call")},
    {"between calls: the files of a visit still checked",
     [](Board& b) {
       // Having no drop file must not cut the check short: the files a visit writes are still
       // tried as the board's user.
       b.remove("bbs/node2/door32.sys");
       b.open_to_all();
     },
     true, 0, fact("NOTE.7", "writable\n")},
    {"between calls: a visit's file the board's user cannot write",
     [](Board& b) {
       b.remove("bbs/node2/door32.sys");
       b.open_to_all();
       // Root's file with mode 0644 can be read but not written by the board's user. That is a
       // problem even between calls, so the exit code is 1 and not 0.
       b.mode("door/TAVR.DAT", fs::perms(0644));
     },
     true, 1, "A visit on node 2 would start, but lose what it writes: 1 problem above.\n"},
    {"between calls: INFO not there either",
     [](Board& b) {
       // Without INFO the number in the note file's name is unknown, yet whether a file can be
       // created in the directory can still be told.
       b.remove("bbs/node2/door32.sys");
       b.remove("pw/INFO.2");
     },
     false, 0, fact("NOTE.<player>", "not known without INFO.<node>; can be created")},
    {"CharacterSet CP-437 is not a value the door takes",
     [](Board& b) {
       // The dash is what is wrong here: CP437 is taken, while for UTF8 the form UTF-8 is taken
       // too. The door falls back to asking the terminal, so this is a warning.
       b.put("pw/PWL2.CFG", "BBSDir " + b.drop_dir() + "\r\nCharacterSet CP-437\r\n");
     },
     false, 0,
     "Warning: CharacterSet \"CP-437\" is not a value the door takes, so it asks the terminal "
     "(a terminal that answers nothing costs about 2 seconds): write Detect, CP437 or UTF8."},
    {"CharacterSet 437",
     [](Board& b) { b.put("pw/PWL2.CFG", "BBSDir " + b.drop_dir() + "\r\nCharacterSet 437\r\n"); },
     false, 0, "Warning: CharacterSet \"437\" is not"},
    {"CharacterSet UTF 8",
     [](Board& b) {
       // The value runs on past the blank; reading just "UTF" would quote the wrong text in the
       // warning.
       b.put("pw/PWL2.CFG", "BBSDir " + b.drop_dir() + "\r\nCharacterSet UTF 8\r\n");
     },
     false, 0, "Warning: CharacterSet \"UTF 8\" is not"},
    {"MEAL.DAT a link of another user: the root door refuses it",
     [](Board& b) {
       // The target is an ordinary file with usable content, so the owner of the link is the one
       // thing that can make the door refuse it.
       b.put("meal.txt", "Bone\r\n");
       fs::create_symlink(b.root / "meal.txt", b.door() + "MEAL.DAT");
       // lchown changes the link itself; chown would follow it and give away meal.txt instead.
       EXPECT_EQ(::lchown((b.door() + "MEAL.DAT").c_str(), harness::kNobody, harness::kNogroup), 0);
     },
     false, 0,
     "MEAL.DAT\" is a symbolic link the door will not follow with root rights (Permission "
     "denied), so the door shows its own meal names"},
    {"MEAL.DAT a FIFO", [](Board& b) { b.fifo("door/MEAL.DAT"); }, false, 0,
     "(a FIFO, not a plain file), so the door shows its own meal names"},
    {"INFO a FIFO",
     [](Board& b) {
       // The name has to be free before the FIFO is made. No one writes to it, so a check that
       // simply opened it for reading would hang here.
       b.remove("pw/INFO.2");
       b.fifo("pw/INFO.2");
     },
     false, 1, "INFO.2\" is not a plain file (a FIFO): put the file itself under that name."},
    {"INFO a FIFO: the note file's name is not known",
     [](Board& b) {
       // The same board as the row before, looked at for what follows from it: no number from
       // INFO, so no name for the note file.
       b.remove("pw/INFO.2");
       b.fifo("pw/INFO.2");
     },
     false, 1, fact("NOTE.<player>", "not known without INFO.<node>")},

    {"MaximumDoorTime cuts the minutes",
     [](Board& b) {
       // The drop file grants 45 minutes and the node file allows 20; the smaller is reported.
       b.put("pw/PWL2.CFG", "BBSDir " + b.drop_dir() + "\r\nMaximumDoorTime 20\r\n");
     },
     false, 0, fact("minutes left", "20\n")},

    {"no TAVR.CFG", [](Board& b) { b.remove("door/TAVR.CFG"); }, false, 1,
     "There is no TAVR.CFG in the door directory"},
    {"empty TAVR.CFG", [](Board& b) { b.put("door/TAVR.CFG", ""); }, false, 1,
     "TAVR.CFG holds no settings"},
    {"Pawlands directory without its '/'",
     [](Board& b) { b.put("door/TAVR.CFG", b.root / "pw\r\n2\r\n1\r\n"); }, false, 1,
     "does not end in '/'"},
    {"Pawlands directory not there",
     [](Board& b) { b.put("door/TAVR.CFG", b.root / "gone/\r\n2\r\n1\r\n"); }, false, 1,
     "named in TAVR.CFG is not there"},
    {"no node file", [](Board& b) { b.remove("pw/PWL2.CFG"); }, false, 1,
     "There is no PWL2.CFG in the Pawlands directory"},
    {"no node file, the summary", [](Board& b) { b.remove("pw/PWL2.CFG"); }, false, 1,
     "A visit on node 2 would not start: 1 problem above.\n"},
    {"BBSDir wrong", [](Board& b) { b.put("pw/PWL2.CFG", "BBSDir " + b.root / "bbs/node9/\r\n"); },
     false, 1, "bbs/node9/\": no such directory"},
    {"BBSDir names a missing file",
     [](Board& b) { b.put("pw/PWL2.CFG", "BBSDir " + b.drop_dir() + "DOOR.SYS\r\n"); }, false, 1,
     "DOOR.SYS\": not there or unreadable"},
    {"no BBSDir", [](Board& b) { b.put("pw/PWL2.CFG", "Telnet Yes\r\n"); }, false, 1,
     "No drop file was found for node 2"},
    {"empty drop file", [](Board& b) { b.put("bbs/node2/door32.sys", ""); }, false, 1,
     "DOOR32.SYS holds nothing usable"},
    {"BBSDir names a drop file that is a FIFO",
     [](Board& b) {
       // The good door32.sys lies beside the FIFO, but a file named by BBSDir is not quietly
       // swapped for another.
       b.fifo("bbs/node2/DOOR.SYS");
       b.put("pw/PWL2.CFG", "BBSDir " + b.drop_dir() + "DOOR.SYS\r\n");
     },
     false, 1, "DOOR.SYS\": not there or unreadable (a FIFO, not a plain file)"},
    {"BBSDir names a device", [](Board& b) { b.put("pw/PWL2.CFG", "BBSDir /dev/null\r\n"); }, false,
     1, fact("tried", "\"/dev/null\": a device, not a directory")},
    {"BBSDir names a FIFO",
     [](Board& b) {
       // "pipe" is not the name of a drop file, so the path is taken as a directory and reported
       // as not being one, unlike the DOOR.SYS FIFO above.
       b.fifo("bbs/pipe");
       b.put("pw/PWL2.CFG", "BBSDir " + b.root / "bbs/pipe\r\n");
     },
     false, 1, "bbs/pipe\": a FIFO, not a directory"},
    {"BBSDir names a file of no drop file's name",
     [](Board& b) {
       // The same rule for a plain file: the last name decides whether BBSDir is read as a file or
       // as a directory.
       b.put("bbs/node2/notes.txt", "");
       b.put("pw/PWL2.CFG", "BBSDir " + b.drop_dir() + "notes.txt\r\n");
     },
     false, 1, "notes.txt\": a file, not a directory"},
    {"BBSDir names a missing file among the board's others",
     [](Board& b) { b.put("pw/PWL2.CFG", "BBSDir " + b.drop_dir() + "door.sys\r\n"); }, false, 1,
     "door.sys\": not there or unreadable (no such file)"},
    {"BBSDir's directory of another node, not there",
     [](Board& b) {
       // Node 2's own directory missing is normal between calls, but here BBSDir points to node 3.
       // A path for another node must be reported as a problem and not excused as a board at rest.
       b.remove("bbs/node2");
       b.put("pw/PWL2.CFG", "BBSDir " + b.root / "bbs/node3/\r\n");
     },
     false, 1, "bbs/node3/\": no such directory"},
    {"BBSDir below a file",
     [](Board& b) {
       // The last part is "node2" as on a good board, but its parent is a plain file, so no call
       // could bring the directory into being while that file is there.
       b.remove("bbs/node2");
       b.put("bbs/file", "");
       b.put("pw/PWL2.CFG", "BBSDir " + b.root / "bbs/file/node2/\r\n");
     },
     false, 1, "No drop file was found for node 2"},

    {"Pawlands on GlusterFS: what the manual asks",
     [](Board& b) { b.mount("pw", "fuse.glusterfs", "rw,user_id=0,group_id=0,allow_other"); },
     false, 0,
     "Warning: Pawlands' directory lies on fuse.glusterfs (\"server:/export\"), whose settings "
     "tavrcheck cannot see; the manual (\"Several machines, one Pawlands\") asks for the volume "
     "options performance.stat-prefetch off and performance.quick-read off, the mount options "
     "attribute-timeout=0,entry-timeout=0,negative-timeout=0,direct-io-mode=enable, the same "
     "mount path on every machine, and clocks kept in step"},
    {"Pawlands on GlusterFS: the fact", [](Board& b) { b.mount("pw", "fuse.glusterfs", "rw"); },
     false, 0, fact("Pawlands' disk", "fuse.glusterfs, a network file system, at \"")},
    {"Pawlands on NFS with attribute caching",
     [](Board& b) { b.mount("pw", "nfs4", "rw,vers=4.2,hard,local_lock=none"); }, false, 0,
     "(\"server:/export\") with attribute caching on; the manual asks of NFS (untested there): "
     "locks on the server (no nolock, no local_lock), attribute caching off (noac, or "
     "actimeo=0)"},
    {"Pawlands on NFS as the manual asks",
     [](Board& b) { b.mount("pw", "nfs", "rw,vers=3,noac,local_lock=none"); }, false, 0,
     "lies on nfs (\"server:/export\"); the manual asks of NFS"},
    {"Pawlands on NFS without the server's locks",
     [](Board& b) { b.mount("pw", "nfs", "rw,vers=3,local_lock=all"); }, false, 1,
     "with locks kept on this machine only (local_lock=all)"},
    {"Pawlands on SMB without byte-range locks",
     [](Board& b) { b.mount("pw", "cifs", "rw,vers=3.1.1,cache=strict,nobrl"); }, false, 1,
     "with byte-range locks turned off (nobrl)"},
    {"Pawlands on SMB with client caching",
     [](Board& b) { b.mount("pw", "smb3", "rw,vers=3.1.1,cache=strict"); }, false, 0,
     "with client caching on; the manual asks of SMB (untested there): byte-range locks kept "
     "(no nobrl), client caching off (cache=none)"},
    {"Pawlands on sshfs, which keeps no locks between machines",
     [](Board& b) { b.mount("pw", "fuse.sshfs", "rw"); }, false, 1,
     "Problem: Pawlands' directory lies on fuse.sshfs (\"server:/export\"), which keeps no "
     "locks between machines"},
    {"Pawlands on 9p", [](Board& b) { b.mount("pw", "9p", "rw"); }, false, 0,
     "a network file system the manual does not cover"},
    {"both directories on one share", [](Board& b) { b.mount("", "nfs4", "rw,noac"); }, false, 0,
     "The door directory and Pawlands' directory lie on nfs4"},
    {"a mount point with a blank, escaped in the table",
     [](Board& b) {
       // A second Pawlands directory, filled with copies. The copied PWL2.CFG still works because
       // its BBSDir is an absolute path.
       fs::create_directories(b.root / "pw two");
       b.put("door/TAVR.CFG", b.root / "pw two/\r\n2\r\n1\r\n");
       for (const char* name : {"PWL2.CFG", "INFO.2", "NOTE.7", "PWL.NWS", "3RDPARTY.MNU"}) {
         fs::copy_file(b.pawlands() + name, fs::path(b.root / "pw two") / name);
       }
       // Comes after the directory is made, because mount() resolves it. The table holds
       // "pw\040two" and the report must show "pw two"; sshfs is used because it gives a finding
       // that prints the path.
       b.mount("pw two", "fuse.sshfs", "rw");
     },
     false, 1, "pw two\""},
    {"a mount whose path only begins the same holds nothing of it",
     [](Board& b) {
       // ".../p" is the beginning of ".../pw" as text but not as a path. A bare prefix comparison
       // would put Pawlands on sshfs and turn the exit code into 1.
       fs::create_directories(b.root / "p");
       b.mount("p", "fuse.sshfs", "rw");
     },
     false, 0, "A visit on node 2 would start.\n"},
    {"Pawlands on a local disk: nothing said", [](Board& b) { b.mount("pw", "", ""); }, false, 0,
     "A visit on node 2 would start.\n"},

    {"as root: a door directory another user may write",
     [](Board& b) { b.mode("door", fs::perms(0777)); }, false, 1,
     "Problem: A user other than root may change the door directory \""},
    {"as root: a door directory another user may write, the summary",
     [](Board& b) { b.mode("door", fs::perms(0775)); }, false, 1,
     "would start, but another user could change what root runs: 1 problem above.\n"},
    {"as root: a door directory of another user",
     [](Board& b) { EXPECT_EQ(::chown(b.door().c_str(), harness::kNobody, harness::kNogroup), 0); },
     false, 1, "may change the door directory"},
    {"as root: a program of the door directory another user may write",
     [](Board& b) {
       // An empty file is enough, since what counts is who may change it. The door directory
       // itself stays root's, so the finding comes from the program alone.
       b.put("door/tavrwatch", "");
       EXPECT_EQ(::chown((b.door() + "tavrwatch").c_str(), harness::kNobody, harness::kNogroup), 0);
     },
     false, 1, "may change the program \""},
    {"as root: a directory above the door directory others may write",
     [](Board& b) { b.mode("", fs::perms(0777)); }, false, 1,
     ", a directory above the door directory (owner root:root, mode 0777)"},
    {"as root: a directory above it others may write, but sticky",
     [](Board& b) { b.mode("", fs::perms(01777)); }, false, 0, "A visit on node 2 would start.\n"},
    {"INFO line 5 is 1", [](Board& b) { b.put("pw/INFO.2", "7\r\n3\r\n0\r\nRex\r\n1\r\n"); }, false,
     1, "INFO.2 line 5 is \"1\""},
    {"note file name taken by a directory",
     [](Board& b) {
       // The file must go first, as a directory cannot be made under a name that is taken.
       b.remove("pw/NOTE.7");
       fs::create_directory(b.pawlands() + "NOTE.7");
     },
     false, 1, "NOTE.7\" is not a plain file"},
    {"note file a link another user planted",
     [](Board& b) {
       b.remove("pw/NOTE.7");
       // The target exists, so a check that followed the link would find a plain file and miss the
       // point. The link itself is then handed to another user.
       fs::create_symlink("/etc/passwd", b.pawlands() + "NOTE.7");
       EXPECT_EQ(::lchown((b.pawlands() + "NOTE.7").c_str(), harness::kNobody, harness::kNogroup),
                 0);
     },
     false, 1, "is a symbolic link the door will not follow"},

    {"TAVR.CFG unreadable",
     [](Board& b) {
       // First everything is opened, then this one file closed, so that the finding can come from
       // nothing else. The rows below follow the same order.
       b.open_to_all();
       b.mode("door/TAVR.CFG", fs::perms(0600));
     },
     true, 1, "cannot read \""},
    {"node file unreadable",
     [](Board& b) {
       b.open_to_all();
       b.mode("pw/PWL2.CFG", fs::perms(0600));
     },
     true, 1, "cannot read \""},
    {"drop file unreadable",
     [](Board& b) {
       b.open_to_all();
       // The file is there but closed to the board's user, which must not pass for the time
       // between calls: the exit code is 1.
       b.mode("bbs/node2/door32.sys", fs::perms(0600));
     },
     true, 1, "no drop file the board's user can read"},
    {"INFO unreadable",
     [](Board& b) {
       b.open_to_all();
       // An INFO that is missing is just a warning; one that is there and cannot be read is a
       // problem.
       b.mode("pw/INFO.2", fs::perms(0600));
     },
     true, 1, "The board's user cannot read \""},
    {"note file not writable",
     [](Board& b) {
       b.open_to_all();
       b.mode("pw/NOTE.7", fs::perms(0644));
     },
     true, 1, "cannot write \""},
    {"note file not writable, the summary",
     [](Board& b) {
       // The same board as the row before, tested for the closing summary: the visit would start,
       // so the problem is lost data.
       b.open_to_all();
       b.mode("pw/NOTE.7", fs::perms(0644));
     },
     true, 1, "A visit on node 2 would start, but lose what it writes: 1 problem above.\n"},
    {"note file cannot be created",
     [](Board& b) {
       b.remove("pw/NOTE.7");
       b.open_to_all();
       // 0755 lets the board's user enter and read Pawlands' directory but not make a file in it.
       // The note file was removed first, since an existing file could still be written whatever
       // the directory allows.
       b.mode("pw", fs::perms(0755));
     },
     true, 1, "cannot create \""},
    {"news file not writable",
     [](Board& b) {
       b.open_to_all();
       // With write taken from all, the file can still be read, so the finding is about writing
       // alone.
       b.mode("pw/PWL.NWS", fs::perms(0444));
     },
     true, 1, "PWL.NWS\" ("},
    {"ledger not writable",
     [](Board& b) {
       b.open_to_all();
       b.mode("door/TAVR.DAT", fs::perms(0644));
     },
     true, 1, "TAVR.DAT\" ("},
    {"ledger cannot be created",
     [](Board& b) {
       // As with the note file: the ledger has to be made anew, and root's directory with mode
       // 0755 does not let the board's user do it.
       b.remove("door/TAVR.DAT");
       b.open_to_all();
       b.mode("door", fs::perms(0755));
     },
     true, 1, "let that user write the directory"},
};

// The check as the case says, compared in the process that ran it.
bool check_matches(const Case& c, const Board& board) {
  // A board on which mount() was never called leaves the system's own table in use.
  if (!board.mounts.empty()) platform::set_mount_table(&board.mounts);
  const tools::CheckReport report = tools::check_node(c.node, board.door(), false);
  // The table is handed over by address and lives in the board, so it is taken back before the
  // board goes; the next case would otherwise read a destroyed string.
  platform::set_mount_table(nullptr);
  const bool ok =
      report.exit_code() == c.exit_code && report.text.find(c.expected) != std::string::npos;
  // The caller gets just a yes or no, so the report is printed here, where it is still at hand.
  if (!ok) std::fprintf(stderr, "exit %d, report:\n%s", report.exit_code(), report.text.c_str());
  return ok;
}

// Fixture for the tests that call check_node in this process and so share its environment.
class CheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The search's own fall-backs; ctest's directory holds no drop file.
    for (const char* name : {"RA", "QUICK", "PCB", "BBS", "TASK"}) ::unsetenv(name);
  }
};

// Whatever changes a name or a file's bytes under the directories watched,
// or closes a file that was open for writing (a FIFO included, which an
// open for writing would also wake a reader of).
class ChangeWatch {
 public:
  // Non-blocking, so that changes() can read until nothing is left instead of waiting for an event
  // that may never come.
  explicit ChangeWatch(const std::string& root) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    // Opening, reading and closing a file opened read-only are not in the mask, because the check
    // and the snapshots do just that.
    constexpr uint32_t kChanges = IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE |
                                  IN_MOVED_FROM | IN_MOVED_TO;
    inotify_add_watch(fd_, root.c_str(), kChanges);
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      // inotify does not look into subdirectories, so each gets its own watch. Links to
      // directories are passed over, to keep the watch inside the tree. A directory made later has
      // no watch, but its making is itself reported.
      if (entry.is_directory() && !entry.is_symlink()) {
        inotify_add_watch(fd_, entry.path().c_str(), kChanges);
      }
    }
  }
  ~ChangeWatch() { ::close(fd_); }
  // The names of what changed since the watch began.
  std::string changes() {
    std::string names;
    // The kernel writes event structures into these bytes, so the buffer must be aligned like one.
    alignas(inotify_event) char buffer[8192];
    for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) {
      // One read may bring several events of different lengths: a fixed head, then len bytes of
      // name.
      for (char* at = buffer; at < buffer + n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        // len is 0 when the event concerns the watched directory itself, which has no name to
        // give.
        names += std::string(event->len ? event->name : "(the directory)") + " ";
        at += sizeof(inotify_event) + event->len;
      }
    }
    return names;
  }

 private:
  int fd_;
};

TEST_F(CheckTest, FindingsTable) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A new board for each row, so no row sees what an earlier one changed.
    Board board;
    c.set_up(board);
    // Taken after the set-up and before the watch, so that neither counts the set-up as a change.
    const auto before = snapshot(board.root.path());
    ChangeWatch watch(board.root.path());
    if (c.as_board_user) {
      // The comparison runs inside as well, so only its result has to come back from the other
      // user's run.
      EXPECT_TRUE(harness::as_nobody([&] { return check_matches(c, board); }));
    } else {
      EXPECT_TRUE(check_matches(c, board));
    }
    EXPECT_EQ(snapshot(board.root.path()), before) << "the check changed the tree";
    // Catches what the snapshots cannot: a file opened for writing and closed untouched, or one
    // created and deleted again, leaves the tree looking the same.
    EXPECT_EQ(watch.changes(), "") << "the check opened these for writing, or changed them";
  }
}

// Values the door takes give no warning.
TEST_F(CheckTest, CharacterSetValuesTheDoorTakes) {
  // Upper and lower case are alike, and UTF-8 goes with or without its dash.
  for (const char* value : {"Detect", "detect", "CP437", "cp437", "UTF8", "UTF-8", "utf-8"}) {
    Board board;
    board.put("pw/PWL2.CFG", "BBSDir " + board.drop_dir() + "\r\nCharacterSet " + value + "\r\n");
    const tools::CheckReport report = tools::check_node(2, board.door(), false);
    // Looks for a warning of any kind, so this test also relies on the base board giving none.
    EXPECT_EQ(report.text.find("Warning"), std::string::npos) << value << "\n" << report.text;
  }
}

TEST_F(CheckTest, RootIsToldItsAnswersAreRoots) {
  Board board;
  // With this mode only root can write the note file. The report must therefore say that its
  // "writable" is root's answer and show owner and mode for the reader to judge.
  board.mode("pw/NOTE.7", fs::perms(0644));
  const tools::CheckReport report = tools::check_node(2, board.door(), false);
  EXPECT_NE(report.text.find("Run as root"), std::string::npos) << report.text;
  // What root sees instead of the board's user's answer: whose each file is.
  EXPECT_NE(report.text.find(fact("NOTE.7", "writable (as root; owner root:root, mode 0644)\n")),
            std::string::npos)
      << report.text;
  // The second half asks the same of a file not there yet, where the owner and mode of the
  // directory are what matter.
  board.remove("pw/NOTE.7");
  board.mode("pw", fs::perms(0750));
  const tools::CheckReport missing = tools::check_node(2, board.door(), false);
  EXPECT_NE(missing.text.find(fact("NOTE.7",
                                   "not there yet; can be created (as root; its "
                                   "directory: owner root:root, mode 0750)\n")),
            std::string::npos)
      << missing.text;
}

// The bytes this process has read so far (read(2) and the like), as the
// kernel counts them.
int64_t bytes_read() {
  // The file holds lines such as "rchar: 1234", read here as pairs of a key and a number. rchar
  // also counts reads served from memory, so the zeros of a sparse file count in full.
  std::ifstream io("/proc/self/io");
  std::string key;
  int64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  // Reached when the file is missing or has no such key; the test using it then skips itself.
  return -1;
}

// The report with the board's own directory written as <root>, so two
// boards' reports compare.
std::string report_of(const Board& board) {
  std::string text = tools::check_node(2, board.door(), false).text;
  const std::string root = board.root.path();
  // The text put in does not contain the root path, so going on from the same place finds the next
  // occurrence.
  for (size_t at = 0; (at = text.find(root, at)) != std::string::npos;) {
    text.replace(at, root.size(), "<root>/");
  }
  return text;
}

// A file made huge (8 GB, sparse) after its lines costs the check no more
// than the small one, and it finds the same: measured by how far the check
// read, compared with the check of the same board with the small file.
TEST_F(CheckTest, AHugeSparseFileCostsWhatASmallOneDoes) {
  if (bytes_read() < 0) GTEST_SKIP() << "no /proc/self/io";
  constexpr uintmax_t kHuge = uintmax_t{8} << 30;
  // 512 << 10 is 524288 bytes, twice the bound named beside it, which leaves room for small
  // differences while still being far below 8 GB.
  constexpr int64_t kMostMore = 512 << 10;  // the menu's bound is 256 KiB
  for (const char* name : {"pw/PWL2.CFG", "pw/INFO.2", "pw/3RDPARTY.MNU"}) {
    SCOPED_TRACE(name);
    Board small, huge;
    // Growing a file adds zeros after the old bytes, so the real lines stay at the front and
    // hardly any disk space is used.
    fs::resize_file(huge.root / name, kHuge);
    int64_t start = bytes_read();
    const std::string expected = report_of(small);
    const int64_t small_cost = bytes_read() - start;
    start = bytes_read();
    const std::string got = report_of(huge);
    const int64_t huge_cost = bytes_read() - start;
    // Cheap is not enough: stopping early must not lose a finding or add one about the zeros.
    EXPECT_EQ(got, expected);
    // The difference is compared, so whatever both checks read alike cancels out.
    EXPECT_LT(huge_cost - small_cost, kMostMore) << huge_cost << " bytes against " << small_cost;
  }
}

// -1 stands for a refused argument. The bounds are tried from both sides: 1 and 86400 pass, 0 and
// 86401 do not. The whole text must be digits, so "10s" fails.
TEST(CheckArguments, WaitIsAWholeNumberOfSecondsUpToADay) {
  const std::pair<const char*, int32_t> cases[] = {{"1", 1},      {"600", 600}, {"86400", 86400},
                                                   {"86401", -1}, {"0", -1},    {"", -1},
                                                   {"-5", -1},    {"10s", -1}};
  for (const auto& [text, seconds] : cases) {
    EXPECT_EQ(tools::parse_wait_argument(text), seconds) << text;
  }
}

// The upper bound 32767 is the largest int16_t, the type a case uses for its node. 0 is valid, as
// it means local play. " 2" is refused although the usual library conversions would skip the
// blank.
TEST(CheckArguments, NodeIsAWholeNumber) {
  const std::pair<const char*, int32_t> cases[] = {
      {"0", 0},   {"2", 2},   {"32767", 32767}, {"32768", -1}, {"", -1},
      {"-1", -1}, {"2x", -1}, {"/N:2", -1},     {" 2", -1},    {"123456", -1}};
  for (const auto& [text, node] : cases) EXPECT_EQ(tools::parse_node_argument(text), node) << text;
}

// The program itself: its exit codes, and its report on standard output.
TEST(CheckProgram, ExitCodes) {
  Board board;
  const std::string program = harness::shell_program(TAVRCHECK_PATH);
  // Runs the program through the shell, which splits the arguments at blanks. A program ended by a
  // signal gives -1, which equals none of the codes expected below.
  const auto run = [&](const std::string& args) {
    const int status = std::system((program + " " + args + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  EXPECT_EQ(run("2 " + board.door()), 0);
  EXPECT_EQ(run("3 " + board.door()), 1);  // no PWL3.CFG
  // 2 is the code for arguments that cannot be used, kept apart from 1, a node with a problem.
  EXPECT_EQ(run(""), 2);
  EXPECT_EQ(run("x " + board.door()), 2);
  EXPECT_EQ(run("2 " + board.door() + " extra"), 2);
  EXPECT_EQ(run("--help"), 0);
  EXPECT_EQ(run("--wait=0 2 " + board.door()), 2);
  EXPECT_EQ(run("--wait=1x 2 " + board.door()), 2);
  EXPECT_EQ(run("--wait"), 2);
  EXPECT_EQ(run("--wait 2 " + board.door()), 0);  // a call is on: no wait
}

// tavrcheck --wait started between calls: its standard output and error,
// and its exit status.
class WaitingCheck {
 public:
  // Starts the program with both outputs going to pipes. A test may read the first error line and
  // must then call end(), which is where the process is waited for.
  WaitingCheck(const Board& board, const std::string& seconds) {
    int out[2], err[2];
    EXPECT_EQ(::pipe(out), 0);
    EXPECT_EQ(::pipe(err), 0);
    // The strings are made before the fork and stay alive in the child, because argv only points
    // into them.
    const std::string program = TAVRCHECK_PATH, wait = "--wait=" + seconds, door = board.door();
    pid_ = fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::dup2(err[1], 2);
      char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(wait.c_str()),
                      const_cast<char*>("2"), const_cast<char*>(door.c_str()), nullptr};
      harness::exec_program(argv, environ);
      // Reached only if the program could not be started. _exit skips destructors and exit
      // handlers, so the child cannot delete the board's directory or carry on with the tests.
      _exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    // The parent's copies of the write ends were closed just above; otherwise reading would never
    // meet the end of the output, even after the program had gone.
    out_ = out[0];
    err_ = err[0];
  }
  ~WaitingCheck() {
    ::close(out_);
    ::close(err_);
  }
  // The first line on standard error (the program says it waits).
  std::string first_error_line() {
    // Read one byte at a time, so nothing past the line is taken from the pipe. It blocks until
    // the program has spoken, which lets a test know that the wait has begun.
    std::string line;
    char c;
    while (::read(err_, &c, 1) == 1 && c != '\n') line.push_back(c);
    return line;
  }
  void signal(int sig) { ::kill(pid_, sig); }
  // Waits for the end; the report.
  std::string end(int* status) {
    // The output is read to its end before the process is waited for: a program stuck on a full
    // pipe would never finish. The status is handed on raw, for WIFEXITED and its kin.
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(out_, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    ::waitpid(pid_, status, 0);
    return text;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1, err_ = -1;
};

TEST(CheckProgram, WaitChecksTheNextCall) {
  Board board;
  const std::string drop = board.drop_dir() + "door32.sys";
  // Takes the whole drop directory away, so the program has to notice a directory that does not
  // exist when the wait starts.
  board.remove("bbs/node2");
  WaitingCheck check(board, "60");
  // Must come before the call is staged; if the drop file appeared earlier, the program might find
  // a call already on and not wait at all.
  EXPECT_EQ(check.first_error_line(),
            "Waiting up to 60 seconds for a call on node 2 (Ctrl+C ends the wait)...");
  // Directory and file appear one after the other, as two steps, so the program may look in
  // between and must not take the empty directory for a call.
  fs::create_directories(board.drop_dir());  // the board's call
  board.put("bbs/node2/door32.sys", Board::door32("Ann Example", "45"));
  int status = 0;
  const std::string report = check.end(&status);
  // The exit code and report are those of an ordinary check during a call; the wait leaves no
  // trace in the result.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << report;
  EXPECT_NE(report.find(fact("caller", "\"Ann Example\"")), std::string::npos) << report;
  EXPECT_NE(report.find("A visit on node 2 would start.\n"), std::string::npos) << report;
}

TEST(CheckProgram, WaitEndsWhenNoCallCame) {
  Board board;
  board.remove("bbs/node2/door32.sys");
  // One second keeps the test short, and the drop directory stays there, empty.
  WaitingCheck check(board, "1");
  int status = 0;
  const std::string report = check.end(&status);
  // 3 sets a wait that ran out apart from a good node (0), a problem (1) and unusable arguments
  // (2). The usual summary between calls comes first, then the line about the wait.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << report;
  EXPECT_NE(report.find("(between calls).\nNo call came on node 2 within 1 seconds.\n"),
            std::string::npos)
      << report;
}

TEST(CheckProgram, CtrlCEndsTheWait) {
  Board board;
  board.remove("bbs/node2/door32.sys");
  WaitingCheck check(board, "600");
  // Makes sure the signal meets the program while it waits. The 600 seconds asked for mean that a
  // quick end can come only from the signal.
  EXPECT_NE(check.first_error_line().find("Waiting"), std::string::npos);
  check.signal(SIGINT);
  int status = 0;
  check.end(&status);
  // The process must die of SIGINT itself instead of catching it and leaving with a code, so that
  // a calling shell can see it was interrupted.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
}

}  // namespace
