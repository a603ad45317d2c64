// Test support: every test runs in a fresh temporary directory that is also
// the current directory, with the board's environment variables cleared, so
// that no test sees another's files or the developer's own.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/clock.h"
#include "tests/temp_dir.h"

namespace kitfiles_test {

using kitfiles::effective_node;
using kitfiles::find_drop_file;
using kitfiles::read_node_config;

namespace fs = std::filesystem;

// A clock whose local time is a fixed day of the week.
class WeekdayClock : public platform::Clock {
 public:
  explicit WeekdayClock(int weekday) : weekday_(weekday) {}
  int64_t wall_seconds() override { return 0; }
  int64_t monotonic_ms() override { return 0; }
  void sleep_ms(int) override {}
  std::tm local_time() override {
    std::tm t{};
    t.tm_year = 126;
    t.tm_mday = 1 + weekday_;
    t.tm_wday = weekday_;
    t.tm_hour = 12;
    return t;
  }

 private:
  int weekday_;
};

// A local time as seconds since the epoch.
inline std::time_t local_seconds(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

class KitFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test_support::make_temp_dir("kitfiles");
    ASSERT_FALSE(dir_.empty());
    old_cwd_ = fs::current_path();
    fs::current_path(dir_);
    for (const char* name : {"RA", "QUICK", "PCB", "BBS", "TASK"}) unsetenv(name);
  }
  void TearDown() override {
    platform::set_clock(nullptr);
    fs::current_path(old_cwd_);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // Writes `bytes` to `name` (relative to the test directory; folders made
  // as needed) and returns the full path.
  std::string write(const std::string& name, const std::string& bytes) {
    fs::path path = dir_ / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  // Copies a fixture under the name a board gives it.
  std::string copy_fixture(const std::string& fixture, const std::string& name) {
    fs::path path = dir_ / name;
    fs::create_directories(path.parent_path());
    // Removed first: MinGW's copy_file refuses to overwrite under Wine.
    std::error_code ignored;
    fs::remove(path, ignored);
    fs::copy_file(fs::path(KITFILES_FIXTURES) / fixture, path,
                  fs::copy_options::overwrite_existing);
    return path.string();
  }
  void set_mtime(const std::string& path, std::time_t when) {
    auto system = std::chrono::system_clock::from_time_t(when);
    fs::last_write_time(path, std::chrono::file_clock::from_sys(system));
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
  fs::path old_cwd_;
};

}  // namespace kitfiles_test
