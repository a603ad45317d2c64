// EXITINFO.BBS: the binary record RemoteAccess and QuickBBS boards leave for
// a door. Turbo Pascal layout, packed, little-endian; strings are a length
// byte and then the characters. Its size tells the layout apart: 2363 bytes
// from RemoteAccess 2.x, 903 from QuickBBS 2.90 (and Synchronet), 644 from
// QuickBBS 2.75. Every field is read byte by byte, so a short or odd-sized
// file yields defaults instead of reading past its end.
#include <vector>

#include "door/kit/files/drop_readers.h"
#include "door/kit/files/drop_text.h"

namespace kitfiles {

namespace {

constexpr size_t kRemoteAccessSize = 2363;
constexpr size_t kQuickBbs290Size = 903;
constexpr size_t kNameEnd = 241 + 36;  // a file must hold the caller's name

class Record {
 public:
  explicit Record(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  size_t size() const { return bytes_.size(); }
  bool has(size_t offset, size_t width) const { return offset + width <= bytes_.size(); }
  uint8_t byte(size_t offset) const { return has(offset, 1) ? bytes_[offset] : 0; }
  uint16_t word(size_t offset) const {
    return static_cast<uint16_t>(byte(offset) | byte(offset + 1) << 8);
  }
  int16_t integer(size_t offset) const { return static_cast<int16_t>(word(offset)); }
  // String[capacity] at `offset`: the length byte is held to the capacity
  // and to the bytes the file has.
  std::string text(size_t offset, size_t capacity) const {
    if (!has(offset, 1)) return "";
    size_t length = std::min<size_t>(bytes_[offset], capacity);
    length = std::min(length, bytes_.size() - offset - 1);
    return std::string(reinterpret_cast<const char*>(&bytes_[offset + 1]), length);
  }

 private:
  std::vector<uint8_t> bytes_;
};

std::vector<uint8_t> read_bytes(platform::File& file, size_t limit) {
  std::vector<uint8_t> bytes(limit);
  size_t total = 0;
  while (total < limit) {
    size_t got = file.read(bytes.data() + total, limit - total);
    if (got == 0) break;
    total += got;
  }
  bytes.resize(total);
  return bytes;
}

// Speeds above 65535 do not fit the 16-bit field: 115200 is kept as 11520
// (or cut to 49664).
int32_t baud_of(uint16_t stored) { return (stored == 11520 || stored == 49664) ? 115200 : stored; }

void read_remote_access(const Record& r, DropInfo& info) {
  set_user_alias(info, r.text(507, 35));
  info.ansi = r.byte(675) & 0x08;
  info.avatar = (r.byte(676) & 0x02) || r.byte(2275) != 0;
  info.rip = r.byte(2276) != 0;
  info.security = to_count(r.word(691));
  set_screen_length(info, r.word(723));
  info.minutes_left = clamp_minutes(r.word(1293));
}

void read_quickbbs(const Record& r, DropInfo& info) {
  // Past the gosub data (offset 455) only the 903-byte form is trusted:
  // older writers left out an entry and shifted everything after it.
  bool full = r.size() == kQuickBbs290Size;
  info.ansi = (r.byte(360) & 0x08) || (full && r.byte(701) != 0);
  info.rip = full && r.byte(703) != 0;
  if (r.has(373, 2)) info.security = to_count(r.word(373));
  if (r.has(389, 2)) set_screen_length(info, r.integer(389));
  if (r.has(435, 2)) info.minutes_left = clamp_minutes(r.integer(435));
}

}  // namespace

bool read_exitinfo(platform::File& file, DropInfo& info) {
  Record record(read_bytes(file, 4096));
  if (record.size() < kNameEnd) return false;
  info.baud = baud_of(record.word(0));
  info.local = record.word(0) == 0;
  set_user_name(info, record.text(241, 35));
  set_location(info, record.text(277, 25));
  if (record.size() >= kRemoteAccessSize) {
    read_remote_access(record, info);
  } else {
    read_quickbbs(record, info);
  }
  return true;
}

}  // namespace kitfiles
