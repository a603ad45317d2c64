// A scratch directory per test and whole-file helpers.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/temp_dir.h"

namespace cfgutil_test {

struct TempDir : test_support::TempDir {
  TempDir() : test_support::TempDir("tavrcfg") {}
};

inline void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline bool exists(const std::string& path) { return std::filesystem::exists(path); }

// Root writes into read-only directories, so such tests only mean
// something for an ordinary user.
inline bool running_as_root() { return geteuid() == 0; }

}  // namespace cfgutil_test
