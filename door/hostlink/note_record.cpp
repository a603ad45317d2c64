// NoteRecord on disk, and appending notes to the player's note file.
#include "door/hostlink/note_record.h"

#include <cstring>

#include "door/hostlink/info_file.h"
#include "door/hostlink/output.h"
#include "door/hostlink/share.h"
#include "door/hostlink/sysop_log.h"
#include "door/hostlink/visit.h"
#include "door/kit/door.h"
#include "door/kit/fixed_field.h"

namespace {

constexpr size_t kChangeAt = 2, kBonesAt = 18, kExtraAt = 34, kHeadingAt = 50, kTextAt = 215;
constexpr size_t kHeadingBuffer = 164;  // heading and separator together: at most 163

template <size_t N>
void put_field(unsigned char* out, const char (&field)[N]) {
  std::memcpy(out, field, N);
}

template <size_t N>
void get_field(char (&field)[N], const unsigned char* in) {
  std::memcpy(field, in, N);
}

// The one failure the caller is told of: the award on screen did not reach
// the host game. On a line of its own, so the award's frame below it starts
// at the left; the sysop learns why in the system log. Always false.
bool note_lost(const std::string& path, const platform::Status& why) {
  log_loss("a note was not written", why);
  door_printf("Can't open file: %s.", path.c_str());
  door_display(LINE_BREAK);
  return false;
}

}  // namespace

std::array<unsigned char, NOTE_RECORD_SIZE> encode_note_record(const NoteRecord& record) {
  std::array<unsigned char, NOTE_RECORD_SIZE> bytes{};
  const auto first = static_cast<uint16_t>(record.first_word);
  bytes[0] = static_cast<unsigned char>(first & 0xFF);
  bytes[1] = static_cast<unsigned char>(first >> 8);
  put_field(&bytes[kChangeAt], record.change_code);
  put_field(&bytes[kBonesAt], record.bones_code);
  put_field(&bytes[kExtraAt], record.extra_code);
  put_field(&bytes[kHeadingAt], record.heading);
  put_field(&bytes[kTextAt], record.text);
  return bytes;
}

NoteRecord decode_note_record(const unsigned char* bytes) {
  NoteRecord record;
  record.first_word = static_cast<int16_t>(static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)));
  get_field(record.change_code, bytes + kChangeAt);
  get_field(record.bones_code, bytes + kBonesAt);
  get_field(record.extra_code, bytes + kExtraAt);
  get_field(record.heading, bytes + kHeadingAt);
  get_field(record.text, bytes + kTextAt);
  return record;
}

std::string note_path() {
  const auto player = visit.info_at_start.empty()
                          ? static_cast<int16_t>(static_cast<uint16_t>(info_long(1)))
                          : visit.player_number;
  std::string path = visit.host_directory + "NOTE." + std::to_string(player);
  trim_right(path);
  return path;
}

bool note_write(const std::string& heading, const std::string& text, const std::string& change_code,
                const std::string& bones_code, const std::string& extra_code) {
  const std::string path = note_path();
  std::string full_heading = heading.substr(0, kHeadingBuffer - 1);
  trim_right(full_heading);
  full_heading = (full_heading + NOTE_HEADING_SEPARATOR).substr(0, kHeadingBuffer - 1);

  NoteRecord record;
  copy_field(record.text, text, FieldFill::padded);
  copy_field(record.change_code, change_code, FieldFill::padded);
  copy_field(record.bones_code, bones_code, FieldFill::padded);
  copy_field(record.extra_code, extra_code, FieldFill::padded);
  copy_field(record.heading, full_heading, FieldFill::padded);

  platform::Status why;
  platform::File file = share_open_update(path, "r+b", &why);
  if (!file.is_open()) return note_lost(path, why);
  // The note goes at the end, on a record boundary: part of a record left
  // there (a writer killed in the middle of its write) is written over, so
  // the host game never reads the records after it out of step.
  const int64_t size = file.size();
  const int64_t at = size - size % static_cast<int64_t>(NOTE_RECORD_SIZE);
  const auto bytes = encode_note_record(record);
  // In one piece under the lock; a failed or short write is cut back.
  const bool written =
      size >= 0 && file.seek(at, SEEK_SET) && file.write(bytes.data(), bytes.size());
  why = file.last_error();
  share_close(file);
  return written || note_lost(path, why);
}
