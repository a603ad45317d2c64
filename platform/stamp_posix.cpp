// File stamps on Linux: fstat and fstatfs on the open file, stat on the name.
#include <sys/stat.h>
#include <sys/vfs.h>

#include <ctime>

#include "platform/stamp.h"

namespace platform {

namespace {

// File systems whose times are exact and of this machine's clock, and whose
// stat answers from the file itself.
bool exact_local_times(long type) {
  switch (static_cast<unsigned long>(type)) {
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

int64_t nanoseconds(const timespec& t) { return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; }

FileStamp stamp_from(const struct stat& st) {
  FileStamp stamp;
  stamp.device = static_cast<uint64_t>(st.st_dev);
  stamp.inode = static_cast<uint64_t>(st.st_ino);
  stamp.size = static_cast<int64_t>(st.st_size);
  stamp.modified_ns = nanoseconds(st.st_mtim);
  stamp.changed_ns = nanoseconds(st.st_ctim);
  return stamp;
}

}  // namespace

FileStamp stamp_of(File& file) {
  struct stat st {};
  struct statfs fs {};
  if (!file.is_open() || fstat(file.fd(), &st) != 0) return FileStamp{};
  FileStamp stamp = stamp_from(st);
  // The kernel's own clock, which stamps the file's times: not the programs'
  // clock seam, which a test may slow down or stop.
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  stamp.trusted = fstatfs(file.fd(), &fs) == 0 && exact_local_times(fs.f_type) &&
                  stamp.changed_ns < nanoseconds(now) - kSettledNs &&
                  stamp.modified_ns < nanoseconds(now) - kSettledNs;
  return stamp;
}

bool unchanged_since(const std::string& path, const FileStamp& stamp) {
  if (!stamp.trusted) return false;
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const FileStamp now = stamp_from(st);
  return now.device == stamp.device && now.inode == stamp.inode && now.size == stamp.size &&
         now.modified_ns == stamp.modified_ns && now.changed_ns == stamp.changed_ns;
}

}  // namespace platform
