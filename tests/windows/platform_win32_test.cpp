// platform/ on Windows: share modes between two processes (the waits of the
// shared opens included), text and binary bytes on disk, replaces, the
// program's own path.
//
// The second process is this test program started again with TAVR_HOLD set:
// it holds a file with the door's deny-all open, says so, and lets go after
// the time asked for.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "door/hostlink/share.h"
#include "platform/fake_clock.h"
#include "platform/file.h"
#include "platform/path.h"
#include "tests/temp_dir.h"

namespace fs = std::filesystem;

namespace {

std::string own_program() {
  wchar_t buffer[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
  return fs::path(std::wstring(buffer, n)).string();
}

// TAVR_HOLD = "<path>|<milliseconds>": the holder's whole life, before any
// test runs. It creates <path>.held once the file is its own.
struct Holder {
  // With the variable unset or empty this returns at once and the program goes on to its tests.
  // Otherwise each path ends in ExitProcess, so the child never reaches a test.
  Holder() {
    const char* hold = std::getenv("TAVR_HOLD");
    if (!hold || !*hold) return;
    std::string request = hold;
    const size_t bar = request.find('|');
    // The bar cannot occur in a Windows file name, so the first one found divides the two:
    // C:\t\A|1500 gives the path C:\t\A and 1500.
    const std::string path = request.substr(0, bar);
    const int ms = std::atoi(request.c_str() + bar + 1);
    platform::Status status;
    platform::File file =
        platform::File::open_locked(path, platform::Access::existing, false, &status);
    if (!file.is_open()) ExitProcess(3);
    // The marker comes after the open, so whoever sees it knows the file is taken. The temporary
    // stream closes at the end of the statement, before the sleep begins.
    std::ofstream(path + ".held") << "held";
    Sleep(static_cast<DWORD>(ms));
    // Closed by hand because ExitProcess does not run the destructors of locals.
    file.close();
    ExitProcess(0);
  }
};
Holder holder;

// The parent's side of the holder: it starts the child, waits for the marker file, and owns both
// process handles until exit_code() closes them.
class OtherProcess {
 public:
  // Starts the holder on `path` for `ms` milliseconds and waits until it
  // holds the file.
  OtherProcess(const std::string& path, int ms) {
    // A marker left by an earlier holder on the same path would end the wait below before the new
    // child has the file.
    fs::remove(path + ".held");
    const std::string request = path + "|" + std::to_string(ms);
    // The child inherits this environment, as CreateProcessW gets no block of its own. The
    // variable is cleared right after, so that a program started later does not turn into a holder
    // too.
    SetEnvironmentVariableA("TAVR_HOLD", request.c_str());
    // The quotes keep a path with spaces in one piece. The command sits in a string of its own
    // because CreateProcessW may write into that buffer.
    std::wstring command = L"\"" + fs::path(own_program()).wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    started_ = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                              &startup, &process_);
    SetEnvironmentVariableA("TAVR_HOLD", nullptr);
    // Up to 1000 looks with 10 ms between them, so about ten seconds for a child that never
    // reports; a failed start skips the wait.
    for (int i = 0; started_ && i < 1000 && !fs::exists(path + ".held"); ++i) Sleep(10);
    held_ = fs::exists(path + ".held");
  }
  // Waits for the child, so that its hold on the file is over before the fixture clears the
  // directory.
  ~OtherProcess() { exit_code(); }
  bool holds() const { return started_ && held_; }
  // Closes the handles once: started_ goes false, so the destructor's later call returns without
  // touching them, and holds() is false from then on. A child still running after 30 seconds
  // yields STILL_ACTIVE (259), which fails a check for 0.
  DWORD exit_code() {
    if (!started_) return 99;
    WaitForSingleObject(process_.hProcess, 30000);
    DWORD code = 99;
    GetExitCodeProcess(process_.hProcess, &code);
    CloseHandle(process_.hProcess);
    CloseHandle(process_.hThread);
    started_ = false;
    code_ = code;
    return code_;
  }

 private:
  PROCESS_INFORMATION process_{};
  bool started_ = false;
  bool held_ = false;
  DWORD code_ = 99;
};

class Win32Files : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = test_support::make_temp_dir("tavr-win32"); }
  void TearDown() override {
    // An ASSERT that fails leaves the test body early, past its own reset; a fake clock local to
    // that body would then still be installed after its end.
    platform::set_clock(nullptr);
    for (auto& entry : fs::directory_iterator(dir_)) {
      // A read-only file can refuse deletion, so the attributes are cleared before remove_all.
      SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  // Binary, so that line ends and 0x1a bytes reach the disk exactly as given. The stream closes
  // within the statement, so the next open meets no handle left from here.
  void put(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  std::string get(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }

  fs::path dir_;
};

int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

TEST_F(Win32Files, AFileHeldByAnotherProcessKeepsEveryOpenOutUntilItIsLetGo) {
  put("TAVR.DAT", "ledger");
  OtherProcess other(path("TAVR.DAT"), 1500);
  ASSERT_TRUE(other.holds());

  platform::Status status;
  for (platform::Access access :
       {platform::Access::existing, platform::Access::append, platform::Access::create}) {
    EXPECT_FALSE(platform::File::open_locked(path("TAVR.DAT"), access, false, &status).is_open());
    EXPECT_EQ(status.code(), platform::Status::Code::held);
  }
  EXPECT_FALSE(platform::File::open(path("TAVR.DAT"), "rb").is_open());

  // The shared open of the host link tries again until the holder lets go.
  const int64_t start = now_ms();
  platform::File file = share_open_existing(path("TAVR.DAT"), "r+b");
  const int64_t waited = now_ms() - start;
  ASSERT_TRUE(file.is_open());
  // The holder sleeps 1500 ms from its marker on, and the opens above use up part of that. The
  // bound of 500 leaves them a second, yet still proves that the open waited.
  EXPECT_GE(waited, 500);
  EXPECT_LT(waited, 20000);
  char bytes[6];
  EXPECT_EQ(file.read(bytes, 6), 6u);
  EXPECT_EQ(std::string(bytes, 6), "ledger")
      << "a create open must not empty a file it does not hold";
  EXPECT_EQ(other.exit_code(), 0u);
}

// The holder keeps the file for 3000 ms of real time while the shared open waits on a fake clock,
// so the whole limit must pass in fake time before the child lets go.
TEST_F(Win32Files, SharedOpenGivesUpAfterTwentySecondsWithPausesBetweenTries) {
  put("PWL.NWS", "news");
  OtherProcess other(path("PWL.NWS"), 3000);
  ASSERT_TRUE(other.holds());
  platform::FakeClock clock;
  platform::set_clock(&clock);
  EXPECT_FALSE(share_open_append(path("PWL.NWS"), "a+t").is_open());
  EXPECT_GE(clock.now_ms, SHARE_WAIT_LIMIT_MS);
  // The wait may overshoot the limit by less than two pauses, while the number of sleeps must be
  // exactly the limit divided by the pause.
  EXPECT_LT(clock.now_ms, SHARE_WAIT_LIMIT_MS + 2 * SHARE_RETRY_PAUSE_MS);
  EXPECT_EQ(clock.sleeps, SHARE_WAIT_LIMIT_MS / SHARE_RETRY_PAUSE_MS);
  platform::set_clock(nullptr);
  EXPECT_EQ(other.exit_code(), 0u);
  EXPECT_EQ(get("PWL.NWS"), "news");
}

// Share modes bind each handle and not the process, so two opens here clash like those of two
// programs. The append open also creates NOTE.7, which does not exist yet.
TEST_F(Win32Files, TwoOpensInOneProcessConflictAsTwoNodesDo) {
  platform::Status status;
  platform::File first =
      platform::File::open_locked(path("NOTE.7"), platform::Access::append, false, &status);
  ASSERT_TRUE(first.is_open());
  EXPECT_FALSE(
      platform::File::open_locked(path("NOTE.7"), platform::Access::existing, false, &status)
          .is_open());
  EXPECT_EQ(status.code(), platform::Status::Code::held);
  first.close();
  EXPECT_TRUE(
      platform::File::open_locked(path("NOTE.7"), platform::Access::existing, false, &status)
          .is_open());
  EXPECT_EQ(status.code(), platform::Status::Code::ok);
  // A missing file is an error, never a wait.
  EXPECT_FALSE(platform::File::open_locked(path("NONE"), platform::Access::existing, false, &status)
                   .is_open());
  EXPECT_EQ(status.code(), platform::Status::Code::failed);
}

TEST_F(Win32Files, AReadOnlyFileIsHeldForReadingAndStillKeepsWritersOut) {
  put("INFO.0", "Rex\r\n");
  ASSERT_TRUE(SetFileAttributesW((dir_ / "INFO.0").c_str(), FILE_ATTRIBUTE_READONLY));
  if (platform::File::open(path("INFO.0"), "r+b").is_open()) {
    GTEST_SKIP() << "this user may write a read-only file (Wine run as root)";
  }
  platform::Status status;
  platform::File reader =
      platform::File::open_locked(path("INFO.0"), platform::Access::read, true, &status);
  ASSERT_TRUE(reader.is_open());
  std::string line;
  EXPECT_TRUE(reader.read_line(line, 80));
  EXPECT_EQ(line, "Rex\n");
  EXPECT_FALSE(reader.write("x", 1));
  EXPECT_FALSE(platform::File::open(path("INFO.0"), "r+b").is_open());
}

TEST_F(Win32Files, TextIsCrLfOnDiskAndBinaryByteForByte) {
  platform::Status status;
  {
    platform::File text =
        platform::File::open_locked(path("T"), platform::Access::create, true, &status);
    ASSERT_TRUE(text.is_open());
    EXPECT_TRUE(text.write_text("one\ntwo\n"));
  }
  EXPECT_EQ(get("T"), "one\r\ntwo\r\n");
  {
    platform::File binary = platform::File::open(path("B"), "wb");
    ASSERT_TRUE(binary.is_open());
    EXPECT_TRUE(binary.write_text(std::string("a\nb\0\x1a", 5)));
  }
  EXPECT_EQ(get("B"), std::string("a\nb\0\x1a", 5));

  put("R", "first\r\nsecond\nthird\x1atail");
  platform::File in = platform::File::open(path("R"), "rt");
  std::string line;
  std::string all;
  while (in.read_line(line, 80)) all += "[" + line + "]";
  // CR LF and a lone LF both end a line, and 0x1a ends the text: "third" comes back without a line
  // end and "tail" is never read.
  EXPECT_EQ(all, "[first\n][second\n][third]");
}

TEST_F(Win32Files, AppendWritesGoToTheEndAndCutsKeepTheReadersPlace) {
  put("A", "12345");
  platform::Status status;
  platform::File file =
      platform::File::open_locked(path("A"), platform::Access::append, false, &status);
  ASSERT_TRUE(file.is_open());
  ASSERT_TRUE(file.seek(0, SEEK_SET));
  // The seek to 0 does not matter to an append handle: 67 lands behind 12345, giving 7 bytes.
  EXPECT_TRUE(file.write("67", 2));
  EXPECT_EQ(file.size(), 7);
  ASSERT_TRUE(file.seek(2, SEEK_SET));
  char c;
  EXPECT_EQ(file.read(&c, 1), 1u);
  EXPECT_EQ(file.tell(), 3);
  // Reading the 3 at offset 2 has moved the place to 3. Cutting 1234567 to 4 bytes leaves that
  // place alone, since it lies within what remains.
  EXPECT_TRUE(file.truncate(4));
  EXPECT_EQ(file.tell(), 3);
  EXPECT_EQ(file.size(), 4);
  file.close();
  EXPECT_EQ(get("A"), "1234");

  // "w" empties the file only once it is open.
  put("W", "old contents");
  EXPECT_TRUE(platform::File::open(path("W"), "wb").write("new", 3));
  EXPECT_EQ(get("W"), "new");
}

TEST_F(Win32Files, ReplacesPutTheNewFileInOneStepAndLeaveNoTemporary) {
  put("3RDPARTY.MNU", "old\r\n");
  ASSERT_TRUE(SetFileAttributesW((dir_ / "3RDPARTY.MNU").c_str(), FILE_ATTRIBUTE_HIDDEN));
  put("3RDPARTY.!!!", "left by a killed run");
  // Starts out as a failure, so that Step::none below proves that success overwrites the status.
  platform::Status error = platform::Status::failed(platform::Step::rename, "", 0);
  EXPECT_TRUE(platform::replace_file_atomically(path("3RDPARTY.MNU"), "new\r\n",
                                                path("3RDPARTY.!!!"), &error));
  EXPECT_EQ(error.step(), platform::Step::none);
  EXPECT_EQ(get("3RDPARTY.MNU"), "new\r\n");
  EXPECT_FALSE(fs::exists(dir_ / "3RDPARTY.!!!"));
  EXPECT_TRUE(GetFileAttributesW((dir_ / "3RDPARTY.MNU").c_str()) & FILE_ATTRIBUTE_HIDDEN)
      << "the old file's attributes stay";

  // This form is given no temporary name. The count below finds anything left under whatever name
  // was used: just the menu and the configuration may remain.
  EXPECT_TRUE(platform::replace_file_atomically(path("TAVR.CFG"), "C:\\PAWLANDS\\\r\n"));
  EXPECT_EQ(get("TAVR.CFG"), "C:\\PAWLANDS\\\r\n");
  size_t files = 0;
  for (auto& entry : fs::directory_iterator(dir_)) files += entry.is_regular_file();
  EXPECT_EQ(files, 2u);

  // The temporary name must never be the file itself.
  EXPECT_FALSE(platform::replace_file_atomically(path("TAVR.CFG"), "x", path("tavr.cfg"), &error));
  // tavr.cfg and TAVR.CFG are one file to Windows, so the name is refused at the temporary step
  // and the contents stay.
  EXPECT_EQ(error.step(), platform::Step::temporary);
  EXPECT_EQ(get("TAVR.CFG"), "C:\\PAWLANDS\\\r\n");
}

TEST_F(Win32Files, NamesAreBlindToCaseAndBothSeparatorsWork) {
  put("NOTE.12", "x");
  EXPECT_TRUE(platform::file_exists(path("note.12")));
  // The name comes back as it was asked for, not in the spelling on disk, since Windows finds the
  // file either way.
  EXPECT_EQ(platform::resolve_case(path("note.12")), path("note.12"));
  EXPECT_TRUE(platform::File::open(dir_.string() + "/note.12", "rb").is_open());
  EXPECT_TRUE(platform::is_directory(dir_.string() + "\\"));
  EXPECT_FALSE(platform::is_directory(path("NOTE.12")));
  int64_t seconds = 0;
  EXPECT_TRUE(platform::modified_time(path("NOTE.12"), &seconds));
  EXPECT_LT(std::llabs(seconds - static_cast<int64_t>(time(nullptr))), 60);
  fs::remove(dir_ / "NOTE.12");
  EXPECT_FALSE(platform::file_exists(path("NOTE.12")));
}

// The calls that answer yes or no keep the system's reason.
TEST_F(Win32Files, FailingCallsReportTheirStepNameAndError) {
  const std::string missing = path("MISSING.DAT");
  platform::Status status;
  int64_t seconds = 0;
  EXPECT_FALSE(platform::modified_time(missing, &seconds, &status));
  EXPECT_EQ(status.step(), platform::Step::examine);
  EXPECT_EQ(status.os_error(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(status.path(), missing);
  EXPECT_FALSE(platform::File::open(missing, "rb", &status).is_open());
  EXPECT_TRUE(status.missing());
  fs::create_directory(dir_ / "TDIR");
  // The file itself need not exist here. A directory under the temporary's name cannot be deleted
  // as a file, and the error must name that step and not pass for an absent leftover.
  EXPECT_FALSE(platform::remove_leftover_temporary(missing, "TDIR", &status));
  EXPECT_EQ(status.step(), platform::Step::remove);
  EXPECT_EQ(status.os_error(), ERROR_DIRECTORY);

  put("READ.DAT", "x");
  // A read that fails is told from the end of the file.
  platform::File write_only = platform::File::open(path("READ.DAT"), "ab");
  char c = 0;
  // An append handle may not read. The 0 is also what the end of a file returns, so last_error()
  // is what tells the two apart.
  EXPECT_EQ(write_only.read(&c, 1), 0u);
  EXPECT_EQ(write_only.last_error().step(), platform::Step::read);
  EXPECT_EQ(write_only.last_error().os_error(), ERROR_ACCESS_DENIED);

  platform::File read_only = platform::File::open(path("READ.DAT"), "rb");
  ASSERT_TRUE(read_only.is_open());
  EXPECT_FALSE(read_only.write("y", 1));
  EXPECT_EQ(read_only.last_error().step(), platform::Step::write);
  EXPECT_EQ(read_only.last_error().os_error(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(read_only.last_error().path(), path("READ.DAT"));
}

// Only regular files: a directory, a device or a named pipe under the name
// fails at once like a missing file, never as one worth waiting for.
TEST_F(Win32Files, DirectoriesDevicesAndPipesAreNoFiles) {
  fs::create_directory(dir_ / "MEAL.DAT");
  // The pipe must exist while the names are tried, so that its open is refused for what it is and
  // not because nothing is there.
  HANDLE pipe = CreateNamedPipeW(L"\\\\.\\pipe\\tavr-no-file", PIPE_ACCESS_DUPLEX, 0, 1, 512, 512,
                                 0, nullptr);
  for (const std::string& name : {path("MEAL.DAT"), std::string("NUL"), std::string("CON"),
                                  std::string("\\\\.\\pipe\\tavr-no-file")}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(platform::File::open(name, "rb").is_open());
    for (platform::Access a : {platform::Access::read, platform::Access::existing,
                               platform::Access::update, platform::Access::create}) {
      platform::Status status;
      EXPECT_FALSE(platform::File::open_locked(name, a, false, &status).is_open());
      EXPECT_EQ(status.code(), platform::Status::Code::failed);
    }
  }
  if (pipe != INVALID_HANDLE_VALUE) CloseHandle(pipe);
  // A read of a missing file creates nothing.
  EXPECT_FALSE(
      platform::File::open_locked(path("NONE"), platform::Access::read, false, nullptr).is_open());
  EXPECT_FALSE(fs::exists(dir_ / "NONE"));
}

// A held file is saved through its own handle: the lock never goes, the
// file keeps its attributes, a leftover temporary beside it is removed.
TEST_F(Win32Files, HeldFileIsRewrittenInPlaceAndKeepsItsAttributes) {
  put("TAVR.CFG", "C:\\PAWLANDS\\\r\nold line\r\n");
  put("TAVR.!!!", "left by a killed run");
  ASSERT_TRUE(SetFileAttributesW((dir_ / "TAVR.CFG").c_str(), FILE_ATTRIBUTE_HIDDEN));
  std::string target;
  ASSERT_TRUE(platform::resolve_links(path("TAVR.CFG"), &target));
  EXPECT_EQ(target, path("TAVR.CFG"));
  platform::Status status;
  platform::File held =
      platform::File::open_locked(target, platform::Access::update, false, &status);
  ASSERT_TRUE(held.is_open());
  EXPECT_TRUE(held.still_named(target));
  EXPECT_FALSE(platform::remove_leftover_temporary(target, "TAVR.!!!")) << "a save may be on";
  const std::string old_text = get("TAVR.CFG");
  // The old text has 24 bytes and the cases have 42, 5 and 0, so the file grows, shrinks and
  // empties. The size check would catch an old tail left behind a shorter text.
  struct Case {
    std::string data;
  } cases[] = {{"C:\\PAWLANDS\\\r\nold line\r\nand a longer one\r\n"}, {"D:\\\r\n"}, {""}};
  std::string now = old_text;
  for (const Case& c : cases) {
    platform::Status error = platform::Status::failed(platform::Step::rename, "", 0);
    EXPECT_TRUE(platform::replace_locked_file(held, target, now, c.data, "TAVR.!!!", &error));
    EXPECT_EQ(error.step(), platform::Step::none);
    EXPECT_EQ(held.size(), static_cast<int64_t>(c.data.size()));
    now = c.data;
  }
  EXPECT_FALSE(fs::exists(dir_ / "TAVR.!!!"));
  EXPECT_FALSE(platform::File::open(target, "rb").is_open()) << "still held";
  int64_t seconds = 0;
  EXPECT_TRUE(held.modified_time(&seconds));
  EXPECT_LT(std::llabs(seconds - static_cast<int64_t>(time(nullptr))), 60);
  // The last case left the file empty, hence the empty old text.
  EXPECT_TRUE(held.rewrite("", "X\r\n"));
  held.close();
  EXPECT_EQ(get("TAVR.CFG"), "X\r\n");
  EXPECT_TRUE(GetFileAttributesW((dir_ / "TAVR.CFG").c_str()) & FILE_ATTRIBUTE_HIDDEN);

  // Once nobody holds it, a leftover goes; none is no failure.
  put("TAVR.!!!", "left");
  EXPECT_TRUE(platform::remove_leftover_temporary(target, "TAVR.!!!"));
  EXPECT_FALSE(fs::exists(dir_ / "TAVR.!!!"));
  EXPECT_TRUE(platform::remove_leftover_temporary(target, "TAVR.!!!"));
  EXPECT_FALSE(platform::remove_leftover_temporary(target, "tavr.cfg")) << "never the file";
  EXPECT_TRUE(fs::exists(dir_ / "TAVR.CFG"));

  // A file renamed over since the open is no longer the one under its name.
  platform::File reader =
      platform::File::open_locked(target, platform::Access::read, false, &status);
  ASSERT_TRUE(reader.is_open());
  reader.close();
  platform::File open_one = platform::File::open(target, "rb");
  put("NEW", "new");
  ASSERT_TRUE(MoveFileExW((dir_ / "NEW").c_str(), (dir_ / "OTHER").c_str(), 0));
  // NEW went to OTHER and not over the target, so the handle still matches its name. OTHER is a
  // different file and NONE is no file, so both give false.
  EXPECT_TRUE(open_one.still_named(target));
  EXPECT_FALSE(open_one.still_named(path("OTHER")));
  EXPECT_FALSE(open_one.still_named(path("NONE")));
}

TEST(Win32Path, OwnDirectoryIsTheProgramsFolderWithItsSeparator) {
  const std::string dir = platform::own_directory();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), '\\');
  EXPECT_EQ(dir + platform::base_name(own_program()), own_program());
}

TEST(Win32Clock, SleepsAndTheMonotonicClockAgree) {
  platform::Clock& clock = platform::clock();
  const int64_t start = clock.monotonic_ms();
  clock.sleep_ms(120);
  const int64_t slept = clock.monotonic_ms() - start;
  // Asked for 120 ms; the 20 ms of slack allow for coarse timer ticks, the wide upper bound for a
  // busy machine.
  EXPECT_GE(slept, 100);
  EXPECT_LT(slept, 5000);
  EXPECT_LT(std::llabs(clock.wall_seconds() - static_cast<int64_t>(time(nullptr))), 2);
  std::tm local = clock.local_time();
  // tm_year counts from 1900, so 120 stands for 2020.
  EXPECT_GE(local.tm_year, 120);
}

}  // namespace
