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
    if (!WriteFile(h, p, chunk, &written, nullptr)) return false;
    if (written == 0) {
      SetLastError(ERROR_DISK_FULL);
      return false;
    }
    p += written;
    n -= written;
  }
  return true;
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

File File::open(const std::string& path, const char* mode, Status* status) {
  Status ignored;
  if (!status) status = &ignored;
  const OpenMode m = parse_open_mode(mode);
  if (!m.valid) {
    *status = Status::failed(Step::open, path, ERROR_INVALID_PARAMETER);
    return File();
  }
  // A plain open shares the file as a DOS "compatibility" open would: a
  // file another node holds deny-all cannot be opened meanwhile.
  // Never CREATE_ALWAYS: that empties the file before anyone could hold it.
  HANDLE h =
      create_regular(path, access_of(m), FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     m.must_exist ? OPEN_EXISTING : OPEN_ALWAYS);
  if (h == INVALID_HANDLE_VALUE) {
    *status = Status::failed(Step::open, path, GetLastError());
    return File();
  }
  if (m.truncate && !set_end(h, 0)) {
    *status = Status::failed(Step::truncate, path, GetLastError());
    CloseHandle(h);
    return File();
  }
  int fd = adopt(h, !m.write);
  if (fd < 0) {
    *status = Status::failed(Step::open, path, ERROR_TOO_MANY_OPEN_FILES);
    return File();
  }
  *status = Status();
  return File(fd, m.text, m.append, path);
}

File File::open_locked(const std::string& path, Access access, bool text, Status* status) {
  Status ignored;
  if (!status) status = &ignored;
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
    return File();
  }
  // Emptied only now that it is ours: another node may have been writing it.
  if (access == Access::create && !set_end(h, 0)) {
    *status = Status::failed(Step::truncate, path, static_cast<int>(GetLastError()));
    CloseHandle(h);
    return File();
  }
  int fd = adopt(h, read_only);
  if (fd < 0) {
    *status = Status::failed(Step::open, path, ERROR_TOO_MANY_OPEN_FILES);
    return File();
  }
  *status = Status();
  return File(fd, text, access == Access::append, path);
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
  if (fd_ < 0) return fail(Step::write, ERROR_INVALID_HANDLE);
  if (n == 0) return true;
  drop_read_buffer();
  HANDLE h = handle_of(fd_);
  const int64_t old_size = file_size(h);
  if (old_size < 0) return fail(Step::examine, last_os_error());
  if (append_) {
    LARGE_INTEGER zero{};
    if (!SetFilePointerEx(h, zero, nullptr, FILE_END)) return fail(Step::seek, last_os_error());
  }
  const int64_t start = position(h);
  if (start < 0) return fail(Step::seek, last_os_error());
  if (write_all(h, static_cast<const char*>(buf), n)) return true;
  fail(Step::write, last_os_error());
  // Disk full or a lost share: give back what this write added, so a
  // reader never meets half a record.
  if (file_size(h) > old_size) set_end(h, old_size);
  LARGE_INTEGER at;
  at.QuadPart = start;
  SetFilePointerEx(h, at, nullptr, FILE_BEGIN);
  return false;  // the write's own error stays in last_error_
}

bool File::seek(int64_t offset, int whence) {
  if (fd_ < 0) return fail(Step::seek, ERROR_INVALID_HANDLE);
  drop_read_buffer();
  eof_ = false;
  DWORD method = whence == SEEK_END ? FILE_END : whence == SEEK_CUR ? FILE_CURRENT : FILE_BEGIN;
  LARGE_INTEGER distance, at{};
  distance.QuadPart = offset;
  if (!SetFilePointerEx(handle_of(fd_), distance, &at, method)) {
    return fail(Step::seek, last_os_error());
  }
  return at.QuadPart >= 0 || fail(Step::seek, ERROR_NEGATIVE_SEEK);
}

int64_t File::tell() {
  if (fd_ < 0) {
    fail(Step::examine, ERROR_INVALID_HANDLE);
    return -1;
  }
  int64_t at = position(handle_of(fd_));
  if (at < 0) {
    fail(Step::examine, last_os_error());
    return -1;
  }
  return at - static_cast<int64_t>(rbuf_.size() - rpos_);
}

