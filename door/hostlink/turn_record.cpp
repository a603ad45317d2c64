// TurnRecord on disk: 41 bytes, little-endian, written and read byte by byte.
#include "door/hostlink/turn_record.h"

#include <cstring>

#include "door/hostlink/share.h"
#include "door/kit/fixed_field.h"

namespace {

void put_int16(unsigned char* out, int16_t value) {
  // Going through uint16_t keeps the bit pattern of a negative value: -2 becomes 0xFFFE, stored as
  // FE FF.
  const auto bits = static_cast<uint16_t>(value);
  out[0] = static_cast<unsigned char>(bits & 0xFF);
  out[1] = static_cast<unsigned char>(bits >> 8);
}

int16_t get_int16(const unsigned char* in) {
  return static_cast<int16_t>(static_cast<uint16_t>(in[0] | (in[1] << 8)));
}

bool is_letter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
unsigned char fold(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c; }

}  // namespace

std::array<unsigned char, TURN_RECORD_SIZE> encode_turn_record(const TurnRecord& record) {
  std::array<unsigned char, TURN_RECORD_SIZE> bytes{};
  std::memcpy(bytes.data(), record.name, 36);  // byte 36 stays 0
  // On disk the day starts at odd offset 37, where a compiler normally aligns the struct's int16
  // to 38, so a plain copy of the struct would not match.
  put_int16(&bytes[37], record.day);
  put_int16(&bytes[39], record.turns);
  return bytes;
}

TurnRecord decode_turn_record(const unsigned char* bytes) {
  TurnRecord record;
  std::memcpy(record.name, bytes, 36);
  record.name[36] = '\0';
  record.day = get_int16(bytes + 37);
  record.turns = get_int16(bytes + 39);
  return record;
}

TurnRecord make_turn_record(const char* name, int16_t day) {
  TurnRecord record;
  copy_field(record.name, 36, name, FieldFill::padded);  // byte 36 stays 0
  record.day = day;
  record.turns = 1;
  return record;
}

namespace {

bool same_ledger_byte(unsigned char a, unsigned char b) {
  // Case is ignored for letters only: 'a' matches 'A', but '{' does not match '[' although they
  // also differ by 32.
  return (is_letter(a) && is_letter(b)) ? fold(a) == fold(b) : a == b;
}

}  // namespace

bool ledger_names_match(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const auto ca = static_cast<unsigned char>(*a);
    if (!same_ledger_byte(ca, static_cast<unsigned char>(*b))) return false;
    // Both bytes are equal here, so both names end together; "Ann" against "Anna" has already
    // failed at NUL against 'a', before either pointer could pass its end.
    if (ca == '\0') return true;
  }
}

size_t ledger_find_name(const unsigned char* records, size_t count, const char* name) {
  for (size_t r = 0; r < count; ++r) {
    const unsigned char* record = records + r * TURN_RECORD_SIZE;
    // No bound is needed: at i = 36 `stored` is 0, so the pass either breaks or returns, and
    // neither the next record nor name[37] is read.
    for (size_t i = 0;; ++i) {
      const unsigned char stored = i < 36 ? record[i] : 0;
      if (!same_ledger_byte(stored, static_cast<unsigned char>(name[i]))) break;
      if (stored == '\0') return r;
    }
  }
  return count;
}
