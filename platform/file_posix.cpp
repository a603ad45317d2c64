// Files on POSIX systems: the descriptor calls File is built on, opens
// under an open-file-description lock, and the calls on names (the case
// lookup, links, the replacement through a temporary).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

#include "platform/descriptor.h"
#include "platform/file.h"

namespace platform {

namespace {

constexpr size_t kBufferSize = 4096;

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

bool same_name_any_case(const char* a, const std::string& b) {
  size_t i = 0;
  for (; a[i] && i < b.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return a[i] == '\0' && i == b.size();
}

// The directory part of `path` with its '/', or "" for a bare name.
std::string directory_of(const std::string& path) {
  size_t cut = path.rfind('/');
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// A link is followed with root rights only when root made it. Anyone else
// who may write the directory, its owner included (the board's user owns
// the door's and the host game's directories), could aim it at a file of
// the system, which root would then write or show a caller. Without root
// rights a link leads nowhere its user could not open anyway.
bool may_follow(const struct stat& st) { return geteuid() != 0 || st.st_uid == 0; }

// Opens `name` as a regular file and nothing else. O_NONBLOCK makes the open
// of a FIFO or a device return at once instead of waiting for a partner (or,
// for a FIFO opened for writing, fail), and fstat then refuses it; a
// directory is refused the same way. The name is first resolved by
// resolve_links() and the result opened with O_NOFOLLOW, so a link put in
// its place after the check is not followed. Returns the descriptor or -1.
int open_regular(const std::string& name, int flags) {
  std::string target;
  if (!resolve_links(name, &target)) return -1;
  int fd = ::open(target.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  int status = fcntl(fd, F_GETFL);
  if (status >= 0) fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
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
  int fd = open_regular(resolve_case(path), open_flags(mode));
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
  std::string name = resolve_case(path);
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
  const int err = posix_fallocate(fd, static_cast<off_t>(old_size),
                                  static_cast<off_t>(new_size - old_size));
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

bool File::still_named(const std::string& path) {
  struct stat open_file, named;
  return fd_ >= 0 && fstat(fd_, &open_file) == 0 && ::stat(path.c_str(), &named) == 0 &&
         open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

bool file_exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

bool is_directory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool modified_time(const std::string& path, int64_t* seconds, Status* status) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    return report(status, Status::failed(Step::examine, path, errno));
  }
  if (seconds) *seconds = static_cast<int64_t>(st.st_mtime);
  return true;
}

bool give_new_file(File& file, const std::string& owner_directory, Status* status) {
  if (status) *status = Status();
  if (geteuid() != 0) return true;
  struct stat dir, now;
  const std::string name = owner_directory.empty() ? "." : owner_directory;
  if (::stat(name.c_str(), &dir) != 0) {
    return report(status, Status::failed(Step::owner, name, errno));
  }
  if (!S_ISDIR(dir.st_mode)) return report(status, Status::failed(Step::owner, name, ENOTDIR));
  if (fstat(file.fd(), &now) != 0) {
    return report(status, Status::failed(Step::owner, owner_directory, errno));
  }
  if (now.st_uid == dir.st_uid && now.st_gid == dir.st_gid) return true;
  if (fchown(file.fd(), dir.st_uid, dir.st_gid) != 0) {
    return report(status, Status::failed(Step::owner, owner_directory, errno));
  }
  return true;
}

bool resolve_links(const std::string& path, std::string* target, Status* status) {
  std::string name = resolve_case(path);
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st;
    if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      if (target) *target = name;
      return true;
    }
    if (!may_follow(st)) {
      errno = EACCES;
      return report(status, Status::failed(Step::follow, name, EACCES));
    }
    char buf[PATH_MAX];
    ssize_t n = ::readlink(name.c_str(), buf, sizeof buf);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buf) {
      if (n > 0) errno = ENAMETOOLONG;
      return report(status, Status::failed(Step::follow, name, errno));
    }
    std::string to(buf, static_cast<size_t>(n));
    name = to[0] == '/' ? to : directory_of(name) + to;
  }
  errno = ELOOP;
  return report(status, Status::failed(Step::follow, path, ELOOP));
}

std::string resolve_case(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0) return path;
  size_t cut = path.rfind('/');
  std::string prefix = cut == std::string::npos ? "" : path.substr(0, cut + 1);
  std::string base = cut == std::string::npos ? path : path.substr(cut + 1);
  if (base.empty()) return path;
  DIR* dir = ::opendir(prefix.empty() ? "." : prefix.c_str());
  if (!dir) return path;
  // Several spellings may sit side by side on Linux; the first in byte
  // order wins, so every program picks the same one.
  std::string best;
  while (dirent* entry = ::readdir(dir)) {
    if (same_name_any_case(entry->d_name, base) && (best.empty() || entry->d_name < best)) {
      best = entry->d_name;
    }
  }
  ::closedir(dir);
  return best.empty() ? path : prefix + best;
}

namespace {

// A new temporary name beside `path`, created exclusively; -1 on failure.
int create_temporary(const std::string& path, std::string& temp) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = path + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(attempt);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

void sync_directory_of(const std::string& path) {
  std::string dir = directory_of(path);
  if (dir.empty()) dir = ".";
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);  // best effort: the rename itself has already happened
  ::close(fd);
}

// Gives the temporary `fd` (named `temp`) the old file's permissions,
// writes `data`, syncs and renames it over `target`. The temporary is
// closed, and removed on failure.
bool finish_replace(int fd, const std::string& temp, const std::string& target,
                    std::string_view data, Status* status, bool copy_mode = true) {
  struct stat old;
  int err = 0;
  if (copy_mode && ::stat(target.c_str(), &old) == 0 && fchmod(fd, old.st_mode & 07777) != 0) {
    err = errno;
  }
  if (err == 0) err = descriptor::write_all(fd, data.data(), data.size());
  if (err == 0) err = descriptor::sync(fd);
  if (::close(fd) != 0 && err == 0) err = errno;
  Status result;
  if (err != 0) {
    result = Status::failed(Step::temporary, temp, err);
  } else if (::rename(temp.c_str(), target.c_str()) != 0) {
    result = Status::failed(Step::rename, target, errno);
  }
  if (status) *status = result;
  if (!result.ok()) {
    ::unlink(temp.c_str());
    return false;
  }
  sync_directory_of(target);
  return true;
}

// Creates `temp` exclusively, after removing a file an earlier run left
// there; -1 on failure.
int create_named_temporary(const std::string& temp) {
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
  int fd = ::open(temp.c_str(), flags, 0666);
  if (fd < 0 && errno == EEXIST && ::unlink(temp.c_str()) == 0) {
    fd = ::open(temp.c_str(), flags, 0666);
  }
  return fd;
}

// Gives the temporary `fd` the owner, group and mode of `old`. As root any
// owner can be given; an ordinary user keeps a file only its own, with a
// group it belongs to.
bool take_over_identity(int fd, const struct stat& old) {
  struct stat now;
  if (fstat(fd, &now) != 0) return false;
  if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
      fchown(fd, old.st_uid, old.st_gid) != 0) {
    return false;
  }
  return fchmod(fd, old.st_mode & 07777) == 0;  // after fchown, which may clear set-id bits
}

