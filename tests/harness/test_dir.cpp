/*
 * Gives a test a scratch directory that lives as long as its object, and works out the paths of
 * the built programs. The constructor makes the directory, the methods work on files in it by
 * name, and the destructor deletes it with whatever it holds. The filesystem calls here take an
 * error_code, so a failure shows as an empty string or false instead of an exception.
 */
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/harness/terminal.h"
#include "tests/temp_dir.h"

namespace fs = std::filesystem;

namespace harness {

std::string bin_dir() { return TAVR_HARNESS_BIN_DIR "/"; }

std::string program(const std::string& name) {
  // Exactly these two names resolve into fast/; shipped_program() gives the copy beside it,
  // without fast/.
  if (name == "TAVR.EXE" || name == "TAVRCFG.EXE") return bin_dir() + "fast/" + name;
  return bin_dir() + name;
}

std::string shipped_program(const std::string& name) { return bin_dir() + name; }

TestDir::TestDir() {
  const fs::path dir = test_support::make_temp_dir("tavr-test");
  // An empty path_ records that no directory was made, and the destructor then deletes nothing.
  if (!dir.empty()) path_ = dir.string() + "/";
}

TestDir::~TestDir() {
  std::error_code ignored;
  if (!path_.empty()) fs::remove_all(path_, ignored);
}

std::string TestDir::install(const std::string& binary, const std::string& name) const {
  std::string target = file(name.empty() ? fs::path(binary).filename().string() : name);
  std::error_code ec;
  fs::copy_file(binary, target, fs::copy_options::overwrite_existing, ec);
  if (ec) return "";
  fs::permissions(target,
                  fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                      fs::perms::others_read | fs::perms::others_exec,
                  ec);
  return ec ? "" : target;
}

bool TestDir::write_file(const std::string& name, std::string_view bytes) const {
  std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::string TestDir::read_file(const std::string& name) const {
  std::ifstream in(file(name), std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

bool TestDir::exists(const std::string& name) const {
  std::error_code ec;
  return fs::exists(file(name), ec);
}

bool TestDir::make_directory(const std::string& name) const {
  std::error_code ec;
  fs::create_directories(file(name), ec);
  // Judged by the result, so a directory that already existed counts as success.
  return fs::is_directory(file(name), ec);
}

}  // namespace harness
