// The host game's per-node information file INFO.<node> (read) and the
// player's note file NOTE.<player> (appended, 715-byte records).
#pragma once

#include <array>
#include <cstdint>
#include <string>

// INFO.<node> in session.host_directory: one value per line, CR LF line ends.
// Every call opens the file (shared open, "rt"), reads it from the top and
// closes it again, so a file the host game rewrites is seen at once.
//
// Line n of INFO.<node>: at most 39 characters (a longer line is cut at 39
// and its rest skipped, so the lines after it keep their numbers), cut at a
// NUL, control bytes (below 32, and 127) removed, trailing blanks removed.
// A line past the end of the file is "" (and 0 as a number).
//
// The file is the visit's player's: info_keep_start_values() reads it once
// at start-up and keeps its lines, and the player number of line 1
// (session.player_number) names the note file for the whole visit. When a
// later read fails (the file is gone, or held past the wait) or the file now
// names another player (line 1), the kept line stands in. Before the
// start-up read, "0" (and 0) stands in for a file that cannot be opened.
void info_keep_start_values();
std::string info_text(int16_t line);
// The line as the C library's strtol reads it: blanks, a sign, digits up to
// the first other character; no digits gives 0. info_int keeps 16 bits.
int16_t info_int(int16_t line);
int32_t info_long(int16_t line);
// info_long(2) (the level, read in full) times `factor`, worked out in 64
// bits and held to -2147483647 up to 2147483647 (so its negation fits too):
// a reward that grows with the level.
int32_t level_times(int32_t factor);
// level_times(factor) held to 0 up to the largest 32-bit value: no level
// gives a negative price.
int32_t level_price(int16_t factor);
// `value` held to the 32-bit range.
int32_t held_to_32_bits(int64_t value);
// The path of INFO.<node> for the session's node.
std::string info_path();
// The text-to-number reading of the INFO readers: as strtol with a 32-bit
// long (a value out of range is held at the nearest limit).
int32_t text_to_long(const std::string& text);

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
// Copies `text` into a field of `width` bytes: cut at the width, NUL-padded.
void fill_note_field(char* field, size_t width, const std::string& text);

// The separator the host game shows under a note's heading.
constexpr const char* NOTE_HEADING_SEPARATOR =
    "`n`@---:---:---:---:---:---:---:---:---:---:---:---:---`n";

// The path of NOTE.<player>: the visit's player number (INFO line 1 at
// start-up; read now when there was no start-up read) is printed as a 16-bit
// signed decimal, as the host game names its note files.
std::string note_path();

// Appends one note to the player's note file (shared open for writing, one
// write of 715 bytes). When the file cannot be opened for writing, or the
// write fails or comes up short (disk full), the caller sees
// "Can't open file: <path>." (no line break) and the note is lost.
void note_write(const std::string& heading, const std::string& text, const std::string& change_code,
                const std::string& bones_code, const std::string& extra_code);
