// Statistic changes handed to the host game, and its news file PWL.NWS.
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

// The first call of a run gives "Grumbleby's BAR & GRILL`%: NEWS FLASH!",
// every later call "``" (two backticks, which show as nothing).
std::string note_heading();
void note_heading_reset_for_tests();

// The one way a change of the caller's statistics reaches the host game:
// builds the message ("`9" name, text, " `@" amount, white stat name), posts
// it as news when session.news_enabled is 1, appends the note (its bones code
// is session.bones_in_paw less INFO line 7 read now), and shows it to the
// caller followed by the "PAW A KEY!" pause.
void award(int16_t kind, int32_t amount, int16_t gain, const char* text);

// The entry's second line: 28 blanks and light-red dashes with yellow colons.
constexpr const char* NEWS_SEPARATOR = "                            `@---`$:`@---`$:`@---`$";
// Appends one two-line entry to PWL.NWS (CR LF line ends): the line
// "`!<text>`0 in `$Grumbleby's BAR & GRILL`!!" and the separator. The file is
// created when missing; when it cannot be opened the entry is dropped.
void news_write(const std::string& text);
