// The player's note file NOTE.<player>: 715-byte records the host game
// shows the player, appended by the door.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// One note for the host game, 715 bytes on disk, little-endian:
//   0    first_word   int16, always 0
//   2    change_code  16 bytes, the statistic-change code ("`W5")
//   18   bones_code   16 bytes, "`G" and the visit's bones change
//   34   extra_code   16 bytes, "0"
//   50   heading      165 bytes, heading + "`n`@---:...:---`n"
//   215  text         500 bytes, the message in backtick colour codes
// A text field holds its text NUL-padded; a text as long as the field fills
// it with no NUL.
struct NoteRecord {
  int16_t first_word = 0;
  char change_code[16] = {};
  char bones_code[16] = {};
  char extra_code[16] = {};
  char heading[165] = {};
  char text[500] = {};
};
constexpr size_t NOTE_RECORD_SIZE = 715;
std::array<unsigned char, NOTE_RECORD_SIZE> encode_note_record(const NoteRecord& record);
// REQUIRES: bytes points at NOTE_RECORD_SIZE bytes.
NoteRecord decode_note_record(const unsigned char* bytes);
// A field's text: up to its first NUL, or the whole field when it has none.
template <size_t N>
std::string note_field_text(const char (&field)[N]) {
  size_t n = 0;
  while (n < N && field[n] != '\0') ++n;
  return std::string(field, n);
}
// The text fields are filled by copy_field(..., FieldFill::padded)
// (door/kit/fixed_field.h).

// The separator the host game shows under a note's heading.
constexpr const char* NOTE_HEADING_SEPARATOR =
    "`n`@---:---:---:---:---:---:---:---:---:---:---:---:---`n";

// The path of NOTE.<player>: the visit's player number (INFO line 1 at
// start-up; read now when there was no start-up read) is printed as a 16-bit
// signed decimal, as the host game names its note files.
std::string note_path();

// Appends one note to the player's note file (shared open for writing, one
// write of 715 bytes). True when the note is in the file. When the file
// cannot be opened for writing, or the write fails or comes up short (disk
// full), the caller sees "Can't open file: <path>." on a line of its own
// (LF CR after it), the note is lost and the result is false.
// May end the process while it waits for the file (a shared open).
bool note_write(const std::string& heading, const std::string& text, const std::string& change_code,
                const std::string& bones_code, const std::string& extra_code);
