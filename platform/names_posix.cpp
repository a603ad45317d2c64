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
#include <ctime>
#include <mutex>
#include <utility>
#include <vector>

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

// What a name stands for in its directory: the spelling found there (the
// name as given when there is none) and, when found, its lstat.
struct Found {
  std::string name;
  bool exists = false;
  struct stat st {};
};

Found find_name(const std::string& path);
bool follow_links(Found found, const std::string& path, std::string* target, Status* status);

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
  return follow_links(find_name(path), path, target, status);
}

std::string resolve_case(const std::string& path) { return find_name(path).name; }

namespace {

// Follows the links from `found` (its lstat already made) to the name they
// end at; `path` is the name asked for, for the report of a loop.
bool follow_links(Found found, const std::string& path, std::string* target, Status* status) {
  for (int hop = 0; hop < 40; ++hop) {
    if (!found.exists || !S_ISLNK(found.st.st_mode)) {
      if (target) *target = found.name;
      return true;
    }
    if (!may_follow(found.st)) {
      errno = EACCES;
      return report(status, Status::failed(Step::follow, found.name, EACCES));
    }
    char buf[PATH_MAX];
    ssize_t n = ::readlink(found.name.c_str(), buf, sizeof buf);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buf) {
      if (n > 0) errno = ENAMETOOLONG;
      return report(status, Status::failed(Step::follow, found.name, errno));
    }
    std::string to(buf, static_cast<size_t>(n));
    found.name = to[0] == '/' ? to : directory_of(found.name) + to;
    found.exists = ::lstat(found.name.c_str(), &found.st) == 0;
  }
  errno = ELOOP;
  return report(status, Status::failed(Step::follow, path, ELOOP));
}

// The names of a directory as last listed, kept for the next name found
// missing there: a visit looks for NOTE.<player> or TAVR.DAT several times
// before it creates them, and a host directory may hold thousands of notes.
// The listing is used again only while the directory is the same one with
// the same modification and change times, nanoseconds and all: a name added,
// removed or renamed there changes both. A directory changed less than
// kSettledSeconds before it was listed is not kept at all: a second change
// within the same tick of the file system's clock (whole seconds on some,
// two on FAT) would leave the times as they were; once the modification
// time is older, the next change of a name sets another. On a network file system
// the times are the server's, compared with each other only (this clock
// only decides "settled"); a client's cached attributes are as old as its
// cached listing would be.
constexpr int64_t kSettledSeconds = 2;
constexpr size_t kKeptListings = 4;

struct Listing {
  std::string directory;  // as the path gave it ("" for the current one)
  dev_t device = 0;
  ino_t inode = 0;
  struct timespec modified {};
  struct timespec changed {};
  std::vector<std::string> names;
};

std::mutex listings_lock;
Listing listings[kKeptListings];
size_t next_listing = 0;

bool same_time(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool same_directory(const Listing& l, const std::string& directory, const struct stat& st) {
  return !l.names.empty() && l.directory == directory && l.device == st.st_dev &&
         l.inode == st.st_ino && same_time(l.modified, st.st_mtim) &&
         same_time(l.changed, st.st_ctim);
}

// Several spellings may sit side by side on Linux; the first in byte order
// wins, so every program picks the same one.
void take_if_first(const char* name, const std::string& base, std::string& best) {
  if (same_name_any_case(name, base) && (best.empty() || name < best)) best = name;
}

// A directory this large (its size in bytes as stat gives it: the blocks of
// its entries on most file systems) is not listed for a missing name of few
// letters: each spelling of the name is looked up instead. Listing ten
// thousand notes costs the kernel more than a visit does; NOTE.<player> has
// sixteen spellings.
constexpr off_t kLargeDirectory = 64 * 1024;
constexpr int kMostLettersProbed = 6;

// Every spelling of `base` other than `base` itself that exists in
// `directory` (letters a-z in either case, every other byte as it is), the
// first in byte order: what a listing would find.
std::string probe_spellings(const std::string& directory, const std::string& base) {
  std::vector<size_t> letters;
  for (size_t i = 0; i < base.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(base[i]);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) letters.push_back(i);
  }
  std::string best;
  std::string name = base;
  for (unsigned mask = 0; mask < (1u << letters.size()); ++mask) {
    for (size_t bit = 0; bit < letters.size(); ++bit) {
      const char c = base[letters[bit]];
      const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
      name[letters[bit]] = mask & (1u << bit) ? static_cast<char>(upper - 'A' + 'a') : upper;
    }
    if (name == base) continue;  // looked up already
    struct stat st;
    if (::lstat((directory + name).c_str(), &st) == 0) take_if_first(name.c_str(), base, best);
  }
  return best;
}

size_t letters_in(const std::string& base) {
  return static_cast<size_t>(std::count_if(base.begin(), base.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  }));
}

// The spelling of `base` in `directory` (without regard to case), or "".
std::string spelling_in(const std::string& directory, const std::string& base) {
  const char* open_as = directory.empty() ? "." : directory.c_str();
  std::lock_guard<std::mutex> hold(listings_lock);
  struct stat st;
  if (::stat(open_as, &st) != 0) return "";
  std::string best;
  for (const Listing& l : listings) {
    if (!same_directory(l, directory, st)) continue;
    for (const std::string& name : l.names) take_if_first(name.c_str(), base, best);
    return best;
  }
  if (st.st_size >= kLargeDirectory && letters_in(base) <= kMostLettersProbed) {
    return probe_spellings(directory, base);
  }
  DIR* dir = ::opendir(open_as);
  if (!dir) return "";
  // The times are those from before the listing: a change made while it is
  // read shows as a change at the next look.
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  const bool settled = st.st_mtim.tv_sec <= now.tv_sec - kSettledSeconds;
  Listing listed;
  while (dirent* entry = ::readdir(dir)) {
    take_if_first(entry->d_name, base, best);
    if (settled) listed.names.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  if (settled && !listed.names.empty()) {
    listed.directory = directory;
    listed.device = st.st_dev;
    listed.inode = st.st_ino;
    listed.modified = st.st_mtim;
    listed.changed = st.st_ctim;
    listings[next_listing] = std::move(listed);
    next_listing = (next_listing + 1) % kKeptListings;
  }
  return best;
}

// One lstat when the name is there as given; otherwise the directory's
// spelling of it (DOS names are blind to case), looked up once.
Found find_name(const std::string& path) {
  Found found;
  found.name = path;
  if (::lstat(path.c_str(), &found.st) == 0) {
    found.exists = true;
    return found;
  }
  size_t cut = path.rfind('/');
  std::string prefix = cut == std::string::npos ? "" : path.substr(0, cut + 1);
  std::string base = cut == std::string::npos ? path : path.substr(cut + 1);
  if (base.empty()) return found;
  const std::string best = spelling_in(prefix, base);
  if (best.empty()) return found;
  found.name = prefix + best;
  found.exists = ::lstat(found.name.c_str(), &found.st) == 0;
  return found;
}

}  // namespace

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
