// Files as the game's DOS heritage sees them: text streams with CR LF line
// ends, binary records, and exclusive (deny-all) opens shared between nodes.
//
// Every open, read and write of a file by the door, the utility and the
// tools goes through this class; the calls on names (exists, rename, remove,
// the case look-up) are the free functions below, the rights questions
// without an open platform/access.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/status.h"

namespace platform {

// What a deny-all open does with the file besides locking it.
enum class Access {
  read,      // for reading; the file must exist. Opened read/write under an
             // exclusive lock where allowed, else read-only under a shared one
  existing,  // read/write; the file must exist
  update,    // read/write; created when missing; never emptied
  append,    // read/write; created when missing; every write goes to the end
  create,    // read/write; created when missing; emptied (after the lock is held)
};

// An open file with an optional whole-file lock. Move-only; closing (or the
// destructor) releases the lock.
//
// Text mode: writes turn '\n' into CR LF; line reads behave like DOS text
// mode (CR LF and a lone LF are one line end, delivered as '\n' and counted
// as one character toward the width; Ctrl-Z ends the file).
//
// Every open takes regular files only: a FIFO, a device or a directory under
// the name fails like a missing file, at once (FIFOs and devices are opened
// without waiting, then refused), so no read ever waits on another program.
// Symbolic links are followed by the rule of resolve_links() below.
// How long a program waits for a file another program holds (a node, the
// host game, another installer), and the pause between tries.
inline constexpr int64_t kHeldWaitMs = 20000;
inline constexpr int kHeldRetryMs = 50;

// The DOS mode letters of a plain open ("r", "rb", "w+t", "a+b", ...) as
// the standard library's fopen took them; each system's File::open maps
// them to its own open. `valid` false for letters fopen would refuse.
struct OpenMode {
  bool valid = false;
  bool read = false;
  bool write = false;
  bool text = true;  // DOS streams are text unless "b" is given
  bool append = false;
  bool truncate = false;    // "w": emptied once open
  bool must_exist = false;  // "r": never created
};
OpenMode parse_open_mode(const char* mode);

// Room a reader of a text file leaves beyond the lines it uses at their full
// width: a few lines that run long still do not cost the lines after them.
inline constexpr size_t kTextReadMargin = 16 * 1024;
// The characters a reader of `lines` lines of at most `width` characters
// reads at most (File::read_cut_line with a budget): those lines at their
// full width with their line ends, and kTextReadMargin.
constexpr size_t text_budget(size_t lines, size_t width) {
  return lines * (width + 1) + kTextReadMargin;
}

class File {
 public:
  File() = default;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  // A plain open, as the standard library's fopen with the DOS mode letters:
  // "r", "rt", "rb", "r+b", "r+t", "w", "wt", "wb", "a", "at", "ab", "a+t".
  // Without "b" the stream is in text mode, as DOS streams are by default.
  // "w" empties the file with ftruncate after the open. No lock is taken.
  // When the exact name is absent, an existing name that matches without
  // regard to case is used (for writing as well, as DOS would find it); a
  // new file gets the name as given, mode 0666 less the umask.
  // Returns a closed File (is_open() false) on failure or an unknown mode;
  // *status (may be null) tells why.
  static File open(const std::string& path, const char* mode, Status* status = nullptr);

  // One attempt at an exclusive open: open(2), then an exclusive lock on the
  // whole file (open-file-description lock, POSIX lock as a fallback), then
  // ftruncate for Access::create. Access::read opens a file that may only
  // be read read-only under a shared lock instead; every other access needs
  // write permission and fails without it. `text` selects text mode for the
  // stream's reads and writes. *status (may be null): ok when opened and
  // locked; held only when the lock call met another's lock (EAGAIN/EACCES),
  // worth trying again; failed for every error of the open itself, EIO and
  // the rest, with the step and the system's error. The case lookup of
  // open() applies; a created file has mode 0666 less the umask.
  static File open_locked(const std::string& path, Access access, bool text, Status* status);

  // open_locked tried again while another program holds the file: a try
  // every kHeldRetryMs until the monotonic clock reaches `deadline_ms`,
  // `between_tries` (may be empty) run before each pause. Any other failure
  // ends the wait at once. *status (may be null) is the last try's.
  static File open_locked_waiting(const std::string& path, Access access, bool text,
                                  int64_t deadline_ms, Status* status,
                                  const std::function<void()>& between_tries = {});

  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  // Why the last failing call on this file failed: write, write_text, seek,
  // tell, size, truncate, sync, modified_time and rewrite report false (or
  // -1) and leave the step, the file's name as opened and the system's error
  // here (EBADF / ERROR_INVALID_HANDLE on a closed file). A read that meets
  // an error (EIO, say) looks like the end of the file to its caller, but
  // leaves Step::read here, so a caller that must tell the two apart can. A
  // successful call does not clear it; ok while no call has failed.
  const Status& last_error() const { return last_error_; }

