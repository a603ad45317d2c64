// The save through a temporary, its steps once for every system: the new
// bytes go to a temporary beside the file, which takes over the old file's
// identity, is synced and renamed over it; the temporary is removed on any
// failure, so the file is the old one or the new one. Each system's calls
// under it are in replace_posix.cpp and replace_win32.cpp.
#include <string>
#include <string_view>

#include "platform/descriptor.h"
#include "platform/file.h"
#include "platform/names_system.h"
#include "platform/replace_system.h"

namespace platform {

namespace {

namespace sys = replace_system;

// Creates `temp` anew, after removing a file an earlier run left there.
int create_over_leftover(const std::string& temp, int* fd) {
  int err = sys::create_new(temp, fd);
  if (err == sys::kExists) {
    err = sys::remove(temp);
    if (err == 0) err = sys::create_new(temp, fd);
  }
  return err;
}

// Gives the temporary `fd` (named `temp`) the old file's mode when
// `copy_mode`, writes `data`, syncs and renames it over `target`. The
// temporary is closed, and removed on failure.
bool finish_replace(int fd, const std::string& temp, const std::string& target,
                    std::string_view data, Status* status, bool copy_mode) {
  int err = copy_mode ? sys::take_mode(fd, target) : 0;
  if (err == 0) err = descriptor::write_all(fd, data.data(), data.size());
  if (err == 0) err = descriptor::sync(fd);
  const int closed = sys::close(fd);
  if (err == 0) err = closed;
  Status result;
  if (err != 0) {
    result = Status::failed(Step::temporary, temp, err);
  } else if (const int renamed = sys::rename_over(temp, target); renamed != 0) {
    result = Status::failed(Step::rename, target, renamed);
  }
  if (status) *status = result;
  if (!result.ok()) {
    sys::remove(temp);
    return false;
  }
  sys::sync_directory(target);
  return true;
}

// The temporary's way of replace_locked_file(). Returns false with
// *in_place true when the file is to be rewritten in place instead.
bool replace_through_temporary(File& file, const std::string& target, std::string_view data,
                               const std::string& temp_name, Status* status, bool* in_place) {
  *in_place = true;
  const sys::HeldSave how = sys::held_save(file.fd());
  if (how == sys::HeldSave::in_place) return false;
  const std::string temp = directory_of(target) + temp_name;
  if (same_name(temp, target)) return false;
  if (how == sys::HeldSave::in_place_after_leftover) {
    if (sys::exists(temp)) sys::remove(temp);
    return false;
  }
  int fd = -1;
  if (const int err = create_over_leftover(temp, &fd); err != 0) {
    // Only a directory we may not write is a reason to work in place; any
    // other failure (a directory in the temporary's way, a full disk) is
    // reported.
    *in_place = sys::refused(err);
    if (!*in_place && status) *status = Status::failed(Step::temporary, temp, err);
    return false;
  }
  if (!sys::take_identity(fd, file.fd())) {
    sys::close(fd);
    sys::remove(temp);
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
  if (same_name(temp, target)) {
    return report(status, Status::failed(Step::remove, temp, descriptor::kInvalidArgument));
  }
  Status lock;
  File held = File::open_locked(target, Access::read, false, &lock);
  if (lock.held()) return report(status, lock);  // a save may be writing it now
  if (!sys::exists(temp)) return true;
  const int err = sys::remove_leftover(temp);
  return err == 0 || report(status, Status::failed(Step::remove, temp, err));
}

bool replace_file_atomically(const std::string& path, std::string_view data) {
  const std::string target = resolve_case(path);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string temp =
        target + ".tmp" + std::to_string(sys::process_id()) + "-" + std::to_string(attempt);
    int fd = -1;
    const int err = sys::create_new(temp, &fd);
    if (err == 0) return finish_replace(fd, temp, target, data, nullptr, true);
    if (err != sys::kExists) return false;
  }
  return false;
}

bool replace_file_atomically(const std::string& path, std::string_view data,
                             const std::string& temp_path, Status* status) {
  const std::string target = resolve_case(path);
  // Removing a leftover at `temp_path` must never remove the file itself.
  const bool same = same_name(temp_path, target) || same_name(temp_path, path);
  int fd = -1;
  const int err = same ? 0 : create_over_leftover(temp_path, &fd);
  if (same || err != 0) {
    if (status) *status = Status::failed(Step::temporary, temp_path, err);
    return false;
  }
  return finish_replace(fd, temp_path, target, data, status, true);
}

}  // namespace platform
