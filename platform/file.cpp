#include "platform/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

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
OpenStatus lock_status(int err) {
  return (err == EAGAIN || err == EACCES) ? OpenStatus::held : OpenStatus::failed;
}

struct Mode {
  bool valid = false;
  int flags = 0;
  bool text = true;  // DOS streams are text unless "b" is given
  bool append = false;
  bool truncate = false;
  bool must_exist = false;
};

Mode parse_mode(const char* mode) {
  Mode m;
  if (!mode || !*mode) return m;
  bool plus = false;
  for (const char* p = mode + 1; *p; ++p) {
    if (*p == '+') {
      plus = true;
    } else if (*p == 'b') {
      m.text = false;
    } else if (*p == 't') {
      m.text = true;
    } else {
      return m;
    }
  }
  switch (mode[0]) {
    case 'r':
      m.flags = plus ? O_RDWR : O_RDONLY;
      m.must_exist = true;
      break;
    case 'w':
      m.flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT;
      m.truncate = true;
      break;
    case 'a':
      m.flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
      m.append = true;
      break;
    default:
      return m;
  }
  m.valid = true;
  return m;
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

bool write_all(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

}  // namespace

File File::open(const std::string& path, const char* mode) {
  Mode m = parse_mode(mode);
  if (!m.valid) return File();
  // DOS names are blind to case: an existing file of another case is the
  // same file, for writing as well as for reading. A new file gets the
  // name as given.
  std::string name = resolve_case(path);
  int fd = ::open(name.c_str(), m.flags | O_CLOEXEC, 0666);
  if (fd < 0) return File();
  if (m.truncate && ftruncate(fd, 0) != 0) {
    ::close(fd);
    return File();
  }
  return File(fd, m.text, m.append);
}

File File::open_locked(const std::string& path, Access access, bool text, OpenStatus* status) {
  OpenStatus ignored;
  if (!status) status = &ignored;
  *status = OpenStatus::failed;
  std::string name = resolve_case(path);
  int flags = O_RDWR | O_CLOEXEC;
  if (access != Access::existing) flags |= O_CREAT;
  if (access == Access::append) flags |= O_APPEND;
  short lock = F_WRLCK;
  int fd = ::open(name.c_str(), flags, 0666);
  if (fd < 0 && access == Access::existing && (errno == EACCES || errno == EROFS)) {
    // A write lock needs a descriptor open for writing; a file we may only
    // read is held under a shared lock, which still keeps writers out.
    fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    lock = F_RDLCK;
  }
  if (fd < 0) return File();  // an error of the open itself is never retried
  if (int err = lock_whole_file(fd, lock); err != 0) {
    ::close(fd);
    *status = lock_status(err);
    return File();
  }
  // Emptied only now that it is ours: another node may be writing it.
  if (access == Access::create && ftruncate(fd, 0) != 0) {
    ::close(fd);
    return File();
  }
  *status = OpenStatus::ok;
  return File(fd, text, access == Access::append);
}

bool File::fill() {
  rbuf_.resize(kBufferSize);
  rpos_ = 0;
  ssize_t n;
  do {
    n = ::read(fd_, rbuf_.data(), kBufferSize);
  } while (n < 0 && errno == EINTR);
  rbuf_.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return n > 0;
}

void File::drop_read_buffer() {
  size_t unread = rbuf_.size() - rpos_;
  if (unread > 0) lseek(fd_, -static_cast<off_t>(unread), SEEK_CUR);
  rbuf_.clear();
  rpos_ = 0;
}

size_t File::read(void* buf, size_t n) {
  if (fd_ < 0) return 0;
  char* p = static_cast<char*>(buf);
  size_t done = 0;
  while (done < n) {
    if (rpos_ < rbuf_.size()) {
      size_t take = std::min(n - done, rbuf_.size() - rpos_);
      std::memcpy(p + done, rbuf_.data() + rpos_, take);
      rpos_ += take;
      done += take;
    } else if (n - done >= kBufferSize) {
      ssize_t r = ::read(fd_, p + done, n - done);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      done += static_cast<size_t>(r);
    } else if (!fill()) {
      break;
    }
  }
  return done;
}

bool File::write(const void* buf, size_t n) {
  if (fd_ < 0) return false;
  if (n == 0) return true;
  drop_read_buffer();
  struct stat st;
  if (fstat(fd_, &st) != 0) return false;
  off_t start = append_ ? st.st_size : lseek(fd_, 0, SEEK_CUR);
  if (start < 0) return false;
  if (write_all(fd_, static_cast<const char*>(buf), n)) return true;
  // Disk full or a lost file system: give back what this write added, so a
  // reader never meets half a record.
  struct stat now;
  if (fstat(fd_, &now) == 0 && now.st_size > st.st_size) {
    if (ftruncate(fd_, st.st_size) != 0) {
      // Nothing more can be done; the failure is reported below.
    }
  }
  lseek(fd_, start, SEEK_SET);
  return false;
}

bool File::seek(int64_t offset, int whence) {
  if (fd_ < 0) return false;
  drop_read_buffer();
  eof_ = false;
  return lseek(fd_, static_cast<off_t>(offset), whence) >= 0;
}

int64_t File::tell() {
  if (fd_ < 0) return -1;
  off_t at = lseek(fd_, 0, SEEK_CUR);
  if (at < 0) return -1;
  return static_cast<int64_t>(at) - static_cast<int64_t>(rbuf_.size() - rpos_);
}

int64_t File::size() {
  struct stat st;
  if (fd_ < 0 || fstat(fd_, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool File::truncate(int64_t size) {
  if (fd_ < 0 || size < 0) return false;
  drop_read_buffer();
  eof_ = false;
  int rc;
  do {
    rc = ftruncate(fd_, static_cast<off_t>(size));
  } while (rc != 0 && errno == EINTR);
  return rc == 0;
}

bool File::sync() { return fd_ >= 0 && fsync(fd_) == 0; }

void File::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  eof_ = false;
  rbuf_.clear();
  rpos_ = 0;
}

bool rename_replace(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

bool remove_file(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool file_exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

bool is_directory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool modified_time(const std::string& path, int64_t* seconds) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  if (seconds) *seconds = static_cast<int64_t>(st.st_mtime);
  return true;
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
  size_t cut = path.rfind('/');
  std::string dir = cut == std::string::npos ? "." : path.substr(0, cut + 1);
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);  // best effort: the rename itself has already happened
  ::close(fd);
}

// Gives the temporary `fd` (named `temp`) the old file's permissions,
// writes `data`, syncs and renames it over `target`. The temporary is
// closed, and removed on failure.
bool finish_replace(int fd, const std::string& temp, const std::string& target,
                    std::string_view data, ReplaceError* error) {
  struct stat old;
  bool ok = true;
  if (::stat(target.c_str(), &old) == 0) ok = fchmod(fd, old.st_mode & 07777) == 0;
  ok = ok && write_all(fd, data.data(), data.size()) && fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  ReplaceError failed = ok ? ReplaceError::none : ReplaceError::temporary;
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) failed = ReplaceError::rename;
  if (error) *error = failed;
  if (failed != ReplaceError::none) {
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

}  // namespace

bool replace_file_atomically(const std::string& path, std::string_view data) {
  std::string target = resolve_case(path);
  std::string temp;
  int fd = create_temporary(target, temp);
  if (fd < 0) return false;
  return finish_replace(fd, temp, target, data, nullptr);
}

bool replace_file_atomically(const std::string& path, std::string_view data,
                             const std::string& temp_path, ReplaceError* error) {
  std::string target = resolve_case(path);
  // Removing a leftover at `temp_path` must never remove the file itself.
  int fd = temp_path == target || temp_path == path ? -1 : create_named_temporary(temp_path);
  if (fd < 0) {
    if (error) *error = ReplaceError::temporary;
    return false;
  }
  return finish_replace(fd, temp_path, target, data, error);
}

}  // namespace platform