// The temporary's way of replace_locked_file(). Returns false with
// *in_place true when the file is to be rewritten in place instead.
bool replace_through_temporary(File& file, const std::string& target, std::string_view data,
                               const std::string& temp_name, Status* status, bool* in_place) {
  *in_place = true;
  struct stat old;
  if (fstat(file.fd(), &old) != 0 || old.st_nlink != 1) return false;
  const std::string temp = directory_of(target) + temp_name;
  if (temp == target) return false;
  int fd = create_named_temporary(temp);
  if (fd < 0) {
    // Only a directory we may not write is a reason to work in place; any
    // other failure (a directory in the temporary's way, a full disk) is
    // reported.
    *in_place = errno == EACCES || errno == EPERM;
    if (!*in_place && status) *status = Status::failed(Step::temporary, temp, errno);
    return false;
  }
  if (!take_over_identity(fd, old)) {
    ::close(fd);
    ::unlink(temp.c_str());
    return false;
  }
  *in_place = false;
  return finish_replace(fd, temp, target, data, status, false);
}

}  // namespace

bool replace_locked_file(File& file, const std::string& target, std::string_view old_content,
                         std::string_view data, const std::string& temp_name, Status* status) {
  if (status) *status = Status();
  bool in_place = false;
  if (replace_through_temporary(file, target, data, temp_name, status, &in_place)) return true;
  if (!in_place) return false;
  if (file.rewrite(old_content, data)) return true;
  return report(status, Status::failed(Step::in_place, target, file.last_error().os_error()));
}

bool remove_leftover_temporary(const std::string& path, const std::string& temp_name,
                               Status* status) {
  if (status) *status = Status();
  std::string target;
  if (!resolve_links(path, &target, status)) return false;
  const std::string temp = directory_of(target) + temp_name;
  if (temp == target) return report(status, Status::failed(Step::remove, temp, EINVAL));
  Status lock;
  File held = File::open_locked(target, Access::read, false, &lock);
  if (lock.held()) return report(status, lock);  // a save may be writing it now
  struct stat st;
  if (::lstat(temp.c_str(), &st) != 0) return true;
  return ::unlink(temp.c_str()) == 0 || report(status, Status::failed(Step::remove, temp, errno));
}

bool replace_file_atomically(const std::string& path, std::string_view data) {
  std::string target = resolve_case(path);
  std::string temp;
  int fd = create_temporary(target, temp);
  if (fd < 0) return false;
  return finish_replace(fd, temp, target, data, nullptr);
}

bool replace_file_atomically(const std::string& path, std::string_view data,
                             const std::string& temp_path, Status* status) {
  std::string target = resolve_case(path);
  // Removing a leftover at `temp_path` must never remove the file itself.
  const bool same_name = temp_path == target || temp_path == path;
  int fd = same_name ? -1 : create_named_temporary(temp_path);
  if (fd < 0) {
    if (status) *status = Status::failed(Step::temporary, temp_path, same_name ? 0 : errno);
    return false;
  }
  return finish_replace(fd, temp_path, target, data, status);
}

std::string os_error_text(int os_error) { return std::strerror(os_error); }

bool Status::missing() const { return failed() && os_error_ == ENOENT; }

}  // namespace platform
