// Where the board's files are looked for, and the file facts the search
// weighs: readability and the packed DOS date and time stamp.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace kitfiles {

// The directories a drop file (or the sysop's custom drop file) is looked
// for in, in order: `bbs_dir` when set, the current directory (""), then
// $RA, $QUICK, $PCB and $BBS when set.
std::vector<std::string> drop_file_dirs(const std::string& bbs_dir);

// `dir` + `name`, with a '/' between them when `dir` ends in neither '/'
// nor '\'; `name` alone when `dir` is empty.
std::string join_path(const std::string& dir, const std::string& name);

// True when `path` (its last part matched without regard to case) is a
// file, not a directory, that opens for reading.
bool is_readable_file(const std::string& path);

// The DOS directory stamp of a local time:
// (year-1980)<<25 | month<<21 | day<<16 | hour<<11 | minute<<5 | second/2.
// Years outside 1980..2107 are held at those ends.
uint32_t pack_dos_stamp(const std::tm& local);
// The stamp of `path`'s modification time in local time; -1 when it has none.
int64_t dos_stamp(const std::string& path);

}  // namespace kitfiles
