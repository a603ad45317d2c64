// What File does the same on every system, over the few calls of
// descriptor.h each system gives: the opens' outcome, the read buffer and
// the DOS text stream over it (CR LF line ends, Ctrl-Z at the end), the
// write that is cut back when the disk fills, and the rewrite in place.
#include "platform/file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/clock.h"
#include "platform/descriptor.h"
#include "platform/text_end.h"

namespace platform {

namespace {

// Also the threshold in read(): a request with at least this much still missing goes straight to
// the caller's memory.
constexpr size_t kBufferSize = 4096;
constexpr size_t kSkipPiece = 4096;  // the rest of a long line is skipped this much at a time
// One switch for the whole process, not one per File: allow_mapped_search() changes it for every
// find_record() that follows.
bool mapped_search = true;

}  // namespace

// Loops because one write_some() may take only part of the bytes. A call that succeeds but takes
// nothing is reported as kDiskFull, since retrying it could loop forever. Bytes put before an
// error stay in the file, so undoing them is left to the caller.
int descriptor::write_all(int fd, const char* p, size_t n) {
  while (n > 0) {
    size_t put = 0;
    if (int err = write_some(fd, p, n, &put); err != 0) return err;
    if (put == 0) return kDiskFull;
    p += put;
    n -= put;
  }
  return 0;
}

// The offset of the first Ctrl-Z, or the whole length when there is none: "AB", Ctrl-Z, "C" gives
// 2. Later marks do not count.
size_t text_length(std::string_view bytes) {
  const size_t end = bytes.find(kTextEndMark);
  return end == std::string_view::npos ? bytes.size() : end;
}

namespace {

// What with_text_added(bytes, ...) holds from text_length(bytes) on: the
// only bytes an addition changes.
std::string added_after_text(std::string_view bytes, std::string_view addition,
                             bool end_open_line) {
  const size_t end = text_length(bytes);
  std::string out;
  // The test of end > 0 comes before the index and also keeps an empty text from starting with a
  // blank line. With end_open_line, "abc" then Ctrl-Z plus the addition "x" gives CR LF, "x",
  // Ctrl-Z from offset 3 on; a text that already ends in '\n' gets no extra line end.
  if (end_open_line && end > 0 && bytes[end - 1] != '\n') out = "\r\n";
  out += addition;
  out += bytes.substr(end);
  return out;
}

}  // namespace

// Shares added_after_text() with File::add_to_text(), so a change to the rule there reaches both
// the in-memory and the on-disk result.
std::string with_text_added(std::string_view bytes, std::string_view addition, bool end_open_line) {
  return std::string(bytes.substr(0, text_length(bytes))) +
         added_after_text(bytes, addition, end_open_line);
}

// `valid` is set only at the very end, so each early return hands back a refused mode, even if
// some flags were already filled in. "r+b" passes through as read, write, must_exist and not text.
OpenMode parse_open_mode(const char* mode) {
  OpenMode m;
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
  switch (mode[0]) {
    case 'r':
      m.read = true;
      m.must_exist = true;
      break;
    case 'w':
      m.write = true;
      m.truncate = true;
      break;
    case 'a':
      m.write = true;
      m.append = true;
      break;
    default:
      return m;
  }
  // '+' adds only the missing direction; what the first letter chose stays, so "r+" still needs an
  // existing file and "w+" still empties it.
  if (plus) m.read = m.write = true;
  m.valid = true;
  return m;
}

File File::open(const std::string& path, const char* mode, Status* status) {
  Status ignored;
  if (!status) status = &ignored;
  const OpenMode m = parse_open_mode(mode);
  if (!m.valid) {
    *status = Status::failed(Step::open, path, descriptor::kInvalidArgument);
    return File();
  }
  const int fd = descriptor::open_plain(path, m, status);
  if (fd < 0) return File();
  *status = Status();
  return File(fd, m.text, m.append, path);
}

File File::open_locked(const std::string& path, Access access, bool text, Status* status) {
  Status ignored;
  if (!status) status = &ignored;
  const int fd = descriptor::open_locked(path, access, status);
  if (fd < 0) return File();
  *status = Status();
  return File(fd, text, access == Access::append, path);
}

File File::open_locked_waiting(const std::string& path, Access access, bool text,
                               int64_t deadline_ms, Status* status,
                               const std::function<void()>& between_tries) {
  Status ignored;
  if (!status) status = &ignored;
  for (;;) {
    File file = open_locked(path, access, text, status);
    if (status->ok() && file.is_open()) return file;
    // The deadline is tested after a try, so one attempt is made even when it has already passed.
    // With a deadline 100 ms away and tries that take no time, the attempts fall at 0, 50 and 100
    // ms, and the third one ends the wait. The status left is that of the last attempt.
    if (!status->held() || clock().monotonic_ms() >= deadline_ms) return File();
    if (between_tries) between_tries();
    clock().sleep_ms(kHeldRetryMs);
  }
}

File::File(int fd, bool text, bool append, std::string path)
    : fd_(fd), text_(text), append_(append), path_(std::move(path)) {}

// Always false, so a caller can record the failure and return it in one statement.
bool File::fail(Step step, int os_error) {
  last_error_ = Status::failed(step, path_, os_error);
  return false;
}

// The default member values give this object fd_ -1 before the assignment runs, so the close()
// inside it has nothing to close.
File::File(File&& other) noexcept { *this = std::move(other); }

File& File::operator=(File&& other) noexcept {
  // Without this test a self-move would close the descriptor it is meant to keep.
  if (this != &other) {
    close();
    // The source is left at -1, so its destructor cannot close the descriptor that now belongs
    // here. The read buffer has to travel along, because the system's position is already past the
    // unread bytes in it.
    fd_ = std::exchange(other.fd_, -1);
    text_ = other.text_;
    append_ = other.append_;
    eof_ = other.eof_;
    rbuf_ = std::move(other.rbuf_);
    rpos_ = std::exchange(other.rpos_, 0);
    other.rbuf_.clear();
    path_ = std::move(other.path_);
    last_error_ = std::exchange(other.last_error_, Status());
  }
  return *this;
}

File::~File() { close(); }

int File::peek_byte() {
  if (rpos_ >= rbuf_.size() && !fill()) return -1;
  // The cast keeps a stored 0xFF byte apart from the -1 that means no data.
  return static_cast<unsigned char>(rbuf_[rpos_]);
}

int File::get_char() {
  if (fd_ < 0 || eof_) return -1;
  int c = peek_byte();
  if (c < 0) return -1;
  if (!text_) {
    ++rpos_;
    return c;
  }
  if (c ==
      static_cast<unsigned char>(kTextEndMark)) {  // stays unread: the file ends here until a seek
    // The flag makes further character reads stop at once; seek(), truncate() and close() clear
    // it.
    eof_ = true;
    return -1;
  }
  ++rpos_;
  // The peek may refill the buffer when CR was its last byte, so a pair split across two fills is
  // still joined. This is safe because c already holds the CR. A CR without LF is delivered as it
  // is.
  if (c == '\r' && peek_byte() == '\n') {
    ++rpos_;
    return '\n';
  }
  return c;
}

// The line is gathered in a local string, so `out` changes only on success. A width of 0 reads
// nothing and returns false.
bool File::read_line(std::string& out, size_t width) {
  std::string line;
  while (line.size() < width) {
    int c = get_char();
    if (c < 0) break;
    line.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  if (line.empty()) return false;
  out = std::move(line);
  return true;
}

void File::skip_line() {
  int c;
  do {
    c = get_char();
  } while (c >= 0 && c != '\n');
}

bool File::read_cut_line(std::string& out, size_t width) {
  if (!read_line(out, width)) return false;
  if (out.back() != '\n') skip_line();  // cut at the width (at the end: nothing left)
  return true;
}

bool File::read_cut_line(std::string& out, size_t width, size_t& budget) {
  std::string line;
  // With width 80 and budget 100, a line of 200 characters yields its first 80, then 20 more are
  // skipped and the budget is 0. The call still returns true; the next one returns false, so the
  // unread rest is never taken for a line.
  if (budget == 0 || !read_line(line, std::min(width, budget))) return false;
  budget -= line.size();
  bool ended = line.back() == '\n';
  std::string rest;
  while (!ended && budget > 0 && read_line(rest, std::min(kSkipPiece, budget))) {
    budget -= rest.size();
    ended = rest.back() == '\n';
  }
  out = std::move(line);
  return true;
}

bool File::add_to_text(std::string_view addition, bool end_open_line) {
  const int64_t size = this->size();
  if (size < 0) return false;
  // Only the last kTextEndSearch bytes are searched; a shorter file is taken whole from offset 0.
  const int64_t start = std::max<int64_t>(0, size - static_cast<int64_t>(kTextEndSearch));
  std::string tail(static_cast<size_t>(size - start), '\0');
  if (!seek(start, SEEK_SET) || read(tail.data(), tail.size()) != tail.size()) {
    if (last_error_.ok()) fail(Step::read, descriptor::kInvalidArgument);  // shrunk meanwhile
    return false;
  }
  // Only the bytes from the end of the text on are built and written.
  const size_t end = text_length(tail);
  const std::string added = added_after_text(tail, addition, end_open_line);
  const int64_t at = start + static_cast<int64_t>(end);
  if (!seek(at, SEEK_SET)) return false;
  if (write(added.data(), added.size())) return true;
  // write() gave back what it added past the old size; what it wrote over
  // (the Ctrl-Z and the bytes after it) goes back in place, where it fits.
  const Status failure = last_error_;
  if (end < tail.size() && seek(at, SEEK_SET)) {
    // Goes to the descriptor directly: write() would run its own cut-back and record its own
    // error.
    descriptor::write_all(fd_, tail.data() + end, tail.size() - end);
  }
  truncate(size);
  // The seek and truncate of the repair can record errors of their own; the caller is to see the
  // one that stopped the addition.
  last_error_ = failure;
  return false;
}

bool File::write_text(std::string_view text) {
  if (!text_) return write(text.data(), text.size());
  std::string out;
  out.reserve(text.size() + text.size() / 16 + 2);
  for (char c : text) {
    // Each '\n' gets a CR whatever stands before it, so text passed in with CR LF already would be
    // stored as CR CR LF.
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return write(out.data(), out.size());
}

// Replaces the buffer, so it may be called only when every buffered byte has been taken. False
// means end of file or an error; only the error leaves a mark in last_error_.
bool File::fill() {
  rbuf_.resize(kBufferSize);
  rpos_ = 0;
  size_t got = 0;
  const int err = descriptor::read_some(fd_, rbuf_.data(), kBufferSize, &got);
  rbuf_.resize(err == 0 ? got : 0);
  if (err != 0) fail(Step::read, err);
  return !rbuf_.empty();
}

void File::drop_read_buffer() {
  const size_t unread = rbuf_.size() - rpos_;
  // The system's position is ahead of the reader by the unread bytes. After a fill of 4096 with
  // 100 taken, it moves back 3996, so the next write or relative seek starts where the reader
  // really is.
  if (unread > 0) descriptor::seek(fd_, -static_cast<int64_t>(unread), SEEK_CUR, nullptr);
  rbuf_.clear();
  rpos_ = 0;
}

size_t File::read(void* buf, size_t n) {
  if (fd_ < 0) {
    if (n > 0) fail(Step::read, descriptor::kBadDescriptor);
    return 0;
  }
  char* p = static_cast<char*>(buf);
  size_t done = 0;
  while (done < n) {
    // Buffered bytes go first, as they come before the system's position. Only once they are used
    // up may a large remainder be read directly.
    if (rpos_ < rbuf_.size()) {
      const size_t take = std::min(n - done, rbuf_.size() - rpos_);
      std::memcpy(p + done, rbuf_.data() + rpos_, take);
      rpos_ += take;
      done += take;
    } else if (n - done >= kBufferSize) {  // a large read skips the buffer
      size_t got = 0;
      if (int err = descriptor::read_some(fd_, p + done, n - done, &got); err != 0) {
        fail(Step::read, err);
        break;
      }
      if (got == 0) break;
      done += got;
    } else if (!fill()) {
      break;
    }
  }
  return done;
}

void File::allow_mapped_search(bool allowed) { mapped_search = allowed; }

int64_t File::find_record(size_t record_size,
                          const std::function<size_t(const unsigned char*, size_t)>& pick,
                          int64_t* whole_records) {
  int64_t ignored = 0;
  int64_t& whole = whole_records ? *whole_records : ignored;
  whole = 0;
  if (record_size == 0) return -1;
  drop_read_buffer();
  const int64_t bytes = size();
  if (mapped_search && bytes > static_cast<int64_t>(kReadBlock)) {
    const auto records = static_cast<uint64_t>(bytes) / record_size;
    // Keeps the byte length within size_t, which may be narrower than the 64-bit file size; larger
    // files fall through to the block reads.
    if (records * record_size <= SIZE_MAX) {
      const auto count = static_cast<size_t>(records);
      size_t at = count;
      // A false return discards whatever pick chose, and the search starts again from the first
      // record below.
      if (descriptor::look_mapped(fd_, count * record_size,
                                  [&](const unsigned char* p) { at = pick(p, count); })) {
        whole = static_cast<int64_t>(at < count ? at : count);
        return at < count ? static_cast<int64_t>(at) : -1;
      }
    }
  }
  if (!seek(0, SEEK_SET)) return -1;
  // The block holds whole records, so none is split between two reads: 100-byte records give 655
  // per block, 65500 bytes. A record larger than kReadBlock still gets a block of one.
  std::string block(std::max<size_t>(1, kReadBlock / record_size) * record_size, '\0');
  const auto* data = reinterpret_cast<const unsigned char*>(block.data());
  for (;;) {
    const size_t got = read(block.data(), block.size());
    const size_t records = got / record_size;
    const size_t at = pick(data, records);
    // `whole` counts the records of earlier blocks, so with 655 per block, index 3 in the second
    // block is record 658.
    if (at < records) return whole += static_cast<int64_t>(at);
    whole += static_cast<int64_t>(records);
    if (got < block.size()) return -1;  // the end (a torn tail never offered), or an error
  }
}

bool File::write(const void* buf, size_t n) {
  if (fd_ < 0) return fail(Step::write, descriptor::kBadDescriptor);
  if (n == 0) return true;
  // Must come before the position is taken below, or the write would land after bytes the reader
  // has not yet seen.
  drop_read_buffer();
  int64_t old_size = 0;
  if (int err = descriptor::size(fd_, &old_size); err != 0) return fail(Step::examine, err);
  int64_t start = 0;
  if (int err = descriptor::seek(fd_, 0, append_ ? SEEK_END : SEEK_CUR, &start); err != 0) {
    return fail(Step::seek, err);
  }
  const int err = descriptor::write_all(fd_, static_cast<const char*>(buf), n);
  if (err == 0) return true;
  fail(Step::write, err);
  // Disk full or a lost file system: give back what this write added, so a
  // reader never meets half a record.
  int64_t now = 0;
  // With 1000 bytes and a write of 50 at 990 that stops after 30, the file has grown to 1020 and
  // is cut to 1000; the 10 bytes overwritten keep their new content.
  if (descriptor::size(fd_, &now) == 0 && now > old_size) descriptor::set_size(fd_, old_size);
  descriptor::seek(fd_, start, SEEK_SET, nullptr);
  return false;  // the write's own error stays in last_error_
}

bool File::seek(int64_t offset, int whence) {
  if (fd_ < 0) return fail(Step::seek, descriptor::kBadDescriptor);
  // Dropped first, so that a SEEK_CUR offset counts from the reader's position and not from the
  // end of the buffer.
  drop_read_buffer();
  eof_ = false;
  const int err = descriptor::seek(fd_, offset, whence, nullptr);
  return err == 0 || fail(Step::seek, err);
}

int64_t File::tell() {
  int64_t at = 0;
  const int err = fd_ < 0 ? descriptor::kBadDescriptor : descriptor::seek(fd_, 0, SEEK_CUR, &at);
  if (err != 0) {
    fail(Step::examine, err);
    return -1;
  }
  // Takes off what is buffered but unread, leaving the buffer alone: the system at 4096 with 3996
  // unread gives 100.
  return at - static_cast<int64_t>(rbuf_.size() - rpos_);
}

int64_t File::size() {
  int64_t bytes = 0;
  const int err = fd_ < 0 ? descriptor::kBadDescriptor : descriptor::size(fd_, &bytes);
  if (err != 0) {
    fail(Step::examine, err);
    return -1;
  }
  return bytes;
}

bool File::truncate(int64_t size) {
  if (fd_ < 0) return fail(Step::resize, descriptor::kBadDescriptor);
  if (size < 0) return fail(Step::resize, descriptor::kInvalidArgument);
  drop_read_buffer();
  eof_ = false;
  const int err = descriptor::set_size(fd_, size);
  return err == 0 || fail(Step::resize, err);
}

bool File::sync() {
  if (fd_ < 0) return fail(Step::sync, descriptor::kBadDescriptor);
  const int err = descriptor::sync(fd_);
  return err == 0 || fail(Step::sync, err);
}

bool File::modified_time(int64_t* seconds) {
  if (fd_ < 0) return fail(Step::examine, descriptor::kBadDescriptor);
  int64_t at = 0;
  if (int err = descriptor::modified_time(fd_, &at); err != 0) return fail(Step::examine, err);
  if (seconds) *seconds = at;
  return true;
}

bool File::rewrite(std::string_view old_content, std::string_view data) {
  if (fd_ < 0) return fail(Step::write, descriptor::kBadDescriptor);
  size_t same = 0;
  // From "ABCD" to "ABXYZ", two bytes are shared: room is reserved from 4 to 5, "XYZ" is written
  // at 2, and the length set to 5. This holds only if old_content is exactly what the file
  // contains.
  while (same < old_content.size() && same < data.size() && old_content[same] == data[same]) {
    ++same;
  }
  const auto old_size = static_cast<int64_t>(old_content.size());
  const auto new_size = static_cast<int64_t>(data.size());
  if (new_size > old_size) {
    // Room for the growth first: on a full disk nothing has been
    // overwritten yet.
    if (int err = descriptor::reserve(fd_, old_size, new_size); err != 0) {
      // The reservation may have lengthened the file before it failed. Recording the error
      // afterwards keeps a failed truncate from hiding it.
      truncate(old_size);
      return fail(Step::write, err);
    }
  }
  if (!seek(static_cast<int64_t>(same), SEEK_SET) ||
      !write(data.data() + same, data.size() - same)) {
    // Put back what may have been overwritten; it fits in the old size.
    if (seek(static_cast<int64_t>(same), SEEK_SET)) {
      descriptor::write_all(fd_, old_content.data() + same, old_content.size() - same);
    }
    const Status failure = last_error_;  // the write's reason, not the repair's
    truncate(old_size);
    last_error_ = failure;
    return false;
  }
  // The cut matters when the new data is shorter, and it comes before the sync so that the new
  // length is flushed too.
  return truncate(new_size) && sync();
}

// May be called repeatedly. path_ and last_error_ are kept, so the reason for an earlier failure
// can still be read after closing.
void File::close() {
  if (fd_ >= 0) descriptor::close(fd_);  // and with it the lock
  fd_ = -1;
  eof_ = false;
  rbuf_.clear();
  rpos_ = 0;
}

}  // namespace platform
