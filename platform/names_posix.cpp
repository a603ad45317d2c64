// The calls on names on POSIX systems: whether a name is there and what it
// is, the spelling a directory has for a name (DOS names are blind to
// case), the links a name leads through, the owner a new file takes.
#include "platform/names_posix.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/file.h"
#include "platform/names_system.h"

namespace platform {

namespace {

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

// A link is followed with root rights only when root made it. Anyone else
// who may write the directory, its owner included (the board's user owns
// the door's and the host game's directories), could aim it at a file of
// the system, which root would then write or show a caller. Without root
// rights a link leads nowhere its user could not open anyway.
bool may_follow(const struct stat& st) { return geteuid() != 0 || st.st_uid == 0; }

}  // namespace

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

std::string directory_of(const std::string& path) {
  size_t cut = path.rfind('/');
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

bool same_name(const std::string& a, const std::string& b) { return a == b; }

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

namespace {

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

}  // namespace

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

}  // namespace platform
