// The mount table: which file system holds a directory, so the setup check
// can tell a directory that several machines share over the network from
// one on a local disk. Linux reads /proc/self/mountinfo, Windows asks the
// drive's type; a test gives a table of its own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct Mount {
  std::string point;    // where it is mounted, absolute
  std::string type;     // "ext4", "nfs4", "fuse.glusterfs", "cifs"; "smb" for a Windows share
  std::string source;   // "server:/export", "//server/share", ...
  std::string options;  // the mount's options, then the file system's, comma separated
};

// The lines of a mountinfo table (proc(5)): the mount point (field 5) and
// its options (field 6), and after the lone "-" the type, the source and
// the file system's options; octal escapes (\040 a blank) decoded. A line
// that does not have these fields is skipped.
std::vector<Mount> parse_mount_table(std::string_view text);

// The mount `path` lies on: of the mount points that are its canonical
// path or a directory above it, the longest (the last mounted of equals,
// which hides the others). False when `path` cannot be resolved or no table
// can be read.
bool mount_holding(const std::string& path, Mount* mount);

// The test seam: the mountinfo text `table` (not owned) stands for the
// system's table, also on Windows; nullptr gives the system's back.
void set_mount_table(const std::string* table);

}  // namespace platform
