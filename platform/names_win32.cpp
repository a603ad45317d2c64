// The calls on names on Windows: whether a name is there and what it is,
// the names' case and links (the system's own business here), the owner a
// new file takes (its folder's security).
#include <windows.h>

#include "platform/file.h"
#include "platform/handle_win32.h"
#include "platform/names_system.h"

namespace platform {

// The same file is the same volume and file index. The name is opened for
// no access at all, which no share mode keeps out (this File may hold the
// file deny-all).
bool File::still_named(const std::string& path) {
  if (fd_ < 0) return false;
  HANDLE named =
      CreateFileW(widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (named == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION open_file, by_name;
  const bool same = GetFileInformationByHandle(handle_of(fd_), &open_file) &&
                    GetFileInformationByHandle(named, &by_name) &&
                    open_file.dwVolumeSerialNumber == by_name.dwVolumeSerialNumber &&
                    open_file.nFileIndexHigh == by_name.nFileIndexHigh &&
                    open_file.nFileIndexLow == by_name.nFileIndexLow;
  CloseHandle(named);
  return same;
}

bool file_exists(const std::string& path) {
  return GetFileAttributesW(widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool is_directory(const std::string& path) {
  DWORD attributes = GetFileAttributesW(widen(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool modified_time(const std::string& path, int64_t* seconds, Status* status) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(widen(path).c_str(), GetFileExInfoStandard, &data)) {
    return report(status, Status::failed(Step::examine, path, last_os_error()));
  }
  if (seconds) *seconds = epoch_seconds(data.ftLastWriteTime);
  return true;
}

// Windows names are blind to case already.
std::string resolve_case(const std::string& path) { return path; }

// The system follows symbolic links and junctions in every open itself, and
// only an administrator (or a developer-mode user) may make one: there is no
// link another user could plant for the utility to follow, so the
// protected-link rule of POSIX systems has nothing to guard here. The name
// is the name.
bool resolve_links(const std::string& path, std::string* target, Status* status) {
  if (status) *status = Status();
  if (target) *target = path;
  return true;
}

// A new file takes the security its folder hands down; there is no owner to give.
bool give_new_file(File& /*file*/, const std::string& /*owner_directory*/, Status* status) {
  if (status) *status = Status();
  return true;
}

// The directory part of `path` with its separator, or "" for a bare name.
std::string directory_of(const std::string& path) {
  size_t cut = path.find_last_of("/\\:");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

bool same_name(const std::string& a, const std::string& b) {
  return CompareStringOrdinal(widen(a).c_str(), -1, widen(b).c_str(), -1, TRUE) == CSTR_EQUAL;
}

}  // namespace platform
