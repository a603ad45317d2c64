// File stamps on Linux: fstat and fstatfs on the open file, stat on the name.
#include <sys/stat.h>
#include <sys/vfs.h>

#include <ctime>

#include "platform/local_fs_posix.h"
#include "platform/stamp.h"

namespace platform {

namespace {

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
  stamp.trusted = fstatfs(file.fd(), &fs) == 0 && local_file_system(fs.f_type) &&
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
