// tavrcheck's findings: a good node, each way a node can be set up wrong,
// each file the board's user cannot read or write (checked as that user),
// and, for every case, the directory tree exactly as it was afterwards.
#include "tools/check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "tests/harness/exec.h"
#include "tests/harness/other_user.h"
#include "tests/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// One node as a sysop sets it up: the door directory, Pawlands' directory
// and the board's drop directory for node 2, every file a visit needs.
struct Board {
  // The paths below come from TempDir's operator/, which only joins strings onto a path that ends
  // in '/'. It adds no separator, so a directory has to bring its own closing '/'. The tree is
  // removed together with the Board.
  test_support::TempDir root{"tavr-check"};
  std::string door() const { return root / "door/"; }
  std::string pawlands() const { return root / "pw/"; }
  std::string drop_dir() const { return root / "bbs/node2/"; }

  // Directories come first: put() opens a plain output stream, which creates no missing directory
  // and reports no failure, so a file written too early would simply be absent. The result is a
  // node that passes; a case then changes what it needs.
  Board() {
    fs::create_directories(door());
    fs::create_directories(pawlands());
    fs::create_directories(drop_dir());
    // Three lines: Pawlands' directory with its closing '/', a 2, and the news switch, which the
    // "news off" case sets to 0.
    put("door/TAVR.CFG", pawlands() + "\r\n2\r\n1\r\n");
    put("door/TAVR.DAT", "");
    put("pw/PWL2.CFG", "BBSDir " + drop_dir() + "\r\nTelnet Yes\r\n");
    put("pw/INFO.2", "7\r\n3\r\n0\r\nRex\r\nAnnie\r\n0\r\n12000\r\n");
    put("pw/NOTE.7", "");
    put("pw/PWL.NWS", "");
    // The entry carries this board's own door path because the check looks at it: the same program
    // name under another directory does not count as this door's.
    put("pw/3RDPARTY.MNU", door() + "TAVR.EXE /N:*\r\n`$Grumbleby's Bar & Grill\r\n");
    put("bbs/node2/door32.sys", door32("Ann Example", "45"));
  }

  static std::string door32(const std::string& name, const std::string& minutes) {
    return "2\r\n-1\r\n115200\r\nExample BBS\r\n17\r\n" + name + "\r\nAnnie\r\n50\r\n" + minutes +
           "\r\n1\r\n2\r\n";
  }
  // Replaces the whole file: a case that changes one setting must repeat the others it still
  // needs, such as BBSDir in PWL2.CFG.
  void put(const std::string& name, const std::string& bytes) const { root.put(name, bytes); }
  void remove(const std::string& name) const { fs::remove_all(root / name); }
  // Sets exactly these rights, dropping those the file had, and throws when it cannot.
  void mode(const std::string& name, fs::perms perms) const { fs::permissions(root / name, perms); }

  // Every directory and file open to all: the board's user may do anything.
  void open_to_all() const {
    // The iterator does not yield the root itself, so it is opened separately; without search
    // rights there, another user could reach nothing below it. Cases call this before mode(),
    // since afterwards it would undo the one restriction they are about.
    fs::permissions(root.path(), fs::perms::all);
    for (const auto& entry : fs::recursive_directory_iterator(root.path())) {
      fs::permissions(entry.path(), entry.is_directory() ? fs::perms::all : fs::perms(0666));
    }
  }
};

// What a check must leave as it was: each name under the root with its
// kind, mode, size, modification time and bytes (or link target).
std::map<std::string, std::string> snapshot(const std::string& root) {
  // The map is sorted by path, so two snapshots compare equal whatever order the file system lists
  // its entries in.
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    struct stat st;
    const std::string path = entry.path().string();
    // lstat describes a link itself and not its target, so replacing a link with a copy of the
    // file behind it would show as a change.
    if (::lstat(path.c_str(), &st) != 0) continue;
    // The mode includes the file type bits. Access time is left out, because merely reading a file
    // may move it.
    std::string facts = std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " +
                        std::to_string(st.st_mtim.tv_sec) + "." +
                        std::to_string(st.st_mtim.tv_nsec) + " " + std::to_string(st.st_uid);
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
  // The label starts in column 2 and the value in column 18: "NOTE.7" is followed by ten spaces. A
  // label longer than 16 characters would be cut by the resize.
  std::string line = "  " + label;
  line.resize(18, ' ');
  return line + value;
}

// One row of the table. The set-up runs on a fresh good Board, and the expected text is searched
// for anywhere in the report, so a trailing "\n" in it matters: "20\n" also proves that nothing
// follows the number. The node comes last so that rows for node 2 can leave it out.
struct Case {
  const char* name;
  std::function<void(Board&)> set_up;
  bool as_board_user;  // run as another user than root (rights matter)
  int exit_code;
  std::string expected;  // a piece of the report
  int16_t node = 2;
};

