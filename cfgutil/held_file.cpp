#include "cfgutil/held_file.h"

#include "platform/clock.h"
#include "platform/path.h"

namespace cfgutil {

namespace {

// One locked open of `target`, waiting while another holds it; a file that
// another save renamed away while we waited is given up for the new one.
// *status: the last open's answer.
platform::File open_waiting(const std::string& target, platform::Access access,
                            platform::Status* status) {
  const int64_t deadline = platform::clock().monotonic_ms() + platform::kHeldWaitMs;
  for (int renamed = 0; renamed < 100; ++renamed) {
    platform::File file =
        platform::File::open_locked_waiting(target, access, false, deadline, status);
    if (!file.is_open() || file.still_named(target)) return file;
  }
  return platform::File();  // renamed over again and again: give up
}

// The whole file as stored; false when a read error cut it short (only a
// copy of the whole file may be rewritten, or the lines after the error
// would be lost).
bool read_all(platform::File& file, std::string& out) {
  out.clear();
  if (!file.seek(0, SEEK_SET)) return false;
  char buf[4096];
  for (size_t n; (n = file.read(buf, sizeof buf)) > 0;) out.append(buf, n);
  return static_cast<int64_t>(out.size()) == file.size();
}

}  // namespace

HeldFile hold_file(const std::string& path, bool create, const std::string& owner_directory) {
  HeldFile held;
  if (!platform::resolve_links(path, &held.target)) {
    held.state = HeldFile::State::unreadable;
    return held;
  }
  const bool made = create && !platform::file_exists(held.target);
  platform::Status status;
  held.file = open_waiting(held.target, create ? platform::Access::update : platform::Access::read,
                           &status);
  if (!held.file.is_open()) {
    held.state = status.missing() ? HeldFile::State::missing : HeldFile::State::unreadable;
    return held;
  }
  const std::string& owner =
      owner_directory.empty() ? platform::directory_part(held.target) : owner_directory;
  if (made && !platform::give_new_file(held.file, owner)) {
    held.file.close();
    held.state = HeldFile::State::unreadable;
    return held;
  }
  held.state = HeldFile::State::held;
  if (!read_all(held.file, held.content)) {
    held.file.close();
    held.state = HeldFile::State::unreadable;
  }
  return held;
}

bool save_in_place(HeldFile& held, std::string_view data) {
  return held.state == HeldFile::State::held && held.file.rewrite(held.content, data);
}

bool save_replacing(HeldFile& held, std::string_view data, const char* temp_name,
                    platform::Status* status) {
  if (held.state == HeldFile::State::missing) {
    return platform::replace_file_atomically(
        held.target, data, platform::directory_part(held.target) + temp_name, status);
  }
  if (held.state != HeldFile::State::held) {
    if (status) *status = platform::Status::failed(platform::Step::in_place, held.target, 0);
    return false;
  }
  return platform::replace_locked_file(held.file, held.target, held.content, data, temp_name,
                                       status);
}

}  // namespace cfgutil
