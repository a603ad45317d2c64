// The harness checked against the shell: what it reads off the screen and
// the line must be what a terminal would show.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <vector>

#include "tests/harness/terminal.h"

namespace {

using harness::Options;
using harness::Terminal;

// The absolute path matters because execve searches no PATH. A script that ends in sleep keeps its
// line open while the test looks at it; the destructor then kills the shell's process group, so
// the sleep is not waited out.
Options shell(const std::string& script) { return Options({"/bin/sh", "-c", script}); }

TEST(HarnessTerminal, PcColoursOfCells) {
  // ANSI's red-first colours come back in PC numbering (1 blue, 4 red, 14 yellow).
  Terminal t(
      shell("printf 'N\\033[1;33mY\\033[0;37;44mB\\033[5;31mK\\033[0;92;105mD"
            "\\033[0;36mC\\033[0m.'; sleep 5"));
  ASSERT_TRUE(t.wait_for_text("NYBKDC.", 3000)) << t.screen_text();
  struct Cell {
    int col, fg, bg;
    bool blink;
  };
  // Y is ANSI 3, which is PC 6, plus 8 for bold: 14. K sets only blink and red, so it keeps B's
  // blue background. D uses the bright codes: 92 is index 10 and stays 10, 105 is index 13 and
  // stays 13.
  const Cell cells[] = {{0, 7, 0, false},   {1, 14, 0, false}, {2, 7, 1, false}, {3, 4, 1, true},
                        {4, 10, 13, false}, {5, 3, 0, false},  {6, 7, 0, false}};
  for (const Cell& c : cells) {
    EXPECT_EQ(t.fg(0, c.col), c.fg) << "column " << c.col;
    EXPECT_EQ(t.bg(0, c.col), c.bg) << "column " << c.col;
    EXPECT_EQ(t.blink(0, c.col), c.blink) << "column " << c.col;
  }
  EXPECT_EQ(t.cursor_row(), 0);
  EXPECT_EQ(t.cursor_col(), 7);
}

TEST(HarnessTerminal, StartsCookedAndShowsRawLineEndsWhenSwitched) {
  Terminal cooked(shell("printf 'a\\nb'; sleep 5"));
  // "b" is the last byte printed, so once it is there the whole output can be compared.
  ASSERT_TRUE(cooked.wait_for_bytes("b", 3000));
  EXPECT_EQ(cooked.raw(), "a\r\nb") << "a cooked line turns LF into CR LF";

  // Raw mode stops the line adding a CR, so the LF moves down without going back to column 0 and
  // the script sends its own "\r" before "b". The cursor sequence counts from 1: 5;10 reads back
  // as row 4, column 9.
  Terminal raw(shell("stty raw -echo; printf 'a\\n\\rb\\033[5;10H'; sleep 5"));
  ASSERT_TRUE(raw.wait_for_bytes("H", 3000));
  EXPECT_EQ(raw.raw(), "a\n\rb\x1b[5;10H");
  EXPECT_EQ(raw.row_text(0), "a");
  EXPECT_EQ(raw.row_text(1), "b");
  EXPECT_EQ(raw.cursor_row(), 4);
  EXPECT_EQ(raw.cursor_col(), 9);
}

TEST(HarnessTerminal, KeysReachTheProgramAndColumnsAreFound) {
  Terminal t(shell("read line; printf '\\033[3;20Hgot %s' \"$line\"; sleep 5"));
  // Enter sends CR; the cooked line turns it into the LF that ends the shell's read.
  ASSERT_TRUE(t.send("hi\r"));
  ASSERT_TRUE(t.wait_for_text("got hi", 3000)) << t.screen_text();
  EXPECT_EQ(t.row_text(0), "hi") << "the cooked line echoes";
  EXPECT_EQ(t.find_column(2, "got"), 19);
  EXPECT_EQ(t.find_column(2, "absent"), -1);
}

TEST(HarnessTerminal, CodePage437OrUtf8) {
  // Octal 311 is 0xc9 and 202 is 0x82, single bytes that the emulated PC terminal shows as U+2554
  // and U+00E9.
  Terminal pc(shell("printf '\\311\\315\\273 \\202'; sleep 5"));
  ASSERT_TRUE(pc.wait_for_text("\u2554\u2550\u2557 \u00e9", 3000)) << pc.screen_text();
  EXPECT_EQ(pc.row_bytes(0).substr(0, 5), "\xc9\xcd\xbb \x82") << "code page 437 bytes as sent";

  // These three bytes are U+2554 in UTF-8. They fill one cell, so "x" is in column 1 although it
  // is byte 3 of the row's text, and row_bytes turns the box corner back into 0xc9.
  Options o = shell("printf '\\342\\225\\224x'; sleep 5");
  o.utf8 = true;
  Terminal utf8(o);
  ASSERT_TRUE(utf8.wait_for_text("\u2554x", 3000)) << utf8.screen_text();
  EXPECT_EQ(utf8.cell_text(0, 0), "\u2554");
  EXPECT_EQ(utf8.find_column(0, "x"), 1);
  EXPECT_EQ(utf8.row_bytes(0).substr(0, 2), "\xc9x");
}

TEST(HarnessTerminal, AnswersCursorPositionQueries) {
  // The answer is ESC [3;5R, exactly the six bytes that head takes. Raw mode delivers it without a
  // line end, and -echo keeps it off the screen, so an "R" can appear only through the od dump.
  Terminal t(
      shell("stty raw -echo; printf '\\033[3;5H\\033[6n'; r=$(head -c 6 | od -An -c);"
            " printf '\\033[10;1H[%s]' \"$r\"; sleep 5"));
  ASSERT_TRUE(t.wait_for_text("R", 3000)) << t.screen_text();
  EXPECT_NE(t.row_text(9).find("033   [   3   ;   5   R"), std::string::npos) << t.row_text(9);
}

TEST(HarnessTerminal, EnvironmentAndDirectory) {
  harness::TestDir dir;
  Options o = shell("printf '%s|%s|%s|%s' \"$LANG\" \"$HOME\" \"$TERM\" \"$(pwd)\"; sleep 5");
  o.env = {"LANG=C.UTF-8", "TERM=ansi"};
  o.cwd = dir.path();
  Terminal t(o);
  // pwd prints no final slash, while path() ends in one.
  std::string cwd = dir.path().substr(0, dir.path().size() - 1);
  ASSERT_TRUE(t.wait_for_bytes(cwd, 3000)) << t.raw();
  // HOME is empty because the child gets only PATH, TERM and the entries of o.env; "TERM=ansi"
  // takes the place of the default xterm.
  EXPECT_EQ(t.raw(), "C.UTF-8||ansi|" + cwd);
}

TEST(HarnessTerminal, ExitCodesSignalsHangUpAndTimeouts) {
  struct Case {
    const char* script;
    int code;
  };
  // The last case gets its 127 from the shell, which fails to exec the path. The missing program
  // below gets the same code from the forked child itself, after execve has failed.
  const Case cases[] = {
      {"exit 0", 0}, {"exit 3", 3}, {"kill -TERM $$", -SIGTERM}, {"exec /nonexistent", 127}};
  for (const Case& c : cases) {
    Terminal t(shell(c.script));
    EXPECT_EQ(t.wait_exit(3000), c.code) << c.script;
  }
  Terminal missing(Options({"/nonexistent/TAVR.EXE"}));
  EXPECT_EQ(missing.wait_exit(100), 127);

  // exec puts sleep in the shell's place under the same pid, so the signal reaches the sleeping
  // program and its death is what wait_exit reports.
  Terminal waiting(shell("exec sleep 30"));
  EXPECT_EQ(waiting.wait_exit(100), harness::kStillRunning);
  EXPECT_TRUE(waiting.signal(SIGINT));
  EXPECT_EQ(waiting.wait_exit(3000), -SIGINT);
  EXPECT_FALSE(waiting.signal(SIGINT)) << "no signal to a program that has ended";

  Terminal line(shell("printf up; exec sleep 30"));
  ASSERT_TRUE(line.wait_for_bytes("up", 3000));
  line.hang_up();
  EXPECT_EQ(line.wait_exit(3000), -SIGHUP);

  pid_t pid;
  {
    Terminal left(shell("exec sleep 30"));
    pid = left.pid();
  }
  // Signal 0 only asks whether the pid exists. A killed child that nobody had waited for would
  // still be found, so this checks the reaping too.
  EXPECT_NE(kill(pid, 0), 0) << "a child is killed and reaped with its terminal";
}

TEST(HarnessTerminal, LastOutputBeforeExitIsKept) {
  Terminal t(shell("i=0; while [ $i -lt 200 ]; do printf 'line %d\\n' $i; i=$((i+1)); done"));
  EXPECT_EQ(t.wait_exit(5000), 0);
  EXPECT_NE(t.raw().find("line 199\r\n"), std::string::npos);
  EXPECT_EQ(t.row_text(23), "line 199");
}

TEST(HarnessPiped, BytesErrorsExitCodeAndTimeout) {
  // cat ends when run_piped closes the input. The -t test then fails on a pipe, which selects exit
  // code 5.
  harness::PipedResult r =
      harness::run_piped(shell("cat; printf 'err' >&2; [ -t 0 ] || exit 5"), "a\n\rb", 3000);
  EXPECT_EQ(r.out, "a\n\rb") << "no terminal: bytes pass unchanged";
  EXPECT_EQ(r.err, "err");
  EXPECT_EQ(r.exit_code, 5);
  EXPECT_GT(r.usage.max_rss_kb, 0);

  harness::PipedResult slow = harness::run_piped(shell("exec sleep 30"), "", 200);
  EXPECT_EQ(slow.exit_code, harness::kStillRunning);

  // One mebibyte is more than a pipe holds by default, so cat stalls on its output unless send
  // reads while it writes.
  std::string big(1 << 20, 'x');
  harness::PipedResult echo = harness::run_piped(shell("cat"), big, 5000);
  EXPECT_EQ(echo.out.size(), big.size()) << "input and output flow at once, no deadlock";
}

TEST(HarnessPiped, InteractiveSendAndEndOfInput) {
  // The second read meets end of input and fails, which prints "eof"; without close_input it would
  // wait on.
  harness::Piped p(shell("read a; echo \"1:$a\"; read b || echo eof"));
  ASSERT_TRUE(p.send("x\n"));
  ASSERT_TRUE(p.wait_for_bytes("1:x\n", 3000));
  p.close_input();
  EXPECT_EQ(p.wait_exit(3000), 0);
  EXPECT_EQ(p.raw(), "1:x\neof\n");
}

TEST(HarnessTestDir, InstallsAProgramCopyAndHoldsFiles) {
  // Kept outside the block so that the folder's removal can be checked after dir is destroyed.
  std::string path;
  {
    harness::TestDir dir;
    path = dir.path();
    std::string copy = dir.install("/bin/echo", "TAVR.EXE");
    ASSERT_EQ(copy, dir.file("TAVR.EXE"));
    harness::PipedResult r = harness::run_piped(Options({copy, "hi"}), "", 3000);
    EXPECT_EQ(r.out, "hi\n");
    // The explicit length 2 keeps the leading NUL from ending the string.
    ASSERT_TRUE(dir.write_file("TAVR.DAT", std::string("\0\1", 2)));
    EXPECT_EQ(dir.read_file("TAVR.DAT"), std::string("\0\1", 2));
    EXPECT_FALSE(dir.exists("NONE"));
    EXPECT_EQ(dir.install("/nonexistent"), "");
  }
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(harness::shipped_program("TAVR.EXE"), harness::bin_dir() + "TAVR.EXE");
  EXPECT_EQ(harness::program("TAVR.EXE"), harness::bin_dir() + "fast/TAVR.EXE");
  EXPECT_EQ(harness::program("tavrwatch"), harness::bin_dir() + "tavrwatch");
}

}  // namespace
