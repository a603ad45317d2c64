// The host game's statistic kinds and their change codes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The host game's statistic kinds 0 to 18 and their change codes. A code is
// a backtick, a letter or sign, and the signed amount ("`G300", "`}-10");
// kinds 8 to 11 switch a state and carry a fixed code ("`R1").
constexpr int16_t STAT_KIND_COUNT = 19;
struct StatKind {
  const char* prefix;        // "`G"; for a switch, the whole fixed code
  bool has_amount;           // false for the switches (kinds 8 to 11)
  const char* display_name;  // " bone": begins with a blank, singular
};
// The row of `kind`, or nullptr outside 0 to 18.
const StatKind* stat_kind(int16_t kind);

// The change code: the amount if gain is non-zero, else the amount negated
// (in 32 bits), in the kind's format; at most 13 characters. "" for a kind
// outside 0 to 18.
std::string stat_code(int16_t kind, int32_t amount, int16_t gain);
// The colour code of `colour` (1-15), the kind's display name, and "s" when
// the amount is above 1.
std::string stat_name(int16_t kind, int32_t amount, int16_t colour);

// A change code read back: the kind and the signed amount (0 or 1 for the
// switches). std::nullopt for a text that is no change code.
struct StatChange {
  int16_t kind;
  int32_t amount;
};
std::optional<StatChange> decode_stat_code(std::string_view code);
