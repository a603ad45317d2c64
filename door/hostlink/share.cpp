// Shared opens: an exclusive lock on every node, retried while another node
// (or the host game) holds the file.
//
// The locks are advisory fcntl locks (see platform/file.h): they keep out
// every program that locks too, which the door on each node, the host game
// and the board's other doors do; a plain open without a lock is not
// stopped. They are open-file-description locks, so a second locked open of
// a held file in this same process is refused like another node's.
#include "door/hostlink/share.h"

#include <cstring>

#include "door/kit/door.h"
#include "platform/clock.h"

namespace {

bool is_text_mode(const char* mode) { return std::strchr(mode, 'b') == nullptr; }

platform::File share_open(const std::string& path, const char* mode, platform::Access access,
                          platform::Status* status = nullptr) {
  // Between tries the line is kept alive, but only once the kit session
  // exists: the settings and INFO reads of start-up come before door_init,
  // and any kit operation would start the session early.
  return platform::File::open_locked_waiting(path, access, is_text_mode(mode),
                                             platform::clock().monotonic_ms() + SHARE_WAIT_LIMIT_MS,
                                             status, [] {
                                               if (door_control.initialised) door_service();
                                             });
}

// "rt": a file that is only read may be held read-only under a shared lock;
// "r+b" and "r+t" are opened to be written, so write permission is needed.
platform::Access existing_access(const char* mode) {
  return std::strchr(mode, '+') != nullptr ? platform::Access::existing : platform::Access::read;
}

}  // namespace

platform::File share_open_existing(const std::string& path, const char* mode) {
  return share_open(path, mode, existing_access(mode));
}

platform::File share_open_append(const std::string& path, const char* mode) {
  return share_open(path, mode, platform::Access::append);
}

platform::File share_open_create(const std::string& path, const char* mode) {
  return share_open(path, mode, platform::Access::create);
}

void share_close(platform::File& file) { file.close(); }

// A node that gets in between the create and the open finds at worst an
// empty file, which is what this node would have found too.
//
// Only a file missing at the open is created: one that another node creates
// between this node's failed open and its create is no reason to give up
// (the first visits of a day, a player's first note), so the open is tried
// again once the file exists. A file that was there and still would not
// open was held for the whole wait, or may not be opened: that failure
// stands. The open's own answer tells which, not a second look at the name,
// which could see another file.
platform::File share_open_update(const std::string& path, const char* mode, platform::Status* why) {
  platform::File file;
  platform::Status status;
  for (int attempt = 0; attempt < 3; ++attempt) {
    status = platform::Status();
    file = share_open(path, mode, existing_access(mode), &status);
    if (file.is_open() || !status.missing()) break;
    platform::File created = share_open(path, mode, platform::Access::append, &status);
    if (!created.is_open()) break;
    share_close(created);
  }
  if (why) *why = status;
  return file;
}
