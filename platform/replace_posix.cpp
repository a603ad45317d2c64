// The save through a temporary's calls on POSIX systems: open(2) with
// O_EXCL, fchown and fchmod for the old file's owner and mode, rename(2)
// and the directory's fsync.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/names_system.h"
#include "platform/replace_system.h"

namespace platform::replace_system {

const int kExists = EEXIST;

unsigned long process_id() { return static_cast<unsigned long>(getpid()); }

int create_new(const std::string& name, int* fd) {
  *fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  return *fd >= 0 ? 0 : errno;
}

bool exists(const std::string& name) {
  struct stat st;
  return ::lstat(name.c_str(), &st) == 0;
}

int remove(const std::string& name) { return ::unlink(name.c_str()) == 0 ? 0 : errno; }

int remove_leftover(const std::string& name) { return remove(name); }

// A file of other hard links would lose them to a rename.
HeldSave held_save(int held_fd) {
  struct stat old;
  if (fstat(held_fd, &old) != 0 || old.st_nlink != 1) return HeldSave::in_place;
  return HeldSave::through_temporary;
}

bool refused(int err) { return err == EACCES || err == EPERM; }

// As root any owner can be given; an ordinary user keeps a file only its
// own, with a group it belongs to.
bool take_identity(int fd, int held_fd) {
  struct stat old, now;
  if (fstat(held_fd, &old) != 0 || fstat(fd, &now) != 0) return false;
  if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
      fchown(fd, old.st_uid, old.st_gid) != 0) {
    return false;
  }
  return fchmod(fd, old.st_mode & 07777) == 0;  // after fchown, which may clear set-id bits
}

int take_mode(int fd, const std::string& target) {
  struct stat old;
  if (::stat(target.c_str(), &old) == 0 && fchmod(fd, old.st_mode & 07777) != 0) return errno;
  return 0;
}

int close(int fd) { return ::close(fd) == 0 ? 0 : errno; }

int rename_over(const std::string& temp, const std::string& target) {
  return ::rename(temp.c_str(), target.c_str()) == 0 ? 0 : errno;
}

void sync_directory(const std::string& path) {
  const std::string dir = directory_of(path);
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);  // best effort: the rename itself has already happened
  ::close(fd);
}

}  // namespace platform::replace_system