// A warning leaves the exit code at 0, while a problem makes it 1. Rows about missing rights run
// as the board's user, because root reads and writes regardless of the mode bits.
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
       // Here / binds tighter than +, and TempDir's / takes any text, so the rest of the file,
       // line ends included, is joined to the root path before "BBSDir " goes in front.
       b.put("pw/PWL2.CFG", "BBSDir " + b.root / "bbs/node2/\r\nCharacterSet utf8\r\n");
     },
     false, 0, fact("character set", "UTF8 (the door sends it without asking the terminal)")},
    {"news off", [](Board& b) { b.put("door/TAVR.CFG", b.pawlands() + "\r\n2\r\n0\r\n"); }, false,
     0, "not written (news off)"},
    {"no menu entry", [](Board& b) { b.put("pw/3RDPARTY.MNU", "OTHER.EXE /N:*\r\nOther\r\n"); },
     false, 0, "Warning: Pawlands' menu 3RDPARTY.MNU does not list the door"},
    {"another copy's menu entry is not this door's",
     [](Board& b) {
       // The title is the same as in the good entry; only the path differs, so a check that went
       // by title or program name alone would fail this row.
       b.put("pw/3RDPARTY.MNU", "/doors/copy2/TAVR.EXE /N:*\r\n`$Grumbleby's Bar & Grill\r\n");
     },
     false, 0, "\"/doors/copy2/TAVR.EXE\" is listed (not this door directory's)"},
    {"MEAL.DAT unreadable: the door's own names",
     [](Board& b) {
       b.put("door/MEAL.DAT", "Bone\r\n");
       b.open_to_all();
       // Mode 0600 leaves the file to its owner. An unreadable MEAL.DAT costs only the door's
       // choice of names, hence exit code 0.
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
       // With door32.sys from the constructor there are now three drop files in the directory.
       // BBSDir ends in a file name instead of '/', and that file must win over the other two.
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
    {"MaximumDoorTime cuts the minutes",
     [](Board& b) {
       // The drop file grants 45 minutes and the node file allows 20, so the report must give the
       // smaller number.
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
    {"INFO line 5 is 1", [](Board& b) { b.put("pw/INFO.2", "7\r\n3\r\n0\r\nRex\r\n1\r\n"); }, false,
     1, "INFO.2 line 5 is \"1\""},
    {"note file name taken by a directory",
     [](Board& b) {
       // The plain file has to go first, as create_directory cannot take a name that a file
       // already holds.
       b.remove("pw/NOTE.7");
       fs::create_directory(b.pawlands() + "NOTE.7");
     },
     false, 1, "NOTE.7\" is not a plain file"},
    {"note file a link another user planted",
     [](Board& b) {
       b.remove("pw/NOTE.7");
       fs::create_symlink("/etc/passwd", b.pawlands() + "NOTE.7");
       // lchown changes the owner of the link itself. chown would follow it and hand /etc/passwd
       // to the other user. Giving a file away like this takes root's rights.
       EXPECT_EQ(::lchown((b.pawlands() + "NOTE.7").c_str(), harness::kNobody, harness::kNogroup),
                 0);
     },
     false, 1, "is a symbolic link the door will not follow"},

    {"TAVR.CFG unreadable",
     [](Board& b) {
       // Everything is opened first and then one file is closed, so the refusal can have only this
       // cause.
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
       b.mode("bbs/node2/door32.sys", fs::perms(0600));
     },
     true, 1, "no drop file the board's user can read"},
    {"INFO unreadable",
     [](Board& b) {
       // An INFO file that exists but cannot be read is a problem, whereas a missing one is only a
       // warning.
       b.open_to_all();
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
       // The same set-up as the row before, since a row can look for one piece of text only. The
       // summary differs from the "would not start" one: the visit runs, but its writes are lost.
       b.open_to_all();
       b.mode("pw/NOTE.7", fs::perms(0644));
     },
     true, 1, "A visit on node 2 would start, but lose what it writes: 1 problem above.\n"},
    {"note file cannot be created",
     [](Board& b) {
       // With the file gone, the answer depends on the write right of its directory. Had NOTE.7
       // stayed with mode 0666, it could be written whatever the mode of pw.
       b.remove("pw/NOTE.7");
       b.open_to_all();
       b.mode("pw", fs::perms(0755));
     },
     true, 1, "cannot create \""},
    {"news file not writable",
     [](Board& b) {
       b.open_to_all();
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
       // As with the note file: the ledger must be absent for the directory's rights to decide.
       b.remove("door/TAVR.DAT");
       b.open_to_all();
       b.mode("door", fs::perms(0755));
     },
     true, 1, "let that user write the directory"},
};

// The check as the case says, compared in the process that ran it.
bool check_matches(const Case& c, const Board& board) {
  // Gives back a plain truth value and prints the report itself, so that the same function serves
  // a direct call and one through as_nobody.
  const tools::CheckReport report = tools::check_node(c.node, board.door(), false);
  const bool ok =
      report.exit_code() == c.exit_code && report.text.find(c.expected) != std::string::npos;
  if (!ok) std::fprintf(stderr, "exit %d, report:\n%s", report.exit_code(), report.text.c_str());
  return ok;
}

class CheckTest : public ::testing::Test {
 protected:
  // A drop directory named in the developer's own environment could otherwise satisfy the "no
  // BBSDir" case, which expects that nothing is found.
  void SetUp() override {
    // The search's own fall-backs; ctest's directory holds no drop file.
    for (const char* name : {"RA", "QUICK", "PCB", "BBS", "TASK"}) ::unsetenv(name);
  }
};

TEST_F(CheckTest, FindingsTable) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Board board;
    c.set_up(board);
    // Taken after the set-up, so that only the check's own changes can show. Both snapshots are
    // made by the test's own user, who can also read the files closed to the board's user.
    const auto before = snapshot(board.root.path());
    if (c.as_board_user) {
      EXPECT_TRUE(harness::as_nobody([&] { return check_matches(c, board); }));
    } else {
      EXPECT_TRUE(check_matches(c, board));
    }
    EXPECT_EQ(snapshot(board.root.path()), before) << "the check changed the tree";
  }
}

// Needs to run as root: the expected lines name root as owner. The modes are set explicitly
// because they are quoted in the report and would otherwise depend on the umask.
TEST_F(CheckTest, RootIsToldItsAnswersAreRoots) {
  Board board;
  board.mode("pw/NOTE.7", fs::perms(0644));
  const tools::CheckReport report = tools::check_node(2, board.door(), false);
  EXPECT_NE(report.text.find("Run as root"), std::string::npos) << report.text;
  // What root sees instead of the board's user's answer: whose each file is.
  EXPECT_NE(report.text.find(fact("NOTE.7", "writable (as root; owner root:root, mode 0644)\n")),
            std::string::npos)
      << report.text;
  // The second half reuses the board without its note file, so the report describes the directory
  // in place of the file.
  board.remove("pw/NOTE.7");
  board.mode("pw", fs::perms(0750));
  const tools::CheckReport missing = tools::check_node(2, board.door(), false);
  EXPECT_NE(missing.text.find(fact("NOTE.7",
                                   "not there yet; can be created (as root; its "
                                   "directory: owner root:root, mode 0750)\n")),
            std::string::npos)
      << missing.text;
}

TEST(CheckArguments, NodeIsAWholeNumber) {
  // A result of -1 means refused, also for the text "-1". The whole text must be digits, without a
  // sign, blank or suffix, and 32767, the largest 16-bit signed value, is the last number
  // accepted.
  const std::pair<const char*, int32_t> cases[] = {
      {"0", 0},   {"2", 2},   {"32767", 32767}, {"32768", -1}, {"", -1},
      {"-1", -1}, {"2x", -1}, {"/N:2", -1},     {" 2", -1},    {"123456", -1}};
  for (const auto& [text, node] : cases) EXPECT_EQ(tools::parse_node_argument(text), node) << text;
}

// The program itself: its exit codes, and its report on standard output.
TEST(CheckProgram, ExitCodes) {
  Board board;
  const std::string program = harness::shell_program(TAVRCHECK_PATH);
  // The arguments are pasted into a shell command unquoted, so an empty string passes no argument
  // at all. Output is discarded; -1 stands for a command that did not exit normally and matches
  // none of the expected codes.
  const auto run = [&](const std::string& args) {
    const int status = std::system((program + " " + args + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  EXPECT_EQ(run("2 " + board.door()), 0);
  EXPECT_EQ(run("3 " + board.door()), 1);  // no PWL3.CFG
  // Code 2 is for a wrong command line: no arguments, a node that is no number, or one argument
  // too many. It stays distinct from 1, a node with problems.
  EXPECT_EQ(run(""), 2);
  EXPECT_EQ(run("x " + board.door()), 2);
  EXPECT_EQ(run("2 " + board.door() + " extra"), 2);
  EXPECT_EQ(run("--help"), 0);
}

}  // namespace
