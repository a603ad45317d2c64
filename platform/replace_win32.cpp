// The save through a temporary's calls on Windows: CreateFileW with
// CREATE_NEW, ReplaceFileW (which keeps an old file's security) or
// MoveFileExW, the old file's attributes kept. A file held deny-all cannot
// be renamed over or replaced while the handle is open (the handle does not
// share deletion, and must not: the host game and other doors would then be
// able to rename or delete the file under the lock). A held file is
// therefore always rewritten in place through its handle: it keeps its
// security, attributes, hard links and streams, and the lock is never let
// go. A temporary an earlier run left beside it is removed all the same, as
// the temporary's way would.
#include <windows.h>

#include <cstdlib>

#include "platform/handle_win32.h"
#include "platform/replace_system.h"

namespace platform::replace_system {

const int kExists = ERROR_FILE_EXISTS;

unsigned long process_id() { return GetCurrentProcessId(); }

// Never through an existing name. A temporary no descriptor can be had for
// is removed again.
int create_new(const std::string& name, int* fd) {
  HANDLE h = create(name, GENERIC_WRITE, 0, CREATE_NEW);
  if (h == INVALID_HANDLE_VALUE) return last_os_error();
  *fd = adopt(h, false);
  if (*fd >= 0) return 0;
  DeleteFileW(widen(name).c_str());
  return ERROR_TOO_MANY_OPEN_FILES;
}

bool exists(const std::string& name) {
  return GetFileAttributesW(widen(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

int remove(const std::string& name) {
  return DeleteFileW(widen(name).c_str()) ? 0 : last_os_error();
}

int remove_leftover(const std::string& name) {
  const std::wstring wide = widen(name);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return ERROR_DIRECTORY;
  }
  // A temporary the old run left read-only is still its own leftover.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
    SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  return DeleteFileW(wide.c_str()) ? 0 : last_os_error();
}

HeldSave held_save(int /*held_fd*/) { return HeldSave::in_place_after_leftover; }

bool refused(int err) { return err == ERROR_ACCESS_DENIED; }

// A held file is never renamed over here (above); its security goes with
// ReplaceFileW.
bool take_identity(int /*fd*/, int /*held_fd*/) { return true; }

int take_mode(int /*fd*/, const std::string& /*target*/) { return 0; }

int close(int fd) { return _close(fd) == 0 ? 0 : static_cast<int>(_doserrno); }

// An existing target is replaced with ReplaceFileW, which keeps its
// security, and its attributes are kept (the Windows form of keeping the old
// file's permissions); a new one is simply renamed.
int rename_over(const std::string& temp, const std::string& target) {
  const std::wstring to = widen(target), from = widen(temp);
  const DWORD old_attributes = GetFileAttributesW(to.c_str());
  bool placed = GetFileAttributesW(to.c_str()) != INVALID_FILE_ATTRIBUTES &&
                ReplaceFileW(to.c_str(), from.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                             nullptr, nullptr);
  if (!placed)
    placed =
        MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!placed) return last_os_error();
  // Not every file system keeps them through the replace (Wine's does not).
  constexpr DWORD kKept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                          FILE_ATTRIBUTE_ARCHIVE;
  if (old_attributes != INVALID_FILE_ATTRIBUTES &&
      (GetFileAttributesW(to.c_str()) & kKept) != (old_attributes & kKept)) {
    SetFileAttributesW(to.c_str(),
                       (old_attributes & kKept) ? old_attributes & kKept : FILE_ATTRIBUTE_NORMAL);
  }
  return 0;
}

// Windows has no sync of a directory's entries; the rename above is asked
// to write through.
void sync_directory(const std::string& /*path*/) {}

}  // namespace platform::replace_system
