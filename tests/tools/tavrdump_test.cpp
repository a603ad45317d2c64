// The tavrdump program itself: command line, errors and exit codes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "door/hostlink/share.h"
#include "door/hostlink/turn_record.h"
#include "tests/harness/exec.h"
#include "tests/temp_dir.h"

namespace {

// Runs the tavrdump program through a shell and checks what it prints and, in the first test, its
// exit code. Each test makes a scratch directory, fills it with ledgers or small files, and hands
// their paths to run_tavrdump, which returns a DumpRun to search for expected text. The locale
// tests pass LC_ALL through the environment prefix, since the expected output differs between C
// and C.UTF-8.
struct DumpRun {
  int code;
  std::string out;  // standard output and standard error together
};

// `env`: "NAME=value " assignments for the program's environment.
DumpRun run_tavrdump(const std::string& args, const std::string& env = "") {
  // The shell splits `args` into words, so a caller must quote a name holding special characters.
  // `env` must end in a space, or its last value would run into the program's path.
  const std::string command = env + harness::shell_program(TAVRDUMP_PATH) + " " + args + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {-1, ""};
  std::string out;
  char buffer[4096];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  // The output is read to its end before pclose waits; waiting first could hang on a child blocked
  // by a full pipe.
  const int status = pclose(pipe);
  // -1 can't be mistaken for an exit code, which is 0 to 255.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// A ledger of one record for `name`, day 9, as `file` of `dir`.
void put_ledger(const test_support::TempDir& dir, const std::string& file, const char* name) {
  const auto ledger = encode_turn_record(make_turn_record(name, 9));
  // The explicit size keeps zero bytes in the record, where a plain C string would stop.
  dir.put(file, std::string(reinterpret_cast<const char*>(ledger.data()), ledger.size()));
}

TEST(TavrdumpTest, CommandLineAndExitCodes) {
  const test_support::TempDir scratch("tavrdump-test");
  put_ledger(scratch, "tavr.dat", "Rex");
  scratch.put("news.txt", "`@Hot`! news\r\n");
  // File names are appended directly, so this path has to end in '/'.
  const std::string d = scratch.path();

  struct Case {
    std::string args;
    int code;
    std::string shows;
  } cases[] = {
      {"", 2, "Usage: tavrdump"},
      {"--help", 0, "Usage: tavrdump"},
      {"--bogus", 2, "unknown option --bogus"},
      {d + "tavr.dat", 0, "     1    9      1  \"Rex\""},
      {"--plain --news " + d + "news.txt", 0, "Hot news\n"},
      {d + "news.txt", 1, "not a note file, ledger or news file"},
      {d + "NOTE.5", 1, "cannot read"},
  };
  for (const auto& c : cases) {
    const DumpRun run = run_tavrdump(c.args);
    EXPECT_EQ(run.code, c.code) << c.args;
    EXPECT_NE(run.out.find(c.shows), std::string::npos) << c.args << "\n" << run.out;
  }
}

TEST(TavrdumpTest, NamesInTheSysopsLocale) {
  const test_support::TempDir scratch("tavrdump-locale");
  put_ledger(scratch, "TAVR.DAT", "B\x81ster \xB0\x1b[2J");
  const std::string file = scratch.file("TAVR.DAT");
  const DumpRun utf8 = run_tavrdump(file, "LC_ALL=C.UTF-8 ");
  // Bytes are read as code page 437: 0x81 becomes U+00FC and 0xB0 becomes U+2591, while the Esc
  // byte turns into the four characters \x1B.
  EXPECT_NE(utf8.out.find("\"B\u00FCster \u2591\\x1B[2J\""), std::string::npos) << utf8.out;
  const DumpRun c = run_tavrdump(file, "LC_ALL=C ");
  EXPECT_NE(c.out.find("\"B\\x81ster \\xB0\\x1B[2J\""), std::string::npos) << c.out;
}

// A file name is anyone's to choose (a planted NOTE.<Esc>]0;...): the name
// reaches the sysop's terminal escaped, in every message that shows it.
TEST(TavrdumpTest, FileNamesReachTheTerminalEscaped) {
  const test_support::TempDir scratch("tavrdump-names");
  // With `exists` false no file is made, which brings out the "cannot read" message. One name is
  // split into two literals because the hex escape would otherwise take in the 2 after it.
  struct Case {
    const char* name;
    bool exists;
    const char* locale;
    const char* shows;
  } cases[] = {
      {"NOTE.\x1b]0;owned\x07", true, "C.UTF-8", "NOTE.\\x1B]0;owned\\x07: 0 notes"},
      {"NOTE.\x1b[2J\x1b[6n", false, "C.UTF-8", "NOTE.\\x1B[2J\\x1B[6n: cannot read"},
      {"NOTE.\xc2\x9b"
       "2J",
       true, "C.UTF-8", "NOTE.\\xC2\\x9B2J: 0 notes"},  // C1 CSI
      {"NOTE.B\xc3\xa4r", true, "C.UTF-8", "NOTE.B\xc3\xa4r: 0 notes"},
      {"NOTE.B\xc3\xa4r", true, "C", "NOTE.B\\xC3\\xA4r: 0 notes"},
      {"x\x1b]0;t\x07.txt", true, "C", "x\\x1B]0;t\\x07.txt: not a note file"},
  };
  for (const Case& c : cases) {
    if (c.exists) scratch.put(c.name, "");
    // The shell's single quotes pass every byte but the quote itself.
    const DumpRun run =
        run_tavrdump("'" + scratch.file(c.name) + "'", std::string("LC_ALL=") + c.locale + " ");
    EXPECT_NE(run.out.find(c.shows), std::string::npos) << c.shows << "\n" << run.out;
    EXPECT_EQ(run.out.find_first_of("\x1b\x07"), std::string::npos) << run.out;
    // Searched as a pair, since 0x9B alone can be a valid later byte of another UTF-8 character.
    EXPECT_EQ(run.out.find("\xc2\x9b"), std::string::npos) << run.out;
  }
}

}  // namespace