int64_t File::size() {
  const int64_t size = fd_ < 0 ? -1 : file_size(handle_of(fd_));
  if (size < 0) fail(Step::examine, fd_ < 0 ? ERROR_INVALID_HANDLE : last_os_error());
  return size;
}

bool File::truncate(int64_t size) {
  if (fd_ < 0) return fail(Step::resize, ERROR_INVALID_HANDLE);
  if (size < 0) return fail(Step::resize, ERROR_INVALID_PARAMETER);
  drop_read_buffer();
  eof_ = false;
  HANDLE h = handle_of(fd_);
  // SetEndOfFile cuts at the file pointer; the reader's position stays.
  const int64_t was = position(h);
  bool ok = was >= 0 && set_end(h, size);
  if (!ok) fail(Step::resize, last_os_error());
  LARGE_INTEGER back;
  back.QuadPart = was;
  if (was >= 0) SetFilePointerEx(h, back, nullptr, FILE_BEGIN);
  return ok;
}

bool File::sync() {
  if (fd_ < 0) return fail(Step::sync, ERROR_INVALID_HANDLE);
  return FlushFileBuffers(handle_of(fd_)) || fail(Step::sync, last_os_error());
}

bool File::modified_time(int64_t* seconds) {
  FILETIME written;
  if (fd_ < 0) return fail(Step::examine, ERROR_INVALID_HANDLE);
  if (!GetFileTime(handle_of(fd_), nullptr, nullptr, &written)) {
    return fail(Step::examine, last_os_error());
  }
  if (seconds) *seconds = epoch_seconds(written);
  return true;
}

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

bool File::rewrite(std::string_view old_content, std::string_view data) {
  if (fd_ < 0) return fail(Step::write, ERROR_INVALID_HANDLE);
  size_t same = 0;
  while (same < old_content.size() && same < data.size() && old_content[same] == data[same]) {
    ++same;
  }
  // Room for the growth first (setting the end of file allocates it): on a
  // full disk nothing has been overwritten yet.
  if (data.size() > old_content.size() && !truncate(static_cast<int64_t>(data.size()))) {
    const Status failure = last_error_;
    truncate(static_cast<int64_t>(old_content.size()));
    last_error_ = failure;
    return false;
  }
  if (!seek(static_cast<int64_t>(same), SEEK_SET) ||
      !write(data.data() + same, data.size() - same)) {
    // Put back what may have been overwritten; it fits in the old size.
    if (seek(static_cast<int64_t>(same), SEEK_SET)) {
      write_all(handle_of(fd_), old_content.data() + same, old_content.size() - same);
    }
    const Status failure = last_error_;  // the write's reason, not the repair's
    truncate(static_cast<int64_t>(old_content.size()));
    last_error_ = failure;
    return false;
  }
  return truncate(static_cast<int64_t>(data.size())) && sync();
}

void File::close() {
  if (fd_ >= 0) _close(fd_);  // closes the handle, and with it the share lock
  fd_ = -1;
  eof_ = false;
  rbuf_.clear();
  rpos_ = 0;
}

bool rename_replace(const std::string& from, const std::string& to, Status* status) {
  return MoveFileExW(widen(from).c_str(), widen(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ||
         report(status, Status::failed(Step::move, from, last_os_error()));
}

bool remove_file(const std::string& path, Status* status) {
  return DeleteFileW(widen(path).c_str()) ||
         report(status, Status::failed(Step::remove, path, last_os_error()));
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
  return remove_file(temp, status);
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
  bool ok = write_all(h, data.data(), data.size()) && FlushFileBuffers(h);
  DWORD err = ok ? ERROR_SUCCESS : GetLastError();
  if (!CloseHandle(h) && ok) {
    ok = false;
    err = GetLastError();
  }
  Status result = ok ? Status() : Status::failed(Step::temporary, temp, static_cast<int>(err));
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

}  // namespace platform
