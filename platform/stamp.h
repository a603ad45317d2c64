// Telling, at the cost of one look at the name, that a small file another
// program may rewrite at any time is still as it was when it was read.
//
// A stamp is the file's identity (device, inode), size and its modification
// and change times in nanoseconds, taken through the open file under its
// lock, right after its bytes were read. Later the name's stamp is compared
// with it. Equal stamps prove the file unchanged only where every write
// moves the change time on, which two facts decide:
// - the file system keeps exact times of its own clock: the local disk file
//   systems do (ext4, XFS, Btrfs, F2FS, tmpfs). A network file system does
//   not: NFS and SMB clients answer a stat from attributes cached for
//   seconds, and their times come from the server's clock; FAT keeps two
//   seconds. There a stamp is never trusted, and the file is read again at
//   every need (under the lock, which makes an NFS or SMB client fetch the
//   server's bytes afresh);
// - the file was last changed a while before it was read (kSettledNs): the
//   kernel stamps a write with the time of its last clock tick, so a second
//   write in the same tick as the first could leave the same change time
//   behind. A stamp taken that soon after a change is not trusted either.
// The change time cannot be set by a program (unlike the modification time,
// which an unpacker or a copy that keeps times sets back), so a rewrite of
// the same size within the same second is still seen.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file.h"

namespace platform {

struct FileStamp {
  bool trusted = false;  // false: the file must be read again to know
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t modified_ns = 0;
  int64_t changed_ns = 0;
};

// How long before the read the file's last change must lie for its stamp to
// be trusted: several clock ticks of the kernel.
inline constexpr int64_t kSettledNs = 50'000'000;

// The stamp of the open file, taken now (after its bytes were read).
FileStamp stamp_of(File& file);

// True when `path` names the very file `stamp` was taken of, with the same
// size and times, and the stamp is trusted; false in every other case (a
// missing name, an error, an untrusted stamp): then the file is to be read.
bool unchanged_since(const std::string& path, const FileStamp& stamp);

}  // namespace platform
