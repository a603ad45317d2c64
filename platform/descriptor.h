// The few calls on an open file that File is built on, one source per
// system: descriptor_posix.cpp (open(2) and its lock, read, write, lseek,
// fstat, ftruncate, fsync) and descriptor_win32.cpp (CreateFileW and its
// share mode, the handle under a C runtime descriptor). Everything File does
// with them, the read buffer, a short write cut back, the rewrite in place,
// is written once, in file.cpp. Only File and the save through a temporary
// (replace.cpp, which writes and syncs its temporary with them) use this
// header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/file.h"
#include "platform/status.h"

namespace platform::descriptor {

// The system's errors File reports on its own account.
extern const int kBadDescriptor;    // a call on a closed file (EBADF)
extern const int kInvalidArgument;  // a mode or size no call takes (EINVAL)
extern const int kDiskFull;         // a write that took no byte at all (ENOSPC)

// The opens, as File::open and File::open_locked describe them: the
// descriptor, or -1 with *status telling why.
int open_plain(const std::string& path, const OpenMode& mode, Status* status);
int open_locked(const std::string& path, Access access, Status* status);

// Each call below returns 0 or the system's error. A call a signal
// interrupted is made again.

// Up to n bytes from the position; *got 0 at the end of the file.
int read_some(int fd, void* buf, size_t n, size_t* got);
// Some of the n bytes at the position (at the end, for an append open);
// *put may be less than n, 0 when nothing more fits.
int write_some(int fd, const void* buf, size_t n, size_t* put);
// All n bytes, or the error of the write that stopped (kDiskFull when one
// took nothing); what was written before it stays.
int write_all(int fd, const char* p, size_t n);
// Moves the position as lseek does; *at (may be null) the new position.
int seek(int fd, int64_t offset, int whence, int64_t* at);
int size(int fd, int64_t* bytes);
// Cuts or extends the file to `bytes`; the position stays where it was.
int set_size(int fd, int64_t bytes);
// Room on the disk for the file to grow from `old_size` to `new_size`
// before anything is written, so a full disk shows before the old bytes
// are touched. 0 too where the file system cannot say.
int reserve(int fd, int64_t old_size, int64_t new_size);
int sync(int fd);
int modified_time(int fd, int64_t* seconds);
void close(int fd);

// Runs look(bytes) on the file's first n bytes, mapped read-only, in place
// of reading them: true when it ran to its end. False where a read must
// serve instead, `look` then not run or abandoned part way: a file system
// that other machines write (local_fs_posix.h), a mapping the system
// refused, a file cut shorter by another program during the look (its
// bytes past the new end fault; descriptor_map_posix.cpp). `look` must hold
// nothing a jump out of it would leak: no allocation, no lock. Windows
// never maps.
bool look_mapped(int fd, size_t n, const std::function<void(const unsigned char*)>& look);

}  // namespace platform::descriptor
