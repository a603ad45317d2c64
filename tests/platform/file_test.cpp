/*
 * Checks the platform file layer against real files on a POSIX system: line reading, text and
 * binary streams, locked opens, error reports, name lookup without regard to case, record search
 * and atomic replacement. Each test builds its files in a temporary directory of its own and
 * compares bytes read back through that directory helper, so a fault in the code under test cannot
 * hide itself. Many tests loop over a table of cases, with the case's name attached to the
 * failure. Where a test needs a resource limit, another user or a deadly signal it forks, and the
 * child reports by exit status or pipe. Process-wide settings such as the umask, the SIGBUS
 * handler and the switch for mapped search are put back afterwards.
 */
#include "platform/file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

#include "platform/local_fs_posix.h"
#include "tests/temp_dir.h"

namespace {

using platform::Access;
using platform::File;
using platform::Status;
using test_support::TempDir;

// Reads until read_line says no and keeps the pieces exactly as they came, so a line longer than
// the width gives several entries. The list does not tell why reading stopped: a failed read ends
// it just as the end of the file does.
std::vector<std::string> read_lines(const std::string& path, const char* mode, size_t width) {
  File f = File::open(path, mode);
  std::vector<std::string> lines;
  std::string line;
  while (f.read_line(line, width)) lines.push_back(line);
  return lines;
}

TEST(TextRead, DosLineEndsCtrlZAndWidth) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* mode;
    size_t width;
    std::vector<std::string> lines;
  };
  // The width counts characters handed back, not bytes on disk: "abc\r\n" at width 4 fits as
  // "abc\n", while at width 3 the line end comes alone in the next piece. In the refill case 4095
  // letters and the CR make 4096 bytes, so the LF starts the next block. The literal "on\x1a" is
  // split from "e" because a hex escape would swallow the e as another digit.
  const Case cases[] = {
      {"crlf", "one\r\ntwo\r\n", "rt", 39, {"one\n", "two\n"}},
      {"lone lf", "one\ntwo", "rt", 39, {"one\n", "two"}},
      {"lone cr stays", "a\rb\r\n", "rt", 39, {"a\rb\n"}},
      {"ctrl-z ends", "one\r\n\x1atwo\r\n", "rt", 39, {"one\n"}},
      {"ctrl-z mid line",
       "on\x1a"
       "e\r\n",
       "rt",
       39,
       {"on"}},
      {"crlf counts one toward width", "abc\r\nd\r\n", "rt", 4, {"abc\n", "d\n"}},
      {"width splits a long line", "abcdef\r\n", "rt", 4, {"abcd", "ef\n"}},
      {"width falls between cr and lf", "abc\r\nx", "rt", 3, {"abc", "\n", "x"}},
      {"binary keeps cr and ctrl-z", "a\r\n\x1a\n", "rb", 39, {"a\r\n", "\x1a\n"}},
      {"empty file", "", "rt", 39, {}},
      {"cr lf split by a buffer refill",
       std::string(4095, 'a') + "\r\nb",
       "rt",
       5000,
       {std::string(4095, 'a') + "\n", "b"}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    dir.put("T.TXT", c.bytes);
    EXPECT_EQ(read_lines(dir.file("T.TXT"), c.mode, c.width), c.lines) << c.name;
  }
}

TEST(TextRead, LongFileAcrossBufferRefills) {
  TempDir dir;
  std::string bytes;
  // The lines grow from 8 to 11 bytes and add up to 31,890, so line ends fall at changing offsets
  // within the blocks read.
  for (int i = 0; i < 3000; ++i) bytes += "line " + std::to_string(i) + "\r\n";
  dir.put("BIG.TXT", bytes);
  std::vector<std::string> lines = read_lines(dir.file("BIG.TXT"), "rt", 39);
  ASSERT_EQ(lines.size(), 3000u);
  // Stops at the first wrong line; one lost byte would otherwise report thousands of failures.
  for (int i = 0; i < 3000; ++i) ASSERT_EQ(lines[i], "line " + std::to_string(i) + "\n");
}

TEST(TextRead, SkipLineDropsTheRestOfACutLine) {
  TempDir dir;
  dir.put("T.TXT", "0123456789\r\nnext\r\n");
  File f = File::open(dir.file("T.TXT"), "rt");
  std::string line;
  ASSERT_TRUE(f.read_line(line, 4));
  EXPECT_EQ(line, "0123");
  // The cut read left "456789\r\n" waiting. Without this call the next read would return "4567"
  // and not the following line.
  f.skip_line();
  ASSERT_TRUE(f.read_line(line, 39));
  EXPECT_EQ(line, "next\n");
  EXPECT_FALSE(f.read_line(line, 39));
  EXPECT_EQ(line, "next\n") << "a failed read leaves the text as it was";
}

