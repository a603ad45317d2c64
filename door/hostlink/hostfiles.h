// The host game's per-node information file INFO.<node> (read) and the
// player's note file NOTE.<player> (appended, 715-byte records).
#pragma once

#include <array>
#include <cstdint>
#include <string>

// Line n of INFO.<node>, at most 39 characters, trailing CR, LF and blanks
// removed; "0" when the file cannot be read.
std::string info_text(int16_t line);
int16_t info_int(int16_t line);   // the line as a number; 0 when unreadable
int32_t info_long(int16_t line);
// info_long(2) times factor, formed in 32 bits.
int32_t level_price(int16_t factor);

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
NoteRecord decode_note_record(const unsigned char* bytes);

// Appends one note to the player's note file; shows "Can't open file: <path>."
// when it cannot be opened.
void note_write(const std::string& heading, const std::string& text, const std::string& change_code,
                const std::string& bones_code, const std::string& extra_code);
