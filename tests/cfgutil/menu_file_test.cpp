// 3RDPARTY.MNU: the door's entry added, found and removed byte for byte.
#include "cfgutil/menu_file.h"

#include <gtest/gtest.h>

#include "files.h"
#include "tests/os_traits.h"

namespace {

using cfgutil_test::exists;
using cfgutil_test::read_file;
using cfgutil_test::TempDir;
using cfgutil_test::write_file;

// The path is handed over as text only; no test here creates a program at this place.
const std::string kDoor = "/opt/tavr/TAVR.EXE";
#ifdef _WIN32
// Picks the expected results in EntryDetection for the two rows whose path differs from the door's
// in letter case or separators.
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif
// The command line is the door's path followed by its argument. It carries no line end, as the
// tests differ in what follows it.
const std::string kCommand = "/opt/tavr/TAVR.EXE /N:*";
const std::string kTitle = "`$Grumbleby's Bar & Grill";
// Two entries, each a command line and a title line. The text ends with a line end, so an appended
// entry starts on a line of its own and removing it can give back exactly these bytes.
const std::string kOthers =
    "/opt/pw/BANK.EXE /N:*\r\n`#Bone Bank\r\n/opt/pw/VET.EXE *\r\n`!Vet\r\n";

// A created file has no line end after the title, while an append writes one. Removal therefore
// has to cope with an entry that ends at the end of the file.
TEST(MenuText, CreatedFileEndsAfterTheTitle) {
  EXPECT_EQ(cfgutil::created_menu_text(kDoor), kCommand + "\r\n" + kTitle);
}

TEST(MenuText, AppendedEntryFollowsTheLastLine) {
  EXPECT_EQ(cfgutil::appended_menu_text(kOthers, kDoor),
            kOthers + kCommand + "\r\n" + kTitle + "\r\n");
  // Empty content gets no line end in front of the entry, so the menu doesn't begin with a blank
  // line.
  EXPECT_EQ(cfgutil::appended_menu_text("", kDoor), kCommand + "\r\n" + kTitle + "\r\n");
}

// The missing line end is supplied first; otherwise the command would run on from "`#A" and no
// longer stand at the start of a line.
TEST(MenuText, AppendAfterAMissingFinalLineEndKeepsTheLastLineWhole) {
  EXPECT_EQ(cfgutil::appended_menu_text("A.EXE\r\n`#A", kDoor),
            "A.EXE\r\n`#A\r\n" + kCommand + "\r\n" + kTitle + "\r\n");
}

// Reading stops at the Ctrl-Z, so an entry placed after it would not be found again. The mark
// stays the last byte.
TEST(MenuText, AppendGoesBeforeACtrlZEndMark) {
  EXPECT_EQ(cfgutil::appended_menu_text("A.EXE\r\n`#A\r\n\x1a", kDoor),
            "A.EXE\r\n`#A\r\n" + kCommand + "\r\n" + kTitle + "\r\n\x1a");
}

// Which lines are this door's entry, and which another copy's: the path is
// compared as Install writes it (the door's own, absolute, as the system
// gives it), by the system's rule for names.
TEST(MenuText, EntryDetection) {
  // Same program name and same title as the door's own entry, in another directory: the path alone
  // tells the two apart.
  const std::string copy2 = "/doors/copy2/TAVR.EXE /N:*\r\n`$Grumbleby's Bar & Grill\r\n";
  // The other copy is expected as the menu spells it, without leading blanks or arguments: "
  // Tavr.Exe" gives "Tavr.Exe". It is empty when there is none.
  struct Case {
    const char* name;
    std::string content;
    bool found;
    std::string other_copy;
  };
  // Two comparisons are at work. The whole path decides whether an entry is ours, by the system's
  // rule. The file name alone, blind to case on every system, decides whether it is another
  // copy's, and it must match in full, so XTAVR.EXE and TAVR.EXE.BAK are neither.
  const Case cases[] = {
      {"empty", "", false, ""},
      {"others only", kOthers, false, ""},
      {"our entry", kOthers + kCommand + "\r\n" + kTitle, true, ""},
      {"our entry with more arguments", kDoor + " /N:* /X\r\n", true, ""},
      {"another copy's entry", kOthers + copy2, false, "/doors/copy2/TAVR.EXE"},
      {"ours beside another copy's", copy2 + kCommand + "\r\n" + kTitle + "\r\n", true,
       "/doors/copy2/TAVR.EXE"},
      {"a DOS path is another copy's", "C:\\DOORS\\TAVR.EXE /N:*\r\n", false,
       "C:\\DOORS\\TAVR.EXE"},
      {"the bare name is another copy's", "  Tavr.Exe\r\n", false, "Tavr.Exe"},
      {"a relative path", "tavr/TAVR.EXE /N:*\r\n", false, "tavr/TAVR.EXE"},
      {"a doubled separator is not how Install writes it", "/opt/tavr//TAVR.EXE /N:*\r\n", false,
       "/opt/tavr//TAVR.EXE"},
      // Names on Windows are blind to case and take '/' for '\\'; on Linux
      // they are exact.
      {"our path in other letters", "/OPT/Tavr/tavr.exe /N:*\r\n", kWindows,
       kWindows ? "" : "/OPT/Tavr/tavr.exe"},
      {"our path with backslashes", "\\opt\\tavr\\TAVR.EXE /N:*\r\n", kWindows,
       kWindows ? "" : "\\opt\\tavr\\TAVR.EXE"},
      {"another program ending in the name", "/opt/x/XTAVR.EXE /N:*\r\n", false, ""},
      {"a backup copy", "C:\\X\\TAVR.EXE.BAK\r\n", false, ""},
      {"the name as another program's argument", "/pw/OCT.EXE /opt/tavr/TAVR.EXE\r\n", false, ""},
      {"the name in a title line", "`$TAVR.EXE fan club\r\n", false, ""},
      {"after a Ctrl-Z nothing is read", "A\r\n\x1a" + kCommand + "\r\n", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const cfgutil::MenuEntries found = cfgutil::entries_of(c.content, kDoor);
    EXPECT_EQ(found.ours, c.found);
    // The short yes-or-no query must agree with the fuller search on every row.
    EXPECT_EQ(cfgutil::contains_entry(c.content, kDoor), c.found);
    EXPECT_EQ(found.other_copy, c.other_copy);
  }
}

TEST(MenuText, RemovingTheEntry) {
  const std::string entry = kCommand + "\r\n" + kTitle + "\r\n";
  // Longer than the 509 characters the reader takes at a time, so it is read as 509 and then 91
  // characters with the line end. Both pieces must be written back with nothing put between them.
  const std::string long_line = std::string(600, 'x') + "\r\n";
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  };
  // Removal takes the command line and its title, for every entry of the door. The title may be
  // missing: when another copy's command line follows directly, that line must stay, or its entry
  // would lose its command. Bytes outside the removed lines, odd line ends included, come back
  // unchanged.
  const Case cases[] = {
      {"between other modules", "A.EXE\r\n`#A\r\n" + entry + "B.EXE\r\n`#B\r\n",
       "A.EXE\r\n`#A\r\nB.EXE\r\n`#B\r\n"},
      {"created file becomes empty", kCommand + "\r\n" + kTitle, ""},
      {"entry line as the last line is removed alone", "A.EXE\r\n`#A\r\n" + kCommand,
       "A.EXE\r\n`#A\r\n"},
      {"every entry goes", entry + "A.EXE\r\n`#A\r\n" + entry, "A.EXE\r\n`#A\r\n"},
      {"600-character lines kept byte for byte", long_line + "`#L\r\n" + entry + long_line,
       long_line + "`#L\r\n" + long_line},
      {"no final line end kept", entry + "A.EXE\r\n`#A", "A.EXE\r\n`#A"},
      {"lone LF and lone CR kept", "A.EXE\n`#A\rx\n" + entry, "A.EXE\n`#A\rx\n"},
      {"another copy's entry stays", "/t/tavr.exe /N:*\r\n`$G\r\n" + entry + "B\r\n",
       "/t/tavr.exe /N:*\r\n`$G\r\nB\r\n"},
      {"another copy's entry after ours that lost its title",
       kCommand + "\r\n/doors/copy2/TAVR.EXE /N:*\r\n`$G\r\n",
       "/doors/copy2/TAVR.EXE /N:*\r\n`$G\r\n"},
      {"other modules naming the text kept with their titles",
       "/x/XTAVR.EXE /N:*\r\n`#X\r\n/x/OCTAVR.EXE.BAK\r\n`#O\r\n" + entry,
       "/x/XTAVR.EXE /N:*\r\n`#X\r\n/x/OCTAVR.EXE.BAK\r\n`#O\r\n"},
      {"Ctrl-Z and what follows kept", entry + "A\r\n\x1a" + "junk",
       "A\r\n\x1a"
       "junk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cfgutil::without_entry(c.before, kDoor), c.after);
  }
}

TEST(MenuText, PiecesOf509CharactersCountAsLines) {
  // The reader takes 509 characters at a time: the door's command line in
  // the second piece of a long line drops that piece and the piece after it.
  std::string head(509, 'a');
  // One line of 532 characters: 509 of head and 23 of command. The split falls exactly before the
  // door's path, so the second piece looks like a line that starts with it.
  std::string content = head + kCommand + "\r\n`$T\r\nB\r\n";
  EXPECT_TRUE(cfgutil::contains_entry(content, kDoor));
  // The head has no line end of its own; that went with the removed piece. So "B" now follows the
  // head directly.
  EXPECT_EQ(cfgutil::without_entry(content, kDoor), head + "B\r\n");
}

TEST(MenuFile, InstallThenUninstallOnDisk) {
  TempDir host;
  // A missing menu file counts as no entry, not as an error.
  EXPECT_FALSE(cfgutil::find_entry(host.path(), kDoor));
  ASSERT_TRUE(cfgutil::create_menu_file(host.path(), kDoor));
  EXPECT_EQ(read_file(host / "3RDPARTY.MNU"), kCommand + "\r\n" + kTitle);
  EXPECT_TRUE(cfgutil::find_entry(host.path(), kDoor));
  EXPECT_EQ(cfgutil::remove_entry(host.path(), kDoor), cfgutil::RemoveResult::removed);
  // The file stays, emptied, although it held nothing but the door's entry.
  EXPECT_EQ(read_file(host / "3RDPARTY.MNU"), "");
  EXPECT_FALSE(exists(host / "3RDPARTY.!!!"));

  // Second round, on a menu that already has other entries: adding and then removing must give
  // back the same bytes.
  write_file(host / "3RDPARTY.MNU", kOthers);
  ASSERT_TRUE(cfgutil::append_entry(host.path(), kDoor));
  EXPECT_EQ(read_file(host / "3RDPARTY.MNU"), kOthers + kCommand + "\r\n" + kTitle + "\r\n");
  EXPECT_EQ(cfgutil::remove_entry(host.path(), kDoor), cfgutil::RemoveResult::removed);
  EXPECT_EQ(read_file(host / "3RDPARTY.MNU"), kOthers);
}

TEST(MenuFile, UninstallKeepsTheMenuPermissionsAndReplacesALeftoverTemporary) {
  TempDir host;
  write_file(host / "3RDPARTY.MNU", kOthers + kCommand + "\r\n" + kTitle + "\r\n");
  // The menu's mode differs from the leftover's 0600 below, so a save that took over the old
  // temporary's rights would show up in the final check.
  std::filesystem::permissions(host / "3RDPARTY.MNU", std::filesystem::perms(0640));
  // A copy from an uninstall killed before its rename, with other permissions.
  write_file(host / "3RDPARTY.!!!", "half a cop");
  std::filesystem::permissions(host / "3RDPARTY.!!!", std::filesystem::perms(0600));
  EXPECT_EQ(cfgutil::remove_entry(host.path(), kDoor), cfgutil::RemoveResult::removed);
  EXPECT_EQ(read_file(host / "3RDPARTY.MNU"), kOthers);
  // Checked only where the system keeps such rights; the contents are compared everywhere.
  if (os_traits::kHasUnixRights) {
    EXPECT_EQ(std::filesystem::status(host / "3RDPARTY.MNU").permissions(),
              std::filesystem::perms(0640));
  }
  EXPECT_FALSE(exists(host / "3RDPARTY.!!!"));
}

TEST(MenuFile, LowerCaseFileNameIsUsed) {
  TempDir host;
  write_file(host / "3rdparty.mnu", kOthers + kCommand + "\r\n" + kTitle + "\r\n");
  EXPECT_TRUE(cfgutil::find_entry(host.path(), kDoor));
  EXPECT_EQ(cfgutil::remove_entry(host.path(), kDoor), cfgutil::RemoveResult::removed);
  EXPECT_EQ(read_file(host / "3rdparty.mnu"), kOthers);
  // Where case matters, an upper-case file would be a second menu beside the real one. Elsewhere
  // both names reach the same file, so the check would fail for no reason.
  if (os_traits::kNamesHaveCase) {
    EXPECT_FALSE(exists(host / "3RDPARTY.MNU"));
  }
}

// A missing menu has a result of its own, apart from an unreadable one, so a caller can tell the
// two cases apart.
TEST(MenuFile, RemoveWithoutAMenuFile) {
  TempDir host;
  EXPECT_EQ(cfgutil::remove_entry(host.path(), kDoor), cfgutil::RemoveResult::no_menu_file);
}

TEST(MenuFile, TemporaryFileThatCannotBeWrittenLeavesTheMenuAsItWas) {
  if (!os_traits::kSavesThroughATemporary) GTEST_SKIP() << "saved in place, no temporary";
  TempDir host;
  // Without a final line end, so the comparison at the end would also notice a menu rewritten with
  // its line ends tidied up.
  const std::string menu = kOthers + kCommand + "\r\n" + kTitle;
  write_file(host / "3RDPARTY.MNU", menu);
  // A directory where the temporary file should go cannot be opened as one.
  std::filesystem::create_directory(host / "3RDPARTY.!!!");
  // The failure must come before the menu is touched: the entry is still there afterwards, along
  // with everything else.
  EXPECT_EQ(cfgutil::remove_entry(host.path(), kDoor), cfgutil::RemoveResult::temp_failed);
  EXPECT_EQ(read_file(host / "3RDPARTY.MNU"), menu);
}

TEST(MenuFile, MenuThatCannotBeReadWholeIsLeftAlone) {
  TempDir host;
  // A directory under the menu's name exists but can't be read as a file. Unlike a file with its
  // read permission taken away, this also works when the tests run as root.
  std::filesystem::create_directory(host / "3RDPARTY.MNU");
  // This answer is the same as for a missing menu; the results of the two calls below are what
  // tell "unreadable" from "absent".
  EXPECT_FALSE(cfgutil::find_entry(host.path(), kDoor));
  EXPECT_EQ(cfgutil::remove_entry(host.path(), kDoor), cfgutil::RemoveResult::unreadable);
  EXPECT_EQ(cfgutil::add_entry(host.path(), kDoor, true), cfgutil::AddResult::unreadable);
  EXPECT_FALSE(exists(host / "3RDPARTY.!!!"));
  EXPECT_TRUE(std::filesystem::is_directory(host / "3RDPARTY.MNU"));
}

// An append that took the failed read for empty content would write a menu holding the door's
// entry alone, so it has to give up instead.
TEST(MenuFile, UnreadableMenuIsNotReplacedByAnAppend) {
  TempDir host;
  std::filesystem::create_directory(host / "3RDPARTY.MNU");
  EXPECT_FALSE(cfgutil::append_entry(host.path(), kDoor));
  EXPECT_TRUE(std::filesystem::is_directory(host / "3RDPARTY.MNU"));
}

TEST(MenuFile, MissingHostDirectory) {
  TempDir host;
  EXPECT_FALSE(cfgutil::create_menu_file(host / "none/", kDoor));
  EXPECT_FALSE(cfgutil::append_entry(host / "none/", kDoor));
  // Neither call may create the host directory on its way to failing.
  EXPECT_FALSE(exists(host / "none"));
}

}  // namespace