TEST(TextRead, CutLineReadsSkipTheRestOfEveryLongLine) {
  struct Case {
    const char* name;
    std::string bytes;
    size_t width;
    std::vector<std::string> lines;
  };
  // A line that fills the width comes back without its newline: "next" at width 4 has no room for
  // it, while "ok\n" has. In the exact width case plain read_line would give "abcd", "\n", "x";
  // here the lone line end is swallowed. Ctrl-Z still ends the file when it lies in the skipped
  // part, so "ghi" never becomes a line.
  const Case cases[] = {
      {"long lines cut", "0123456789\r\nnext\r\nok\r\n", 4, {"0123", "next", "ok\n"}},
      {"exact width: the line end is skipped", "abcd\r\nx", 4, {"abcd", "x"}},
      {"ctrl-z inside the rest",
       "abcdef\x1a"
       "ghi\r\n",
       3,
       {"abc"}},
      {"last line without an end", "ab", 39, {"ab"}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    dir.put("T.TXT", c.bytes);
    File f = File::open(dir.file("T.TXT"), "rt");
    std::vector<std::string> lines;
    std::string line;
    while (f.read_cut_line(line, c.width)) lines.push_back(line);
    EXPECT_EQ(lines, c.lines) << c.name;
  }
}

TEST(TextWrite, NewlineBecomesCrLfOnlyInTextMode) {
  TempDir dir;
  {
    // Both files close at the end of this block, before their bytes are compared, so the check
    // does not depend on when a write reaches the disk.
    File t = File::open(dir.file("T.TXT"), "wt");
    ASSERT_TRUE(t.write_text("a\nb\n"));
    File b = File::open(dir.file("B.BIN"), "wb");
    ASSERT_TRUE(b.write_text("a\nb\n"));
  }
  EXPECT_EQ(dir.get("T.TXT"), "a\r\nb\r\n");
  EXPECT_EQ(dir.get("B.BIN"), "a\nb\n");
}

TEST(BinaryStream, ReadWriteSeekAndAppend) {
  TempDir dir;
  dir.put("R.DAT", std::string("0123456789"));
  {
    // The read takes "012" and leaves the position at 3, though more bytes may already be
    // buffered. The write then replaces "34" with "xy", giving "012xy56789". From one byte before
    // the end a request for four bytes returns just the "9", and the size is still 10 because
    // nothing was written past the end.
    File f = File::open(dir.file("R.DAT"), "r+b");
    char buf[4] = {};
    ASSERT_EQ(f.read(buf, 3), 3u);
    EXPECT_EQ(f.tell(), 3);
    ASSERT_TRUE(f.write("xy", 2)) << "a write after a buffered read lands at the read position";
    ASSERT_TRUE(f.seek(-1, SEEK_END));
    ASSERT_EQ(f.read(buf, 4), 1u);
    EXPECT_EQ(buf[0], '9');
    EXPECT_EQ(f.size(), 10);
  }
  EXPECT_EQ(dir.get("R.DAT"), "012xy56789");
  {
    File a = File::open(dir.file("R.DAT"), "ab");
    // The seek must not matter: with append the "!" lands after the tenth byte, not over the
    // first.
    ASSERT_TRUE(a.seek(0, SEEK_SET));
    ASSERT_TRUE(a.write("!", 1));
  }
  EXPECT_EQ(dir.get("R.DAT"), "012xy56789!") << "append writes always go to the end";
  EXPECT_FALSE(File::open(dir.file("MISSING"), "rb").is_open());
  // The file exists, so it is the unknown mode letter alone that makes this open fail.
  EXPECT_FALSE(File::open(dir.file("R.DAT"), "rz").is_open());
}

TEST(BinaryStream, ShortWriteIsCutBackSoNoTornRecordStays) {
  TempDir dir;
  dir.put("N.DAT", std::string(100, 'a'));
  // The limit is set in a child because it would otherwise bind the whole test program. The child
  // leaves through _exit, which runs no destructors, so its copy of the directory object cannot
  // clean up under the parent.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A file size limit makes the kernel accept part of the write and then
    // refuse the rest, as a full disk does.
    signal(SIGXFSZ, SIG_IGN);
    // The file holds 100 bytes, so 50 of the record's 100 fit below the limit of 150 and the rest
    // is refused. SIGXFSZ is ignored since by default it would kill the child before the write
    // could report anything.
    rlimit limit{150, 150};
    setrlimit(RLIMIT_FSIZE, &limit);
    File f = File::open(dir.file("N.DAT"), "ab");
    std::string record(100, 'b');
    // Exit status 0 stands for the expected outcome, a write that returned false.
    _exit(f.write(record.data(), record.size()) ? 1 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the short write is reported as a failure";
  // Back to 100 bytes: the 50 that did get in have been cut off again.
  EXPECT_EQ(dir.get("N.DAT"), std::string(100, 'a'));
}

TEST(LockedOpen, SecondOpenIsHeldUntilTheFirstCloses) {
  TempDir dir;
  dir.put("TAVR.DAT", "record");
  const std::string path = dir.file("TAVR.DAT");
  // Both opens happen in one process, so the lock has to belong to the open file. Classic fcntl
  // record locks belong to the process and would let the second open through. The create case also
  // fixes an order: the file may be emptied only once the lock is held.
  for (Access second : {Access::existing, Access::append, Access::create}) {
    Status status;
    File first = File::open_locked(path, Access::existing, false, &status);
    ASSERT_EQ(status.code(), Status::Code::ok);
    File other = File::open_locked(path, second, false, &status);
    EXPECT_EQ(status.code(), Status::Code::held) << static_cast<int>(second);
    EXPECT_FALSE(other.is_open());
    EXPECT_EQ(dir.get("TAVR.DAT"), "record") << "a held create must not empty the file";
    first.close();
  }
  Status status;
  // Shows that the lock went with the close and that the refused opens left none behind.
  File again = File::open_locked(path, Access::existing, false, &status);
  EXPECT_EQ(status.code(), Status::Code::ok);
}

TEST(LockedOpen, TruncateCutsTheHeldFileAndKeepsTheLock) {
  TempDir dir;
  dir.put("TAVR.DAT", std::string(100, 'a'));
  const std::string path = dir.file("TAVR.DAT");
  Status status;
  File held = File::open_locked(path, Access::existing, false, &status);
  ASSERT_EQ(status.code(), Status::Code::ok);
  char buf[10];
  ASSERT_EQ(held.read(buf, sizeof buf), sizeof buf);  // the rest sits in the read buffer
  ASSERT_TRUE(held.truncate(0));
  EXPECT_EQ(held.size(), 0);
  EXPECT_EQ(held.read(buf, sizeof buf), 0u) << "no stale buffered bytes after the cut";
  // The first read moved the position to 10. The seek puts the new text at the start without
  // relying on truncate to move the position.
  ASSERT_TRUE(held.seek(0, SEEK_SET));
  ASSERT_TRUE(held.write("new", 3));
  // Truncating beyond the end lengthens the file: three bytes become five, the added two being
  // zeros. The comparison below gives the length explicitly, as a plain literal would stop at the
  // first zero.
  ASSERT_TRUE(held.truncate(5));
  EXPECT_EQ(dir.get("TAVR.DAT"), std::string("new\0\0", 5));
  File other = File::open_locked(path, Access::existing, false, &status);
  EXPECT_EQ(status.code(), Status::Code::held) << "the lock outlives the truncate";
  // A negative length is refused while the file is open, and after the close even a valid length
  // is.
  EXPECT_FALSE(held.truncate(-1));
  held.close();
  EXPECT_FALSE(held.truncate(0));
}

TEST(Status, CarriesTheStepAndTheSystemsErrorOfAFailure) {
  TempDir dir;
  Status status;
  File none = File::open(dir.file("NONE.DAT"), "rb", &status);
  EXPECT_TRUE(status.failed());
  EXPECT_EQ(status.step(), platform::Step::open);
  EXPECT_EQ(status.os_error(), ENOENT);
  EXPECT_TRUE(status.missing());
  // The message is built as path, step and system text, joined by colons. The system text comes
  // from strerror, so the test does not depend on its wording.
  EXPECT_EQ(status.message(), dir.file("NONE.DAT") + ": cannot open: " + std::strerror(ENOENT));

  dir.put("HELD.DAT", "x");
  File first = File::open_locked(dir.file("HELD.DAT"), Access::existing, false, &status);
  ASSERT_TRUE(status.ok()) << status.message();
  File second = File::open_locked(dir.file("HELD.DAT"), Access::existing, false, &status);
  EXPECT_TRUE(status.held());
  EXPECT_FALSE(status.missing());
  // With a start position of 0, rfind can match only at the very beginning, so this is a prefix
  // test. What follows the prefix is left open.
  EXPECT_EQ(status.message().rfind(dir.file("HELD.DAT") + ": held by another program", 0), 0u)
      << status.message();
  EXPECT_EQ(Status().message(), "ok");
}

// The calls that answer yes or no keep the reason: the path-level calls in
// their Status out-parameter, an open File in last_error().
TEST(Status, FailingCallsReportTheirStepNameAndError) {
  TempDir dir;
  dir.put("READ.DAT", "x");
  const std::string loop = dir.file("LOOP");
  // The link points to its own path, so following it never arrives and the system answers ELOOP.
  ASSERT_EQ(symlink(loop.c_str(), loop.c_str()), 0);
  // Shared by the table and the checks after it: the failed write in one case leaves its error in
  // this object, and the last lines of the test rely on finding it there.
  File read_only = File::open(dir.file("READ.DAT"), "rb");
  ASSERT_TRUE(read_only.is_open());
  std::filesystem::create_directory(dir.file("TDIR"));
  // The call runs one failing operation, checks its return value and hands back the reason. The
  // remaining fields are what that reason must contain.
  struct Case {
    const char* name;
    std::function<Status()> call;
    platform::Step step;
    std::string path;
    int os_error;
    const char* text;
  };
  const std::string missing = dir.file("MISSING.DAT");
  const Case cases[] = {
      {"modified time of a missing file",
       [&] {
         Status s;
         int64_t t = 0;
         EXPECT_FALSE(platform::modified_time(missing, &t, &s));
         return s;
       },
       platform::Step::examine, missing, ENOENT, "cannot examine"},
      {"a leftover temporary that is a directory",
       [&] {
         Status s;
         // Linux answers EISDIR when unlink meets a directory. The path reported must be that of
         // the temporary, not of the file it belongs to.
         EXPECT_FALSE(platform::remove_leftover_temporary(dir.file("READ.DAT"), "TDIR", &s));
         return s;
       },
       platform::Step::remove, dir.file("TDIR"), EISDIR, "cannot remove"},
      {"reading a write-only descriptor",
       [&] {
         File write_only = File::open(dir.file("READ.DAT"), "ab");
         char c = 0;
         // Mode "ab" gives a descriptor that cannot be read. A count of 0 also means the end of
         // the file, so only last_error tells the two apart.
         EXPECT_EQ(write_only.read(&c, 1), 0u);
         return write_only.last_error();
       },
       platform::Step::read, dir.file("READ.DAT"), EBADF, "cannot read"},
      {"a read the system fails (not the end of the file)",
       [&] {
         // Address 0 of the process's own memory is never mapped.
         File memory = File::open("/proc/self/mem", "rb");
         std::string line;
         EXPECT_FALSE(memory.read_line(line, 10));
         return memory.last_error();
       },
       platform::Step::read, "/proc/self/mem", EIO, "cannot read"},
      {"a link to itself",
       [&] {
         Status s;
         std::string target;
         EXPECT_FALSE(platform::resolve_links(loop, &target, &s));
         return s;
       },
       platform::Step::follow, loop, ELOOP, "cannot follow the link"},
      {"writing a read-only descriptor",
       [&] {
         EXPECT_FALSE(read_only.write("y", 1));
         return read_only.last_error();
       },
       platform::Step::write, dir.file("READ.DAT"), EBADF, "cannot write"},
      {"the size of a closed file",
       [&] {
         // A File that was never opened has no path, so its status carries an empty one and the
         // message starts directly with "cannot examine".
         File closed;
         EXPECT_EQ(closed.size(), -1);
         return closed.last_error();
       },
       platform::Step::examine, "", EBADF, "cannot examine"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Status s = c.call();
    EXPECT_TRUE(s.failed());
    EXPECT_EQ(s.step(), c.step);
    EXPECT_EQ(s.path(), c.path);
    EXPECT_EQ(s.os_error(), c.os_error);
    EXPECT_EQ(s.message(),
              (c.path.empty() ? "" : c.path + ": ") + c.text + ": " + std::strerror(c.os_error));
  }
  // A later success leaves the reason of the failure in place.
  EXPECT_TRUE(read_only.seek(0, SEEK_SET));
  // The seek succeeded, yet the earlier failed write is still reported. A caller must therefore go
  // by the return value of each call and use last_error only for the reason.
  EXPECT_EQ(read_only.last_error().step(), platform::Step::write);
  EXPECT_TRUE(File::open(dir.file("READ.DAT"), "rb").last_error().ok());
  // The end of the file is no error.
  char buf[4];
  // The file still holds its single "x", since the write was refused: one byte is read, then none.
  // Reaching the end does not replace the recorded write error either.
  EXPECT_EQ(read_only.read(buf, sizeof buf), 1u);
  EXPECT_EQ(read_only.read(buf, sizeof buf), 0u);
  EXPECT_EQ(read_only.last_error().step(), platform::Step::write);
}

TEST(LockedOpen, AccessModes) {
  TempDir dir;
  Status status;
  File missing = File::open_locked(dir.file("NONE.DAT"), Access::existing, false, &status);
  EXPECT_EQ(status.code(), Status::Code::failed) << "a missing file is not worth a retry";

  dir.put("OLD.DAT", "old");
  {
    File created = File::open_locked(dir.file("OLD.DAT"), Access::create, false, &status);
    ASSERT_EQ(status.code(), Status::Code::ok);
    EXPECT_EQ(created.size(), 0);
    ASSERT_TRUE(created.write("new", 3));
  }
  EXPECT_EQ(dir.get("OLD.DAT"), "new");
  {
    // NOTE.1 does not exist yet, so append creates it. The true asks for text mode, which is why
    // "x\n" ends up on disk as "x\r\n".
    File appended = File::open_locked(dir.file("NOTE.1"), Access::append, true, &status);
    ASSERT_EQ(status.code(), Status::Code::ok);
    ASSERT_TRUE(appended.write_text("x\n"));
  }
  {
    File appended = File::open_locked(dir.file("NOTE.1"), Access::append, true, &status);
    ASSERT_TRUE(appended.seek(0, SEEK_SET));
    ASSERT_TRUE(appended.write_text("y\n"));
  }
  EXPECT_EQ(dir.get("NOTE.1"), "x\r\ny\r\n");
}

TEST(LockedOpen, NewFileModeIs0666LessUmask) {
  TempDir dir;
  // Permissions 0666 with the bits of 027 removed leave 0640. The umask belongs to the whole
  // process, so it is put back right after the open, before an assertion can leave the test.
  mode_t old = umask(027);
  Status status;
  File f = File::open_locked(dir.file("NEW.DAT"), Access::create, false, &status);
  umask(old);
  struct stat st;
  ASSERT_EQ(stat(dir.file("NEW.DAT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(LockedOpen, ReadOnlyFileIsReadUnderASharedLockThatKeepsWritersOut) {
  TempDir dir;
  dir.put("INFO.2", "Rex\r\n");
  chmod(dir.file("INFO.2").c_str(), 0444);
  chmod(dir.path().c_str(), 0755);
  // Two pipes keep the processes in step. Through ready the child tells that it holds the lock and
  // whether its read worked; through done it waits, still holding the lock, until the parent has
  // tried its own open.
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Root may write any file; the reader runs as an ordinary user.
    close(ready[0]);
    // The child must drop its copy of this write end, or its later wait for the end of the pipe
    // would never finish.
    close(done[1]);
    // The group is changed first, because after giving up root the process may no longer change
    // it. The directory was set to 0755 so that this user can reach the file.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    Status status;
    File reader = File::open_locked(dir.file("INFO.2"), Access::read, true, &status);
    std::string line;
    char verdict =
        (status.code() == Status::Code::ok && reader.read_line(line, 39) && line == "Rex\n");
    if (write(ready[1], &verdict, 1) != 1) _exit(3);
    char ignored;
    if (read(done[0], &ignored, 1) < 0) _exit(3);  // holds the lock until told
    _exit(0);
  }
  // With its own write end closed, the parent's read returns 0 if the child exits early, rather
  // than waiting forever.
  close(ready[1]);
  close(done[0]);
  char verdict = 0;
  EXPECT_EQ(read(ready[0], &verdict, 1), 1);
  EXPECT_TRUE(verdict) << "opened read-only under a lock and read";
  Status status;
  File writer = File::open_locked(dir.file("INFO.2"), Access::existing, false, &status);
  EXPECT_EQ(status.code(), Status::Code::held);
  // Nothing is ever written to done: closing it is the signal. The child's read returns 0, the
  // child exits, and its lock goes with it.
  close(done[1]);
  int exit_status = 0;
  waitpid(child, &exit_status, 0);
  EXPECT_TRUE(WIFEXITED(exit_status) && WEXITSTATUS(exit_status) == 0);
  close(ready[0]);
}

TEST(CaseLookup, AbsentNameFindsAnotherCase) {
  TempDir dir;
  dir.put("pwl.nws", "news\r\n");
  EXPECT_EQ(platform::resolve_case(dir.file("PWL.NWS")), dir.file("pwl.nws"));
  // With no match in any case the name comes back as given, so a caller can use the result to
  // create the file.
  EXPECT_EQ(platform::resolve_case(dir.file("NONE.TXT")), dir.file("NONE.TXT"));
  EXPECT_EQ(read_lines(dir.file("PWL.NWS"), "rt", 39), std::vector<std::string>{"news\n"});
  {
    File a = File::open(dir.file("PWL.NWS"), "at");
    ASSERT_TRUE(a.write_text("more\n"));
  }
  EXPECT_EQ(dir.get("pwl.nws"), "news\r\nmore\r\n") << "an append finds the same file";
  EXPECT_FALSE(std::filesystem::exists(dir.file("PWL.NWS")));
  // Now both spellings exist, and the exact one wins over the other.
  dir.put("PWL.NWS", "exact");
  EXPECT_EQ(platform::resolve_case(dir.file("PWL.NWS")), dir.file("PWL.NWS"));
}

// The directory's modification time an hour back, as that of a host
// directory last changed long ago: a listing of it may be kept.
void settle(const std::string& directory) {
  // UTIME_OMIT leaves the access time alone; only the modification time is moved.
  struct timespec times[2] = {{0, UTIME_OMIT}, {time(nullptr) - 3600, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, directory.c_str(), times, 0), 0);
}

// A missing name is found in another case whether the directory is listed
// (and the listing kept while the directory stays as it was) or, in a large
// directory, each spelling is looked up: the same file either way, the
// first spelling in byte order among several, and every change of the
// directory seen at the next look.
TEST(CaseLookup, KeptListingsAndSpellingsFindWhatAListingWould) {
  for (const bool large : {false, true}) {
    SCOPED_TRACE(large ? "a large directory" : "a small directory");
    TempDir dir;
    if (large) {
      // Fills the directory so that its own size passes 64 KiB. Some file systems do not let a
      // directory's size grow that way; the large pass is then skipped, after the small one has
      // already run.
      for (int i = 0; i < 4000; ++i) dir.put("NOTE." + std::to_string(1000 + i), "");
      struct stat st;
      ASSERT_EQ(stat(dir.path().c_str(), &st), 0);
      if (st.st_size < 64 * 1024) GTEST_SKIP() << "directories here are not sized by entries";
    }
    dir.put("note.7", "lower");
    // Both files match NOTE.7. In byte order "N" comes before "n", so Note.7 has to win although
    // note.7 was made first.
    dir.put("Note.7", "first");
    // Ten letters allow 1024 spellings, against 16 for the four letters of NOTE.7.
    dir.put("3rdparty.mnu", "menu");  // more letters than are looked up one by one
    settle(dir.path());
    EXPECT_EQ(platform::resolve_case(dir.file("NOTE.7")), dir.file("Note.7"));
    EXPECT_EQ(platform::resolve_case(dir.file("3RDPARTY.MNU")), dir.file("3rdparty.mnu"));
    EXPECT_EQ(platform::resolve_case(dir.file("NOTE-7")), dir.file("NOTE-7"))
        << "only letters fold";
    EXPECT_EQ(platform::resolve_case(dir.file("TAVR.DAT")), dir.file("TAVR.DAT"));

    // Made by another program after the look: seen at the next.
    dir.put("tavr.dat", "ledger");
    EXPECT_EQ(platform::resolve_case(dir.file("TAVR.DAT")), dir.file("tavr.dat"));
    settle(dir.path());
    EXPECT_EQ(platform::resolve_case(dir.file("NOTE.7")), dir.file("Note.7"));
    // The lookup just before may have kept a listing that contains Note.7. Removing the file must
    // make that listing void, so that the other spelling is found.
    ASSERT_EQ(unlink(dir.file("Note.7").c_str()), 0);
    EXPECT_EQ(platform::resolve_case(dir.file("NOTE.7")), dir.file("note.7"));
    {
      File f = File::open(dir.file("NOTE.7"), "rb");
      ASSERT_TRUE(f.is_open());
      // Zeroed and longer than the five bytes read, so the text is terminated for the string
      // comparison.
      char bytes[8] = {};
      EXPECT_EQ(f.read(bytes, sizeof bytes), 5u);
      EXPECT_STREQ(bytes, "lower");
    }
    // A change that puts the modification time back as it was still
    // changes the directory's change time.
    settle(dir.path());
    EXPECT_EQ(platform::resolve_case(dir.file("PWL.NWS")), dir.file("PWL.NWS"));
    struct stat before;
    ASSERT_EQ(stat(dir.path().c_str(), &before), 0);
    dir.put("pwl.nws", "news");
    // Restores the modification time saved before pwl.nws was made. A listing judged by that time
    // alone would look current and still call the file absent; the change time cannot be set this
    // way and gives the change away.
    struct timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, dir.path().c_str(), times, 0), 0);
    EXPECT_EQ(platform::resolve_case(dir.file("PWL.NWS")), dir.file("pwl.nws"));
    // A new file still gets the name as given.
    {
      File f = File::open(dir.file("INFO.3"), "wb");
      ASSERT_TRUE(f.is_open());
    }
    EXPECT_TRUE(std::filesystem::exists(dir.file("INFO.3")));
  }
}

// ---- Searching fixed-size records ------------------------------------------

constexpr size_t kRecord = 41;  // the visit ledger's record

// `count` records, each named "R<n>" in its first bytes, then `torn` bytes
// of one more (a write cut short).
std::string numbered_records(int count, size_t torn = 0) {
  std::string bytes;
  for (int i = 0; i < count; ++i) {
    std::string r = "R" + std::to_string(i);
    // Zeros pad the name to the full 41 bytes. They also end it, so "R1" does not match the record
    // "R10".
    r.resize(kRecord, '\0');
    bytes += r;
  }
  return bytes + std::string(torn, 'x');
}

// The index of the record named `name` among `count`, or `count`.
size_t named(const unsigned char* records, size_t count, const std::string& name) {
  // Returning the count for "not here" is the convention find_record expects of its callback; any
  // smaller number is an index within the records offered.
  for (size_t i = 0; i < count; ++i) {
    if (std::strncmp(reinterpret_cast<const char*>(records + i * kRecord), name.c_str(), kRecord) ==
        0) {
      return i;
    }
  }
  return count;
}

bool on_local_disk(const std::string& path) {
  struct statfs fs {};
  // A path that cannot be examined counts as not local, and the tests then expect no mapping.
  return statfs(path.c_str(), &fs) == 0 && platform::local_file_system(fs.f_type);
}

struct MappedSearchAllowed {
  // The switch is shared by all File objects, so a destructor turns it back on even when an
  // assertion leaves the test early.
  ~MappedSearchAllowed() { File::allow_mapped_search(true); }
};

// Mapped in place (a file over one read block on a local disk) or read a
// block at a time, the search finds the same record and counts the same
// whole records; a torn record at the end is never offered.
TEST(RecordSearch, MappedAndReadFindTheSameRecord) {
  // Only whole records count toward a block; the table places its targets on either side of this
  // boundary.
  const int per_block = static_cast<int>(File::kReadBlock / kRecord);
  struct Case {
    const char* what;
    int records;
    size_t torn;
    int wanted;  // -1: a name in no record
    int64_t found, whole;
  } cases[] = {
      {"an empty file", 0, 0, 0, -1, 0},
      {"less than one record", 0, 30, 0, -1, 0},
      {"a small file", 10, 0, 3, 3, 3},
      {"a small file without it, a torn tail", 10, 20, -1, -1, 10},
      {"the last of the first block", per_block + 5, 0, per_block - 1, per_block - 1,
       per_block - 1},
      {"the first of the second block", per_block + 1, 0, per_block, per_block, per_block},
      {"in none of three blocks, a torn tail", 3200, 7, -1, -1, 3200},
      {"the very first of a large file", 3200, 0, 0, 0, 0},
      {"the last whole record before a torn tail", 3200, 40, 3199, 3199, 3199},
  };
  TempDir dir;
  MappedSearchAllowed restore;
  for (const auto& c : cases) {
    // When the name is found, whole equals its index, the number of records before it. When it is
    // not, whole counts all complete records: 10 records and 20 torn bytes give 10. A tail of 40
    // bytes is just one short of a record and still does not count.
    dir.put("TAVR.DAT", numbered_records(c.records, c.torn));
    const size_t bytes = c.records * kRecord + c.torn;
    for (const bool mapped : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (mapped ? ", mapped where it can be" : ", read"));
      File::allow_mapped_search(mapped);
      File f = File::open(dir.file("TAVR.DAT"), "r+b");
      ASSERT_TRUE(f.is_open());
      char first[4];
      // Leaves the position inside the first record with bytes buffered. The search must start at
      // record 0 all the same.
      f.read(first, sizeof first);  // a read buffer left behind changes nothing
      std::vector<size_t> offered;
      int64_t whole = -1;
      const std::string name = c.wanted < 0 ? "Rex" : "R" + std::to_string(c.wanted);
      const int64_t found = f.find_record(
          kRecord,
          [&](const unsigned char* records, size_t count) {
            offered.push_back(count);
            return named(records, count, name);
          },
          &whole);
      EXPECT_EQ(found, c.found);
      EXPECT_EQ(whole, c.whole);
      // Finding nothing is a normal answer and must not leave an error behind.
      EXPECT_EQ(f.last_error().step(), platform::Step::none);
      // Mapping needs all three: the switch on, more than one read block of bytes, and a local
      // disk. It shows as a single callback offering every whole record at once, while reading
      // offers no more than one block's worth per call.
      const bool in_place = mapped && bytes > File::kReadBlock && on_local_disk(dir.path());
      if (in_place) {
        EXPECT_EQ(offered, std::vector<size_t>{static_cast<size_t>(c.records)});
      } else {
        for (size_t n : offered) EXPECT_LE(n, static_cast<size_t>(per_block));
      }
    }
  }
}

// Another program cuts the file while it is looked at in place (a sysop's
// `: > TAVR.DAT` takes no lock): the bytes past the new end fault, the look
// is abandoned and the search reads the file as it is now. The program's own
// SIGBUS handler (the kit's crash cleanup) is in place again afterwards.
void marker_handler(int) {}

TEST(RecordSearch, AFileCutDuringTheLookIsReadAsItIsNow) {
  TempDir dir;
  if (!on_local_disk(dir.path())) GTEST_SKIP() << "no file is mapped on this file system";
  dir.put("TAVR.DAT", numbered_records(3200));
  struct sigaction marker {
  }, before{}, after{};
  marker.sa_handler = marker_handler;
  sigemptyset(&marker.sa_mask);
  // Installed before the search so that the end of the test can tell whether the search put it
  // back.
  ASSERT_EQ(sigaction(SIGBUS, &marker, &before), 0);
  File f = File::open(dir.file("TAVR.DAT"), "r+b");
  ASSERT_TRUE(f.is_open());
  std::vector<size_t> offered;
  int64_t whole = -1;
  // The callback is entered twice. The first time it is offered 3200 records, cuts the file to 100
  // and faults, so that call never returns. The second time it is offered the 100 that remain,
  // among which R3000 is missing: hence -1 with 100 whole records.
  const int64_t found = f.find_record(
      kRecord,
      [&](const unsigned char* records, size_t count) {
        offered.push_back(count);
        if (offered.size() == 1) {
          EXPECT_EQ(truncate(dir.file("TAVR.DAT").c_str(), 100 * kRecord), 0);
          // Record 3000 begins at byte 123,000, far beyond the new end at 4,100. A byte just past
          // the end would share the last page and not fault. Volatile keeps the compiler from
          // dropping a read whose value is not used.
          volatile unsigned char past_the_end = records[3000 * kRecord];
          (void)past_the_end;
          ADD_FAILURE() << "the byte past the new end did not fault";
        }
        return named(records, count, "R3000");
      },
      &whole);
  EXPECT_EQ(found, -1);
  EXPECT_EQ(whole, 100);
  EXPECT_EQ(offered, (std::vector<size_t>{3200, 100}));
  // One call does both jobs: it restores the handler from before the test and stores the one it
  // replaces in after, which must be the marker.
  ASSERT_EQ(sigaction(SIGBUS, &before, &after), 0);
  EXPECT_EQ(after.sa_handler, &marker_handler);
}

// A SIGBUS that is not the look's own (a fault in another mapping, a signal
// another process sent) still reaches the handler the program had.
TEST(RecordSearch, AnotherSigbusDuringTheLookReachesTheProgramsHandler) {
  TempDir dir;
  if (!on_local_disk(dir.path())) GTEST_SKIP() << "no file is mapped on this file system";
  dir.put("TAVR.DAT", numbered_records(3200));
  dir.put("OTHER", std::string(8192, 'o'));
  for (const bool sent : {false, true}) {
    SCOPED_TRACE(sent ? "a SIGBUS sent" : "a fault in another mapping");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Status 42 can come only from this handler. If the search swallowed the signal, the
      // callback would return normally and the child would exit with 0.
      signal(SIGBUS, [](int) { _exit(42); });
      const int other = open(dir.file("OTHER").c_str(), O_RDWR);
      void* elsewhere = mmap(nullptr, 8192, PROT_READ, MAP_SHARED, other, 0);
      // The file is emptied while mapped, so the mapping stays but touching its second page raises
      // SIGBUS, at an address that has nothing to do with the records searched.
      if (other < 0 || elsewhere == MAP_FAILED || ftruncate(other, 0) != 0) _exit(1);
      File f = File::open(dir.file("TAVR.DAT"), "r+b");
      f.find_record(
          kRecord,
          [&](const unsigned char*, size_t count) {
            if (sent) {
              raise(SIGBUS);
            } else {
              volatile unsigned char gone = static_cast<const unsigned char*>(elsewhere)[4096];
              (void)gone;
            }
            return count;
          },
          nullptr);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 42);
  }
}

TEST(AtomicReplace, WritesWholeFileAndLeavesNoTemporary) {
  TempDir dir;
  dir.put("TAVR.CFG", "old\r\n");
  chmod(dir.file("TAVR.CFG").c_str(), 0640);
  ASSERT_TRUE(platform::replace_file_atomically(dir.file("TAVR.CFG"), "new\r\n"));
  EXPECT_EQ(dir.get("TAVR.CFG"), "new\r\n");
  struct stat st;
  ASSERT_EQ(stat(dir.file("TAVR.CFG").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u) << "the file keeps its permissions";

  std::filesystem::create_directory(dir.file("ADIR"));
  EXPECT_FALSE(platform::replace_file_atomically(dir.file("ADIR"), "x"));
  EXPECT_FALSE(platform::replace_file_atomically(dir.file("NODIR/TAVR.CFG"), "x"));
  // Counted after two failed replacements as well, so a temporary left by a failure would show
  // here as a third entry.
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 2) << "only TAVR.CFG and ADIR remain";
}

TEST(AtomicReplace, NamedTemporaryReplacesALeftoverAndKeepsPermissions) {
  TempDir dir;
  dir.put("3RDPARTY.MNU", "old\r\n");
  chmod(dir.file("3RDPARTY.MNU").c_str(), 0640);
  dir.put("3RDPARTY.!!!", "left by a killed run");
  // The leftover has other permissions than the menu, so the 0640 checked below cannot come from
  // simply reusing it.
  chmod(dir.file("3RDPARTY.!!!").c_str(), 0600);
  // Starts out as a failure to prove that a successful call clears the status and does not merely
  // leave it alone.
  platform::Status error = platform::Status::failed(platform::Step::rename, "", 0);
  ASSERT_TRUE(platform::replace_file_atomically(dir.file("3RDPARTY.MNU"), "new\r\n",
                                                dir.file("3RDPARTY.!!!"), &error));
  EXPECT_EQ(error.step(), platform::Step::none);
  EXPECT_EQ(dir.get("3RDPARTY.MNU"), "new\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir.file("3RDPARTY.!!!")));
  struct stat st;
  ASSERT_EQ(stat(dir.file("3RDPARTY.MNU").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  // A symbolic link at the temporary name is replaced, never written through.
  dir.put("OTHER", "other");
  // Opening this link for writing would overwrite OTHER, which is why its text is checked after
  // the save.
  std::filesystem::create_symlink(dir.file("OTHER"), dir.file("3RDPARTY.!!!"));
  ASSERT_TRUE(platform::replace_file_atomically(dir.file("3RDPARTY.MNU"), "again",
                                                dir.file("3RDPARTY.!!!")));
  EXPECT_EQ(dir.get("3RDPARTY.MNU"), "again");
  EXPECT_EQ(dir.get("OTHER"), "other");
}

TEST(AtomicReplace, NamedTemporaryFailuresLeaveTheFileAsItWas) {
  TempDir dir;
  dir.put("MENU", "old");
  struct Case {
    const char* what;
    std::string path;
    std::string temp;
    platform::Step error;
  } cases[] = {
      {"temporary name taken by a directory", dir.file("MENU"), dir.file("TDIR"),
       platform::Step::temporary},
      {"temporary in a missing directory", dir.file("MENU"), dir.file("NODIR/T"),
       platform::Step::temporary},
      {"temporary named as the file itself", dir.file("MENU"), dir.file("MENU"),
       platform::Step::temporary},
      {"a directory where the file should be", dir.file("ADIR"), dir.file("T"),
       platform::Step::rename},
  };
  std::filesystem::create_directory(dir.file("TDIR"));
  std::filesystem::create_directory(dir.file("ADIR"));
  dir.put("ADIR/KEEP", "k");  // not empty: rename(2) cannot replace it
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    platform::Status error;
    EXPECT_FALSE(platform::replace_file_atomically(c.path, "new", c.temp, &error));
    EXPECT_EQ(error.step(), c.error) << error.message();
    EXPECT_EQ(dir.get("MENU"), "old");
    EXPECT_FALSE(std::filesystem::exists(dir.file("T")));
  }
  // A failed save must not clear away a directory that happened to stand at the temporary name.
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("TDIR")));
}

TEST(FileHelpers, ModifiedTime) {
  TempDir dir;
  dir.put("DOOR.SYS", "x");
  // The first entry is the access time and the second the modification time; they differ so that
  // returning the wrong one would show.
  struct timespec times[2] = {{1000, 0}, {1234567890, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, dir.file("DOOR.SYS").c_str(), times, 0), 0);
  int64_t seconds = 0;
  ASSERT_TRUE(platform::modified_time(dir.file("DOOR.SYS"), &seconds));
  EXPECT_EQ(seconds, 1234567890);
  // A failed call must leave the caller's value untouched, so the 7 has to survive.
  seconds = 7;
  EXPECT_FALSE(platform::modified_time(dir.file("NONE"), &seconds));
  EXPECT_EQ(seconds, 7);
}

TEST(FileHelpers, ExistsAndIsDirectory) {
  TempDir dir;
  dir.put("B", "b");
  EXPECT_TRUE(platform::file_exists(dir.file("B")));
  EXPECT_FALSE(platform::file_exists(dir.file("A")));
  EXPECT_TRUE(platform::is_directory(dir.path()));
  EXPECT_FALSE(platform::is_directory(dir.file("B")));
}

}  // namespace
