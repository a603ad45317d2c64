// The daily visit ledger TAVR.DAT's record, and how the ledger compares names.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// One record of the ledger: 41 bytes on disk, little-endian.
//   0  name[37]  NUL-padded, byte 36 always 0
//   37 day       int16, day of the month the record was written
//   39 turns     int16, visits used that day
struct TurnRecord {
  char name[37] = {};  // NUL-padded, byte 36 always 0
  int16_t day = 0;     // day of the month
  int16_t turns = 0;
};
constexpr size_t TURN_RECORD_SIZE = 41;
std::array<unsigned char, TURN_RECORD_SIZE> encode_turn_record(const TurnRecord& record);
// REQUIRES: bytes points at TURN_RECORD_SIZE bytes. Byte 36 of the name is
// forced to 0, so the name is always a terminated text.
TurnRecord decode_turn_record(const unsigned char* bytes);
// A record for `name` (cut at 36 bytes), today's `day` and one turn.
TurnRecord make_turn_record(const char* name, int16_t day);

// Names as the ledger compares them: up to the terminating NUL, letters a-z
// and A-Z equal to their other case, every other byte exactly.
bool ledger_names_match(const char* a, const char* b);
// The first of `count` stored records (TURN_RECORD_SIZE bytes each, one
// after the other) whose name matches `name` by the same rule, compared in
// place (byte 36 of a stored name counts as 0, as decoding makes it);
// `count` when none does.
size_t ledger_find_name(const unsigned char* records, size_t count, const char* name);
