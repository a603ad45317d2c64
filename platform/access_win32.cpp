// Windows: the file's attributes tell a folder and a read-only file; the
// access lists of NTFS are not read (the door's folder is the sysop's own).
#include <windows.h>

#include "platform/access.h"
#include "platform/win32_text.h"

namespace platform {

namespace {

// An empty path stands for the current folder, for all three callers.
DWORD attributes_of(const std::string& path) {
  return GetFileAttributesW(widen(path.empty() ? "." : path).c_str());
}

}  // namespace

FileKind file_kind(const std::string& path) {
  const DWORD attributes = attributes_of(path);
  // This test must come first: INVALID_FILE_ATTRIBUTES has all bits set, so a failed lookup would
  // otherwise pass as a directory.
  if (attributes == INVALID_FILE_ATTRIBUTES) return FileKind::missing;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return FileKind::directory;
  if (attributes & FILE_ATTRIBUTE_DEVICE) return FileKind::device;
  return FileKind::regular;
}

bool may_use(const std::string& path, bool write, Status* status) {
  const DWORD attributes = attributes_of(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    return report(status, Status::failed(Step::open, path, static_cast<int>(GetLastError())));
  }
  if (write && (attributes & FILE_ATTRIBUTE_READONLY)) {
    // The lookup succeeded, so there is no system error to fetch and the code is supplied by hand.
    return report(status, Status::failed(Step::open, path, ERROR_ACCESS_DENIED));
  }
  return true;
}

// Checks only that the path exists and is a folder. A folder's read-only attribute is not
// consulted, since on Windows it does not stop files from being created inside.
bool may_create_in(const std::string& dir, Status* status) {
  const DWORD attributes = attributes_of(dir);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    return report(status, Status::failed(Step::open, dir, static_cast<int>(GetLastError())));
  }
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return report(status, Status::failed(Step::open, dir, ERROR_DIRECTORY));
  }
  return true;
}

std::string owner_and_mode(const std::string& /*path*/) { return ""; }

bool running_as_root() { return false; }

bool only_root_may_change(const std::string& /*path*/, bool /*sticky_guards*/) { return true; }

std::string canonical_path(const std::string& path) {
  wchar_t full[MAX_PATH * 4];
  const DWORD n = GetFullPathNameW(widen(path.empty() ? "." : path).c_str(),
                                   sizeof full / sizeof full[0], full, nullptr);
  // On success n is the length without the terminator; when the 1040 elements are too few it is
  // the size needed instead, so the buffer must not be read. The path need not exist, as
  // GetFullPathNameW works on its text alone.
  if (n == 0 || n >= sizeof full / sizeof full[0]) return "";
  return narrow(full);
}

}  // namespace platform