  // Text line read, like DOS fgets(buf, width + 1, f): at most `width`
  // characters, stopping after a line end, which is kept as '\n'. Returns
  // false when nothing was read (end of file or error); `out` is then left
  // as it was.
  bool read_line(std::string& out, size_t width);
  // Discards the rest of the current line, line end included. Used after a
  // read_line that stopped at its width.
  void skip_line();
  // read_line, then the rest of a line longer than `width` skipped, so it
  // cannot pass for a line of its own: how every reader of the board's and
  // the game's text files takes a line (the DOS readers' fgets into a fixed
  // buffer, then a skip to the line end).
  bool read_cut_line(std::string& out, size_t width);
  // read_cut_line reading no more than `budget` characters of the file for
  // the line (the line, its end, a skipped rest), which are counted off
  // `budget`. False at the end of the file, or once the budget is spent.
  // A reader gives itself text_budget() of the lines it uses, so that a huge
  // file (a sparse gigabyte, a line that never ends) costs no more than a
  // small one.
  bool read_cut_line(std::string& out, size_t width, size_t& budget);

  // Adds `addition` (bytes as stored: CR LF line ends) at the end of the
  // text of the file open for reading and writing, by the rule of
  // text_end.h: before the first Ctrl-Z of its last kTextEndSearch bytes, the
  // Ctrl-Z and what follows kept after it; at the end of the file when they
  // hold none. `end_open_line` as for with_text_added. Only the bytes from
  // the end of the text on are written. On failure (a full disk) the file is
  // put back as it was (the bytes written over fit in its old size) and
  // false returned, the reason in last_error(). Does not sync.
  bool add_to_text(std::string_view addition, bool end_open_line);

  // Binary read: up to n bytes as stored, whatever the mode (no CR LF or
  // Ctrl-Z handling); returns the count (short at end of file or on an
  // error; last_error() tells which).
  size_t read(void* buf, size_t n);
  // The first of the file's records of `record_size` bytes, counted from
  // its start, that `pick` takes: pick(records, count) is given `count`
  // whole records one after the other and returns the index among them of
  // the one it takes, or `count` to go on. The number of that record from
  // 0, or -1 when it takes none; *whole_records (may be null) the whole
  // records before it, or all of them (a torn record at the end is never
  // offered). A file over kReadBlock is looked at in place where the
  // system allows (mapped: descriptor.h), else read kReadBlock at a time;
  // `pick` may then be offered the same records again, from the start, and
  // must hold nothing a jump out of it would leak (no allocation, no lock).
  // A read error ends the search as the end of the file does, with
  // Step::read in last_error(). The position afterwards is unspecified.
  static constexpr size_t kReadBlock = 64 * 1024;
  // The test seam: false keeps find_record to its reads everywhere, as on
  // a file system that other machines share.
  static void allow_mapped_search(bool allowed);
  int64_t find_record(size_t record_size,
                      const std::function<size_t(const unsigned char*, size_t)>& pick,
                      int64_t* whole_records);

  // Writes all n bytes or reports false; a short write (disk full) is cut
  // back to the file's size before the call, so no torn record stays behind
  // (bytes overwritten inside the old size cannot be given back).
  bool write(const void* buf, size_t n);
  // Text write: '\n' becomes CR LF in text mode; as write() otherwise.
  bool write_text(std::string_view text);

  bool seek(int64_t offset, int whence);
  int64_t tell();
  int64_t size();
  // Cuts the file (or extends it with zero bytes) to `size` bytes through
  // this descriptor, so a lock held on it stays held; a second open of a
  // locked file would lose a POSIX lock when closed. Unread buffered data is
  // dropped; the position stays where the reader was (past the new end
  // after a cut, where the next write would leave a gap: seek first).
  bool truncate(int64_t size);
  bool sync();
  void close();

  // The last modification time, in seconds since the epoch; false when the
  // file cannot be examined.
  bool modified_time(int64_t* seconds);
  // True while `path` still names this open file (no rename or removal put
  // another file, or none, under the name since the open).
  bool still_named(const std::string& path);
  // Makes the file hold `data` instead of `old_content` (what it holds now)
  // through this descriptor: the bytes both share at the start stay, the
  // rest is written in place and the file cut to the new length, so it
  // keeps its owner, mode and links. Room for growth is reserved before
  // anything is overwritten; if a write still fails, the old bytes are put
  // back as far as possible and false is returned.
  bool rewrite(std::string_view old_content, std::string_view data);

