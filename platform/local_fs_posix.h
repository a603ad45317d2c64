// File systems of this machine alone: every reader and writer of a file on
// them goes through this kernel, so its times are of this machine's clock,
// its stat answers from the file itself, and a mapping of it shows every
// write of another program at once. A network file system (NFS, SMB, a
// FUSE client such as GlusterFS's) promises none of this: another machine
// writes past this kernel's cache. POSIX only.
#pragma once

#include <cstdint>

namespace platform {

// `type` is statfs's f_type (an int on 32-bit systems: the magic numbers
// are 32 bits). File systems not named here are taken for shared ones.
inline bool local_file_system(long type) {
  switch (static_cast<uint32_t>(type)) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x58465342:  // XFS
    case 0x9123683E:  // Btrfs
    case 0xF2F52010:  // F2FS
    case 0x01021994:  // tmpfs
      return true;
    default:
      return false;
  }
}

}  // namespace platform
