// The descriptor calls File is built on, on POSIX systems: opens of regular
// files only, under an open-file-description lock, and read, write, lseek,
// fstat, ftruncate, fsync on the descriptor.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/descriptor.h"
#include "platform/file.h"
#include "platform/names_posix.h"

namespace platform {

namespace {

// Locks of the whole file (l_len 0 reaches past any end the file grows to).
//
// Open-file-description locks belong to one open(2): two opens of the same
// file conflict even inside one process, a forked child shares the lock of
// the description it inherited, and the lock goes when the last descriptor
// of the description is closed.
//
// The fallback, classic POSIX record locks, belongs to the process: a second
// open in the same process is not kept out, and closing *any* descriptor of
// the file in the process drops the lock. Code that holds a locked file must
// therefore not open the same file a second time.
//
// Returns 0 or the errno of the failed lock call.
int lock_whole_file(int fd, short type) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  int rc;
  do {
    rc = fcntl(fd, F_OFD_SETLK, &fl);
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) return 0;
  if (errno != EINVAL) return errno;  // EINVAL: the kernel has no OFD locks
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  do {
    rc = fcntl(fd, F_SETLK, &fl);
  } while (rc != 0 && errno == EINTR);
  return rc == 0 ? 0 : errno;
}

// Only a conflicting lock is worth another try; EIO (a lock lost on NFS)
// and everything else end the attempt.
Status lock_status(const std::string& path, int err) {
  return (err == EAGAIN || err == EACCES) ? Status::held(path, err)
                                          : Status::failed(Step::lock, path, err);
}

int open_flags(const OpenMode& m) {
  int flags = m.read && m.write ? O_RDWR : m.write ? O_WRONLY : O_RDONLY;
  if (!m.must_exist) flags |= O_CREAT;
  if (m.append) flags |= O_APPEND;
  return flags;
}

// Opens `name` as a regular file and nothing else. O_NONBLOCK makes the open
// of a FIFO or a device return at once instead of waiting for a partner (or,
// for a FIFO opened for writing, fail), and fstat then refuses it; a
// directory is refused the same way. The name (found by find_name()) has its
// links resolved first and the result is opened with O_NOFOLLOW, so a link
// put in its place after the check is not followed. The open file
// description's status flags are the open's own: O_NONBLOCK is taken off by
// setting exactly those flags again. Returns the descriptor or -1.
int open_regular(const Found& found, int flags) {
  std::string target;
  if (!follow_links(found, found.name, &target, nullptr)) return -1;
  const int open_flags = flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = ::open(target.c_str(), open_flags, 0666);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  // F_SETFL changes only O_APPEND, O_NONBLOCK and the like; the access mode
  // and the open-time flags in the value are ignored.
  fcntl(fd, F_SETFL, open_flags & ~O_NONBLOCK);
  return fd;
}

// read(2) or write(2), made again while a signal interrupts it.
template <typename Call>
int transfer(Call call, size_t* done) {
  ssize_t r;
  do {
    r = call();
  } while (r < 0 && errno == EINTR);
  if (r < 0) return errno;
  *done = static_cast<size_t>(r);
  return 0;
}

}  // namespace

namespace descriptor {

const int kBadDescriptor = EBADF, kInvalidArgument = EINVAL, kDiskFull = ENOSPC;

int open_plain(const std::string& path, const OpenMode& mode, Status* status) {
  // DOS names are blind to case: an existing file of another case is the
  // same file, for writing as well as for reading. A new file gets the
  // name as given.
  int fd = open_regular(find_name(path), open_flags(mode));
  if (fd < 0) {
    *status = Status::failed(Step::open, path, errno);
    return -1;
  }
  if (mode.truncate && ftruncate(fd, 0) != 0) {
    *status = Status::failed(Step::truncate, path, errno);
    ::close(fd);
    return -1;
  }
  return fd;
}

int open_locked(const std::string& path, Access access, Status* status) {
  const Found name = find_name(path);
  const bool reading = access == Access::read;
  int flags = O_RDWR;
  if (!reading && access != Access::existing) flags |= O_CREAT;
  if (access == Access::append) flags |= O_APPEND;
  short lock = F_WRLCK;
  int fd = open_regular(name, flags);
  if (fd < 0 && reading && (errno == EACCES || errno == EROFS)) {
    // A write lock needs a descriptor open for writing; a file we may only
    // read is held under a shared lock, which still keeps writers out. A
    // file that is to be written never falls back to this: its writes
    // would fail unseen.
    fd = open_regular(name, O_RDONLY);
    lock = F_RDLCK;
  }
  if (fd < 0) {  // an error of the open itself is never retried
    *status = Status::failed(Step::open, path, errno);
    return -1;
  }
  if (int err = lock_whole_file(fd, lock); err != 0) {
    ::close(fd);
    *status = lock_status(path, err);
    return -1;
  }
  // Emptied only now that it is ours: another node may be writing it.
  if (access == Access::create && ftruncate(fd, 0) != 0) {
    *status = Status::failed(Step::truncate, path, errno);
    ::close(fd);
    return -1;
  }
  return fd;
}

int read_some(int fd, void* buf, size_t n, size_t* got) {
  return transfer([&] { return ::read(fd, buf, n); }, got);
}

int write_some(int fd, const void* buf, size_t n, size_t* put) {
  return transfer([&] { return ::write(fd, buf, n); }, put);
}

int seek(int fd, int64_t offset, int whence, int64_t* at) {
  const off_t to = lseek(fd, static_cast<off_t>(offset), whence);
  if (to < 0) return errno;
  if (at) *at = static_cast<int64_t>(to);
  return 0;
}

int size(int fd, int64_t* bytes) {
  struct stat st;
  if (fstat(fd, &st) != 0) return errno;
  *bytes = static_cast<int64_t>(st.st_size);
  return 0;
}

int set_size(int fd, int64_t bytes) {
  int rc;
  do {
    rc = ftruncate(fd, static_cast<off_t>(bytes));
  } while (rc != 0 && errno == EINTR);
  return rc == 0 ? 0 : errno;
}

// File systems without the call are written as they are.
int reserve(int fd, int64_t old_size, int64_t new_size) {
  const int err =
      posix_fallocate(fd, static_cast<off_t>(old_size), static_cast<off_t>(new_size - old_size));
  return err == ENOSPC || err == EFBIG || err == EIO ? err : 0;
}

int sync(int fd) { return fsync(fd) == 0 ? 0 : errno; }

int modified_time(int fd, int64_t* seconds) {
  struct stat st;
  if (fstat(fd, &st) != 0) return errno;
  *seconds = static_cast<int64_t>(st.st_mtime);
  return 0;
}

void close(int fd) { ::close(fd); }

}  // namespace descriptor

std::string os_error_text(int os_error) { return std::strerror(os_error); }

bool Status::missing() const { return failed() && os_error_ == ENOENT; }

}  // namespace platform