 private:
  File(int fd, bool text, bool append, std::string path);
  bool fill();
  // Remembers a failure in last_error_; returns false.
  bool fail(Step step, int os_error);
  void drop_read_buffer();
  // The next byte without taking it; -1 at the end of the data.
  int peek_byte();
  // The next character as a reader sees it: in text mode CR LF comes as
  // '\n' and a Ctrl-Z ends the file. -1 at the end.
  int get_char();

  int fd_ = -1;
  bool text_ = false;
  bool append_ = false;
  bool eof_ = false;
  // Read buffer (reads are buffered; any write or seek drops it).
  std::string rbuf_;
  size_t rpos_ = 0;
  std::string path_;
  Status last_error_;
};

// The calls on names below report false on failure and, when `status` is
// given, why: the step, the name and the system's error.

bool file_exists(const std::string& path);
bool is_directory(const std::string& path);
// The last modification time of `path` (followed through symbolic links),
// in seconds since the epoch; false when the file cannot be examined.
bool modified_time(const std::string& path, int64_t* seconds, Status* status = nullptr);

// When `path` does not exist, the entry of its directory whose name matches
// its last component without regard to case; else `path` itself.
std::string resolve_case(const std::string& path);

// The name an open of `path` finally reaches: the case lookup of
// resolve_case(), then symbolic links followed one by one (a relative link
// from its own directory). With root rights a link is followed only when it
// belongs to root, in every directory: a link another user planted, the
// owner of the directory holding it included, never leads a write to a
// file of the system, nor a read of one to a caller's screen. Without root
// rights every link is followed. False when a link is refused or the chain
// is too long (Step::follow with EACCES or ELOOP).
bool resolve_links(const std::string& path, std::string* target, Status* status = nullptr);

// Gives a file that this run has just created, open in `file`, the owner
// and group of the directory `owner_directory` when the program runs with
// root rights: a sysop who runs the utility as root in the host game's
// directory leaves files that the board's user, who owns that directory and
// runs the game and the door, can still write. Without root rights a new
// file is its creator's, as the system makes it, and nothing is done; on
// Windows a new file takes its folder's security itself. *status (may be
// null) on false: Step::owner with the system's error (the directory cannot
// be examined, or the file system takes no owner).
bool give_new_file(File& file, const std::string& owner_directory, Status* status = nullptr);

// Removes `temp_name` beside the file `path` finally names (the temporary of
// an earlier run that was killed), unless another process holds the file's
// lock right now (a save in progress). Returns true when nothing is left;
// else *status tells why (held while another holds the lock).
bool remove_leftover_temporary(const std::string& path, const std::string& temp_name,
                               Status* status = nullptr);

// Writes `data` to `path` through a temporary file beside it, synced and
// renamed over the old one: the file is either the old one or the new one.
// The new file keeps the old one's permissions (a new one: 0666 less the
// umask); on failure the temporary file is removed and false returned.
bool replace_file_atomically(const std::string& path, std::string_view data);

// As above, through the temporary file `temp_path`, a name the caller
// chooses (a program's documented temporary name, say). It must lie in the
// directory of `path`, so the rename is one step on one file system (and
// differ from `path`; the same name is refused as a failed temporary). A file
// left at `temp_path` by an earlier run is removed first, then the
// temporary is created anew (never written through an existing name or a
// symbolic link). The new file keeps the old one's permissions; on failure
// the temporary is removed, `path` is unchanged and *status (may be null)
// tells which step failed (Step::temporary or Step::rename) and why.
bool replace_file_atomically(const std::string& path, std::string_view data,
                             const std::string& temp_path, Status* status = nullptr);

// Saves `data` as the whole of the file open (and locked, read/write or
// read-only) in `file`, whose name is `target` (from resolve_links()) and
// which now holds `old_content`. The new file is written to `temp_name`
// beside `target` (a leftover there is removed first), given the old one's
// owner, group and mode, synced and renamed over `target` while `file`
// keeps its lock. Where that cannot be done (the directory may not be
// written, the owner or group cannot be given, the file has other hard
// links) the file is rewritten in place instead (File::rewrite), so it
// never ends up with another owner or without its links. Any other failure
// to create the temporary (something else in its way) is reported. *status
// (may be null) on failure: Step::temporary when the temporary could not be
// written or synced, Step::rename when it could not replace the file,
// Step::in_place when the in-place rewrite failed, with the system's error;
// in each case the file is as it was (as far as a failed in-place write
// allows).
bool replace_locked_file(File& file, const std::string& target, std::string_view old_content,
                         std::string_view data, const std::string& temp_name,
                         Status* status = nullptr);

}  // namespace platform
