// Files on Windows. The deny-all open of the game's DOS days is native here:
// CreateFileW with share mode 0 keeps every other opener out (other nodes,
// the host game, any DOS or Windows program that uses share modes) until the
// handle is closed. A File keeps a C runtime descriptor over the handle, so
// fd() means the same on both systems; the descriptor calls File is built
// on work on the handle below it.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "platform/descriptor.h"
#include "platform/file.h"
#include "platform/win32_text.h"

namespace platform {

namespace {

// GetLastError() as a Status keeps it.
int last_os_error() { return static_cast<int>(GetLastError()); }

HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// A descriptor that owns `h`; closes `h` and gives -1 on failure.
int adopt(HANDLE h, bool read_only) {
  if (h == INVALID_HANDLE_VALUE) return -1;
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY | (read_only ? _O_RDONLY : 0));
  if (fd < 0) CloseHandle(h);
  return fd;
}

HANDLE create(const std::string& path, DWORD access, DWORD share, DWORD disposition) {
  return CreateFileW(widen(path).c_str(), access, share, nullptr, disposition,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// As create(), for files the programs read and write: regular files only.
// A directory cannot be opened this way at all (CreateFileW refuses it
// without backup semantics); a device under the name (CON, NUL, COM1, a
// named pipe) opens at once and is closed again here, so no read ever waits
// on a keyboard, a modem or another program. Such a refusal reads as a
// missing file (ERROR_FILE_NOT_FOUND), never as a file worth waiting for.
HANDLE create_regular(const std::string& path, DWORD access, DWORD share, DWORD disposition) {
  HANDLE h = create(path, access, share, disposition);
  if (h == INVALID_HANDLE_VALUE) return h;
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    CloseHandle(h);
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  return h;
}

bool set_end(HANDLE h, int64_t size) {
  LARGE_INTEGER at;
  at.QuadPart = size;
  return SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && SetEndOfFile(h);
}

// FILETIME counts 100 ns steps since 1601-01-01; the programs count
// seconds since 1970-01-01.
int64_t epoch_seconds(const FILETIME& time) {
  ULARGE_INTEGER t;
  t.LowPart = time.dwLowDateTime;
  t.HighPart = time.dwHighDateTime;
  return static_cast<int64_t>(t.QuadPart / 10000000ULL) - 11644473600LL;
}

// The directory part of `path` with its separator, or "" for a bare name.
std::string directory_of(const std::string& path) {
  size_t cut = path.find_last_of("/\\:");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

bool same_name(const std::string& a, const std::string& b) {
  return CompareStringOrdinal(widen(a).c_str(), -1, widen(b).c_str(), -1, TRUE) == CSTR_EQUAL;
}

// How a plain open's mode letters map to the Win32 open.
DWORD access_of(const OpenMode& m) {
  return (m.read ? GENERIC_READ : 0) | (m.write ? GENERIC_WRITE : 0);
}

// Another opener holds the file: the only failure worth another try.
bool held_by_another(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

}  // namespace

namespace descriptor {

const int kBadDescriptor = ERROR_INVALID_HANDLE, kInvalidArgument = ERROR_INVALID_PARAMETER,
          kDiskFull = ERROR_DISK_FULL;

int open_plain(const std::string& path, const OpenMode& mode, Status* status) {
  // A plain open shares the file as a DOS "compatibility" open would: a
  // file another node holds deny-all cannot be opened meanwhile.
  // Never CREATE_ALWAYS: that empties the file before anyone could hold it.
  HANDLE h =
      create_regular(path, access_of(mode), FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     mode.must_exist ? OPEN_EXISTING : OPEN_ALWAYS);
  if (h == INVALID_HANDLE_VALUE) {
    *status = Status::failed(Step::open, path, last_os_error());
    return -1;
  }
  if (mode.truncate && !set_end(h, 0)) {
    *status = Status::failed(Step::truncate, path, last_os_error());
    CloseHandle(h);
    return -1;
  }
  const int fd = adopt(h, !mode.write);
  if (fd < 0) *status = Status::failed(Step::open, path, ERROR_TOO_MANY_OPEN_FILES);
  return fd;
}

int open_locked(const std::string& path, Access access, Status* status) {
  const bool reading = access == Access::read;
  const DWORD disposition = reading || access == Access::existing ? OPEN_EXISTING : OPEN_ALWAYS;
  bool read_only = false;
  HANDLE h = create_regular(path, GENERIC_READ | GENERIC_WRITE, 0, disposition);
  DWORD error = h == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
  if (error == ERROR_ACCESS_DENIED && reading) {
    // A file we may only read: read-only, still denying writes to others.
    // A file that is to be written never falls back to this: its writes
    // would fail unseen.
    h = create_regular(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    error = h == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
    read_only = true;
  }
  if (h == INVALID_HANDLE_VALUE) {
    *status = held_by_another(error) ? Status::held(path, static_cast<int>(error))
                                     : Status::failed(Step::open, path, static_cast<int>(error));
    return -1;
  }
  // Emptied only now that it is ours: another node may have been writing it.
  if (access == Access::create && !set_end(h, 0)) {
    *status = Status::failed(Step::truncate, path, last_os_error());
    CloseHandle(h);
    return -1;
  }
  const int fd = adopt(h, read_only);
  if (fd < 0) *status = Status::failed(Step::open, path, ERROR_TOO_MANY_OPEN_FILES);
  return fd;
}

int read_some(int fd, void* buf, size_t n, size_t* got) {
  DWORD chunk = static_cast<DWORD>(std::min<size_t>(n, 1 << 20));
  DWORD read = 0;
  if (!ReadFile(handle_of(fd), buf, chunk, &read, nullptr)) return last_os_error();
  *got = read;
  return 0;
}

int write_some(int fd, const void* buf, size_t n, size_t* put) {
  DWORD chunk = static_cast<DWORD>(std::min<size_t>(n, 1 << 20));
  DWORD written = 0;
  if (!WriteFile(handle_of(fd), buf, chunk, &written, nullptr)) return last_os_error();
  *put = written;
  return 0;
}

int seek(int fd, int64_t offset, int whence, int64_t* at) {
  const DWORD method = whence == SEEK_END ? FILE_END : whence == SEEK_CUR ? FILE_CURRENT : FILE_BEGIN;
  LARGE_INTEGER distance, to{};
  distance.QuadPart = offset;
  if (!SetFilePointerEx(handle_of(fd), distance, &to, method)) return last_os_error();
  if (to.QuadPart < 0) return ERROR_NEGATIVE_SEEK;
  if (at) *at = to.QuadPart;
  return 0;
}

int size(int fd, int64_t* bytes) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(handle_of(fd), &size)) return last_os_error();
  *bytes = size.QuadPart;
  return 0;
}

// SetEndOfFile cuts at the file pointer; the reader's position is put back.
int set_size(int fd, int64_t bytes) {
  HANDLE h = handle_of(fd);
  LARGE_INTEGER zero{}, was{};
  if (!SetFilePointerEx(h, zero, &was, FILE_CURRENT)) return last_os_error();
  const int err = set_end(h, bytes) ? 0 : last_os_error();
  SetFilePointerEx(h, was, nullptr, FILE_BEGIN);
  return err;
}

// Setting the end of the file allocates the room.
int reserve(int fd, int64_t /*old_size*/, int64_t new_size) { return set_size(fd, new_size); }

int sync(int fd) { return FlushFileBuffers(handle_of(fd)) ? 0 : last_os_error(); }

int modified_time(int fd, int64_t* seconds) {
  FILETIME written;
  if (!GetFileTime(handle_of(fd), nullptr, nullptr, &written)) return last_os_error();
  *seconds = epoch_seconds(written);
  return 0;
}

void close(int fd) { _close(fd); }  // closes the handle, and with it the share lock

}  // namespace descriptor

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

bool remove_leftover_temporary(const std::string& path, const std::string& temp_name,
                               Status* status) {
  if (status) *status = Status();
  const std::string temp = directory_of(path) + temp_name;
  if (same_name(temp, path)) {
    return report(status, Status::failed(Step::remove, temp, ERROR_INVALID_PARAMETER));
  }
  Status lock;
  File held = File::open_locked(path, Access::read, false, &lock);
  if (lock.held()) return report(status, lock);  // a save may be writing it now
  const std::wstring name = widen(temp);
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return true;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    return report(status, Status::failed(Step::remove, temp, ERROR_DIRECTORY));
  }
  // A temporary the old run left read-only is still its own leftover.
  if (attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL);
  return DeleteFileW(name.c_str()) ||
         report(status, Status::failed(Step::remove, temp, last_os_error()));
}

// A file held deny-all cannot be renamed over or replaced while the handle
// is open (the handle does not share deletion, and must not: the host game
// and other doors would then be able to rename or delete the file under the
// lock). The held file is therefore always rewritten in place through its
// handle: it keeps its security, attributes, hard links and streams, and the
// lock is never let go. A temporary an earlier run left beside it is
// removed all the same, as the temporary's way would.
bool replace_locked_file(File& file, const std::string& target, std::string_view old_content,
                         std::string_view data, const std::string& temp_name, Status* status) {
  if (status) *status = Status();
  const std::string temp = directory_of(target) + temp_name;
  if (!same_name(temp, target) &&
      GetFileAttributesW(widen(temp).c_str()) != INVALID_FILE_ATTRIBUTES) {
    DeleteFileW(widen(temp).c_str());
  }
  if (file.rewrite(old_content, data)) return true;
  if (status) *status = Status::failed(Step::in_place, target, file.last_error().os_error());
  return false;
}

namespace {

// Creates `temp` anew (never through an existing name); the handle or
// INVALID_HANDLE_VALUE.
HANDLE create_new(const std::string& temp) { return create(temp, GENERIC_WRITE, 0, CREATE_NEW); }

// Writes `data` to the temporary `h` (named `temp`), flushes it and puts it
// in the place of `target`. An existing target is replaced with ReplaceFileW,
// which keeps its security, and its attributes are kept (the Windows form of
// keeping the old file's permissions); a new one is simply renamed. The temporary is
// closed, and removed on failure.
bool finish_replace(HANDLE h, const std::string& temp, const std::string& target,
                    std::string_view data, Status* status) {
  const int fd = adopt(h, false);
  int err = fd < 0 ? ERROR_TOO_MANY_OPEN_FILES : descriptor::write_all(fd, data.data(), data.size());
  if (err == 0) err = descriptor::sync(fd);
  if (fd >= 0 && _close(fd) != 0 && err == 0) err = static_cast<int>(_doserrno);
  const bool ok = err == 0;
  Status result = ok ? Status() : Status::failed(Step::temporary, temp, err);
  if (ok) {
    const std::wstring to = widen(target), from = widen(temp);
    const DWORD old_attributes = GetFileAttributesW(to.c_str());
    bool placed = GetFileAttributesW(to.c_str()) != INVALID_FILE_ATTRIBUTES &&
                  ReplaceFileW(to.c_str(), from.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                               nullptr, nullptr);
    if (!placed)
      placed =
          MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!placed) result = Status::failed(Step::rename, target, static_cast<int>(GetLastError()));
    // Not every file system keeps them through the replace (Wine's does not).
    constexpr DWORD kKept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                            FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
    if (placed && old_attributes != INVALID_FILE_ATTRIBUTES &&
        (GetFileAttributesW(to.c_str()) & kKept) != (old_attributes & kKept)) {
      SetFileAttributesW(to.c_str(),
                         (old_attributes & kKept) ? old_attributes & kKept : FILE_ATTRIBUTE_NORMAL);
    }
  }
  if (status) *status = result;
  if (!result.ok()) {
    DeleteFileW(widen(temp).c_str());
    return false;
  }
  return true;
}

}  // namespace

bool replace_file_atomically(const std::string& path, std::string_view data) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp =
        path + ".tmp" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt);
    HANDLE h = create_new(temp);
    if (h != INVALID_HANDLE_VALUE) return finish_replace(h, temp, path, data, nullptr);
    if (GetLastError() != ERROR_FILE_EXISTS) return false;
  }
  return false;
}

bool replace_file_atomically(const std::string& path, std::string_view data,
                             const std::string& temp_path, Status* status) {
  // Removing a leftover at `temp_path` must never remove the file itself.
  HANDLE h = INVALID_HANDLE_VALUE;
  const bool same = same_name(temp_path, path);
  if (!same) {
    h = create_new(temp_path);
    if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS &&
        DeleteFileW(widen(temp_path).c_str())) {
      h = create_new(temp_path);
    }
  }
  if (h == INVALID_HANDLE_VALUE) {
    if (status) {
      *status =
          Status::failed(Step::temporary, temp_path, same ? 0 : static_cast<int>(GetLastError()));
    }
    return false;
  }
  return finish_replace(h, temp_path, path, data, status);
}

std::string os_error_text(int os_error) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(os_error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring wide = n > 0 && text ? std::wstring(text, n) : std::wstring();
  if (text) LocalFree(text);
  while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L'.'))
    wide.pop_back();
  return wide.empty() ? "error " + std::to_string(os_error) : narrow(wide);
}

bool Status::missing() const {
  return failed() && (os_error_ == ERROR_FILE_NOT_FOUND || os_error_ == ERROR_PATH_NOT_FOUND);
}

}  // namespace platform
