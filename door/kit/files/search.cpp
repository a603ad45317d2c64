/*
 * Lists the directories where board files may be and supplies the facts used to choose among the
 * files there. The functions share no state: a caller walks drop_file_dirs, builds paths with
 * join_path, drops those that fail is_readable_file and compares dos_stamp values, where larger
 * means newer.
 */
#include "door/kit/files/search.h"

#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/file.h"

namespace kitfiles {

std::vector<std::string> drop_file_dirs(const std::string& bbs_dir) {
  std::vector<std::string> dirs;
  if (!bbs_dir.empty()) dirs.push_back(bbs_dir);
  dirs.push_back("");
  for (const char* name : {"RA", "QUICK", "PCB", "BBS"}) {
    std::string dir = platform::environment_value(name);
    if (!dir.empty()) dirs.push_back(dir);
  }
  return dirs;
}

std::string join_path(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  char last = dir.back();
  return (last == '/' || last == '\\') ? dir + name : dir + "/" + name;
}

bool is_readable_file(const std::string& path) {
  // Directories are ruled out first because on Linux opening one for reading can succeed.
  if (path.empty() || platform::is_directory(platform::resolve_case(path))) return false;
  return platform::File::open(path, "rb").is_open();
}

uint32_t pack_dos_stamp(const std::tm& local) {
  int year = local.tm_year + 1900;
  year = year < 1980 ? 1980 : (year > 2107 ? 2107 : year);
  // Fields run from year down to seconds, so comparing two stamps as integers compares their
  // times.
  return static_cast<uint32_t>(year - 1980) << 25 | static_cast<uint32_t>(local.tm_mon + 1) << 21 |
         static_cast<uint32_t>(local.tm_mday) << 16 | static_cast<uint32_t>(local.tm_hour) << 11 |
         static_cast<uint32_t>(local.tm_min) << 5 | static_cast<uint32_t>(local.tm_sec / 2);
}

// The signed 64-bit result keeps -1 below each real stamp; years from 2044 on set bit 31 and would
// turn negative in 32 bits.
int64_t dos_stamp(const std::string& path) {
  int64_t modified = 0;
  if (!platform::modified_time(platform::resolve_case(path), &modified)) return -1;
  std::tm local{};
  if (!platform::local_time_at(modified, local)) return -1;
  return pack_dos_stamp(local);
}

}  // namespace kitfiles
