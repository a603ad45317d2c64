// Files on Windows. The deny-all open of the game's DOS days is native here:
// CreateFileW with share mode 0 keeps every other opener out (other nodes,
// the host game, any DOS or Windows program that uses share modes) until the
// handle is closed. A File keeps a C runtime descriptor over the handle, so
// fd() means the same on both systems.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "platform/file.h"
#include "platform/win32_text.h"

namespace platform {

namespace {

constexpr size_t kBufferSize = 4096;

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

bool set_end(HANDLE h, int64_t size) {
  LARGE_INTEGER at;
  at.QuadPart = size;
  return SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && SetEndOfFile(h);
}

int64_t position(HANDLE h) {
  LARGE_INTEGER zero{}, at{};
  return SetFilePointerEx(h, zero, &at, FILE_CURRENT) ? at.QuadPart : -1;
}

int64_t file_size(HANDLE h) {
  LARGE_INTEGER size{};
  return GetFileSizeEx(h, &size) ? size.QuadPart : -1;
}

bool write_all(HANDLE h, const char* p, size_t n) {
  while (n > 0) {
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(n, 1 << 20));
    DWORD written = 0;
    if (!WriteFile(h, p, chunk, &written, nullptr) || written == 0) return false;
    p += written;
    n -= written;
  }
  return true;
}

// How a plain open's mode letters map to the Win32 open.
struct Mode {
  bool valid = false;
  DWORD access = 0;
  DWORD disposition = 0;
  bool text = true;  // DOS streams are text unless "b" is given
  bool append = false;
  bool truncate = false;
};

Mode mode_of(const char* mode) {
  Mode m;
  if (!mode || !*mode) return m;
  bool plus = false;
  for (const char* p = mode + 1; *p; ++p) {
    if (*p == '+') {
      plus = true;
    } else if (*p == 'b' || *p == 't') {
      m.text = *p == 't';
    } else {
      return m;
    }
  }
  const DWORD both = GENERIC_READ | GENERIC_WRITE;
  if (mode[0] == 'r') {
    m.access = plus ? both : GENERIC_READ;
    m.disposition = OPEN_EXISTING;
  } else if (mode[0] == 'w' || mode[0] == 'a') {
    m.access = plus ? both : GENERIC_WRITE;
    m.disposition = OPEN_ALWAYS;  // never CREATE_ALWAYS: that empties before we hold it
    m.truncate = mode[0] == 'w';
    m.append = mode[0] == 'a';
  } else {
    return m;
  }
  m.valid = true;
  return m;
}

// Another opener holds the file: the only failure worth another try.
bool held_by_another(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

}  // namespace

File File::open(const std::string& path, const char* mode) {
  Mode m = mode_of(mode);
  if (!m.valid) return File();
  // A plain open shares the file as a DOS "compatibility" open would: a
  // file another node holds deny-all cannot be opened meanwhile.
  HANDLE h =
      create(path, m.access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, m.disposition);
  if (h != INVALID_HANDLE_VALUE && m.truncate && !set_end(h, 0)) {
    CloseHandle(h);
    return File();
  }
  int fd = adopt(h, m.access == GENERIC_READ);
  return fd < 0 ? File() : File(fd, m.text, m.append);
}

File File::open_locked(const std::string& path, Access access, bool text, OpenStatus* status) {
  OpenStatus ignored;
  if (!status) status = &ignored;
  *status = OpenStatus::failed;
  const DWORD disposition = access == Access::existing ? OPEN_EXISTING : OPEN_ALWAYS;
  bool read_only = false;
  HANDLE h = create(path, GENERIC_READ | GENERIC_WRITE, 0, disposition);
  DWORD error = h == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
  if (error == ERROR_ACCESS_DENIED && access == Access::existing) {
    // A file we may only read: read-only, still denying writes to others.
    h = create(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    error = h == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
    read_only = true;
  }
  if (h == INVALID_HANDLE_VALUE) {
    if (held_by_another(error)) *status = OpenStatus::held;
    return File();
  }
  // Emptied only now that it is ours: another node may have been writing it.
  if (access == Access::create && !set_end(h, 0)) {
    CloseHandle(h);
    return File();
  }
  int fd = adopt(h, read_only);
  if (fd < 0) return File();
  *status = OpenStatus::ok;
  return File(fd, text, access == Access::append);
}

bool File::fill() {
  rbuf_.resize(kBufferSize);
  rpos_ = 0;
  DWORD n = 0;
  if (!ReadFile(handle_of(fd_), rbuf_.data(), kBufferSize, &n, nullptr)) n = 0;
  rbuf_.resize(n);
  return n > 0;
}

void File::drop_read_buffer() {
  size_t unread = rbuf_.size() - rpos_;
  if (unread > 0) {
    LARGE_INTEGER back;
    back.QuadPart = -static_cast<int64_t>(unread);
    SetFilePointerEx(handle_of(fd_), back, nullptr, FILE_CURRENT);
  }
  rbuf_.clear();
  rpos_ = 0;
}

// Through the read buffer: the reads of a record or two that the game
// makes gain nothing from a path of their own.
size_t File::read(void* buf, size_t n) {
  if (fd_ < 0) return 0;
  char* p = static_cast<char*>(buf);
  size_t done = 0;
  while (done < n && (rpos_ < rbuf_.size() || fill())) {
    size_t take = std::min(n - done, rbuf_.size() - rpos_);
    std::memcpy(p + done, rbuf_.data() + rpos_, take);
    rpos_ += take;
    done += take;
  }
  return done;
}

bool File::write(const void* buf, size_t n) {
  if (fd_ < 0) return false;
  if (n == 0) return true;
  drop_read_buffer();
  HANDLE h = handle_of(fd_);
  const int64_t old_size = file_size(h);
  if (old_size < 0) return false;
  if (append_) {
    LARGE_INTEGER zero{};
    if (!SetFilePointerEx(h, zero, nullptr, FILE_END)) return false;
  }
  const int64_t start = position(h);
  if (start < 0) return false;
  if (write_all(h, static_cast<const char*>(buf), n)) return true;
  // Disk full or a lost share: give back what this write added, so a
  // reader never meets half a record.
  if (file_size(h) > old_size) set_end(h, old_size);
  LARGE_INTEGER at;
  at.QuadPart = start;
  SetFilePointerEx(h, at, nullptr, FILE_BEGIN);
  return false;
}

bool File::seek(int64_t offset, int whence) {
  if (fd_ < 0) return false;
  drop_read_buffer();
  eof_ = false;
  DWORD method = whence == SEEK_END ? FILE_END : whence == SEEK_CUR ? FILE_CURRENT : FILE_BEGIN;
  LARGE_INTEGER distance, at{};
  distance.QuadPart = offset;
  return SetFilePointerEx(handle_of(fd_), distance, &at, method) && at.QuadPart >= 0;
}

int64_t File::tell() {
  if (fd_ < 0) return -1;
  int64_t at = position(handle_of(fd_));
  if (at < 0) return -1;
  return at - static_cast<int64_t>(rbuf_.size() - rpos_);
}

int64_t File::size() { return fd_ < 0 ? -1 : file_size(handle_of(fd_)); }

bool File::truncate(int64_t size) {
  if (fd_ < 0 || size < 0) return false;
  drop_read_buffer();
  eof_ = false;
  HANDLE h = handle_of(fd_);
  // SetEndOfFile cuts at the file pointer; the reader's position stays.
  const int64_t was = position(h);
  bool ok = was >= 0 && set_end(h, size);
  LARGE_INTEGER back;
  back.QuadPart = was;
  if (was >= 0) SetFilePointerEx(h, back, nullptr, FILE_BEGIN);
  return ok;
}

bool File::sync() { return fd_ >= 0 && FlushFileBuffers(handle_of(fd_)); }

void File::close() {
  if (fd_ >= 0) _close(fd_);  // closes the handle, and with it the share lock
  fd_ = -1;
  eof_ = false;
  rbuf_.clear();
  rpos_ = 0;
}

bool rename_replace(const std::string& from, const std::string& to) {
  return MoveFileExW(widen(from).c_str(), widen(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

bool remove_file(const std::string& path) { return DeleteFileW(widen(path).c_str()); }

bool file_exists(const std::string& path) {
  return GetFileAttributesW(widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool is_directory(const std::string& path) {
  DWORD attributes = GetFileAttributesW(widen(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool modified_time(const std::string& path, int64_t* seconds) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(widen(path).c_str(), GetFileExInfoStandard, &data)) return false;
  // FILETIME counts 100 ns steps since 1601-01-01.
  ULARGE_INTEGER t;
  t.LowPart = data.ftLastWriteTime.dwLowDateTime;
  t.HighPart = data.ftLastWriteTime.dwHighDateTime;
  if (seconds) *seconds = static_cast<int64_t>(t.QuadPart / 10000000ULL) - 11644473600LL;
  return true;
}

// Windows names are blind to case already.
std::string resolve_case(const std::string& path) { return path; }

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
                    std::string_view data, ReplaceError* error) {
  bool ok = write_all(h, data.data(), data.size()) && FlushFileBuffers(h);
  ok = CloseHandle(h) && ok;
  ReplaceError failed = ok ? ReplaceError::none : ReplaceError::temporary;
  if (ok) {
    const std::wstring to = widen(target), from = widen(temp);
    const DWORD old_attributes = GetFileAttributesW(to.c_str());
    bool placed = GetFileAttributesW(to.c_str()) != INVALID_FILE_ATTRIBUTES &&
                  ReplaceFileW(to.c_str(), from.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                               nullptr, nullptr);
    if (!placed)
      placed =
          MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!placed) failed = ReplaceError::rename;
    // Not every file system keeps them through the replace (Wine's does not).
    constexpr DWORD kKept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                            FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
    if (placed && old_attributes != INVALID_FILE_ATTRIBUTES &&
        (GetFileAttributesW(to.c_str()) & kKept) != (old_attributes & kKept)) {
      SetFileAttributesW(to.c_str(),
                         (old_attributes & kKept) ? old_attributes & kKept : FILE_ATTRIBUTE_NORMAL);
    }
  }
  if (error) *error = failed;
  if (failed != ReplaceError::none) {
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
                             const std::string& temp_path, ReplaceError* error) {
  // Removing a leftover at `temp_path` must never remove the file itself.
  HANDLE h = INVALID_HANDLE_VALUE;
  if (CompareStringOrdinal(widen(temp_path).c_str(), -1, widen(path).c_str(), -1, TRUE) !=
      CSTR_EQUAL) {
    h = create_new(temp_path);
    if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS &&
        DeleteFileW(widen(temp_path).c_str())) {
      h = create_new(temp_path);
    }
  }
  if (h == INVALID_HANDLE_VALUE) {
    if (error) *error = ReplaceError::temporary;
    return false;
  }
  return finish_replace(h, temp_path, path, data, error);
}

}  // namespace platform
