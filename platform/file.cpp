// The part of File that is the same on every system: ownership, and the DOS
// text stream (CR LF line ends, Ctrl-Z at the end) over the buffered reads.
#include <string_view>
#include <utility>

#include "platform/clock.h"
#include "platform/file.h"

namespace platform {

namespace {
constexpr int kCtrlZ = 0x1a;
}  // namespace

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
  if (plus) m.read = m.write = true;
  m.valid = true;
  return m;
}

File File::open_locked_waiting(const std::string& path, Access access, bool text,
                               int64_t deadline_ms, Status* status,
                               const std::function<void()>& between_tries) {
  Status ignored;
  if (!status) status = &ignored;
  for (;;) {
    File file = open_locked(path, access, text, status);
    if (status->ok() && file.is_open()) return file;
    if (!status->held() || clock().monotonic_ms() >= deadline_ms) return File();
    if (between_tries) between_tries();
    clock().sleep_ms(kHeldRetryMs);
  }
}

File::File(int fd, bool text, bool append, std::string path)
    : fd_(fd), text_(text), append_(append), path_(std::move(path)) {}

bool File::fail(Step step, int os_error) {
  last_error_ = Status::failed(step, path_, os_error);
  return false;
}

File::File(File&& other) noexcept { *this = std::move(other); }

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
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
  if (c == kCtrlZ) {  // stays unread: the file ends here until a seek
    eof_ = true;
    return -1;
  }
  ++rpos_;
  if (c == '\r' && peek_byte() == '\n') {
    ++rpos_;
    return '\n';
  }
  return c;
}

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

bool File::write_text(std::string_view text) {
  if (!text_) return write(text.data(), text.size());
  std::string out;
  out.reserve(text.size() + text.size() / 16 + 2);
  for (char c : text) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return write(out.data(), out.size());
}

}  // namespace platform
