// The descriptor calls File is built on, on Windows. The deny-all open of
// the game's DOS days is native here: CreateFileW with share mode 0 keeps
// every other opener out (other nodes, the host game, any DOS or Windows
// program that uses share modes) until the handle is closed. A File keeps a
// C runtime descriptor over the handle, so fd() means the same on both
// systems; the calls below work on the handle under it.
#include <algorithm>
#include <cstdio>

#include "platform/descriptor.h"
#include "platform/file.h"
#include "platform/handle_win32.h"

namespace platform {

namespace {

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
  const DWORD method = whence == SEEK_END   ? FILE_END
                       : whence == SEEK_CUR ? FILE_CURRENT
                                            : FILE_BEGIN;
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

// Windows reads: no view is made there (a view held refuses another
// program's cut of the file, ERROR_USER_MAPPED_FILE, where Linux lets the
// cut through and the look falls back to the read).
bool look_mapped(int /*fd*/, size_t /*n*/,
                 const std::function<void(const unsigned char*)>& /*look*/) {
  return false;
}

}  // namespace descriptor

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
