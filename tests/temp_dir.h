// The tests' scratch directories: a fresh directory under the system's
// temporary folder (or `parent`), and a TempDir that removes it with its
// files when the test ends. Portable C++ only, so the Windows build's tests
// use it too.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace test_support {

// A new, empty directory <parent>/<prefix>-<8 hexadecimal digits>: short,
// as some tests type the path into a field of limited width.
inline std::filesystem::path make_temp_dir(const std::string& prefix,
                                           std::filesystem::path parent = {}) {
  if (parent.empty()) parent = std::filesystem::temp_directory_path();
  std::random_device random;
  for (;;) {
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(random()));
    auto candidate = parent / (prefix + "-" + digits);
    std::error_code ec;
    if (std::filesystem::create_directory(candidate, ec)) return candidate;
    if (ec) return {};  // the parent cannot take one
  }
}

class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "tavr-test") {
    const std::filesystem::path dir = make_temp_dir(prefix);
    if (!dir.empty()) path_ = dir.string() + "/";
  }
  // A test may have taken its rights away: they are given back first.
  ~TempDir() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The directory, ending in '/'; "" when it could not be made.
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + name; }
  std::string operator/(const std::string& name) const { return path_ + name; }

  void put(const std::string& name, const std::string& bytes) const {
    std::ofstream(file(name), std::ios::binary) << bytes;
  }
  std::string get(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }

 private:
  std::string path_;
};

}  // namespace test_support
