// The host game's statistic-change codes.
#include "door/hostlink/stat_table.h"

#include <array>
#include <cstring>

#include "door/hostlink/award.h"
#include "door/hostlink/info_file.h"
#include "door/hostlink/output.h"

namespace {

// A row's index is its kind number, so rows must not be reordered. In the switch rows the third
// character of the prefix is the state, which decode_stat_code reads back.
constexpr std::array<StatKind, STAT_KIND_COUNT> kKinds = {{
    {"`a", true, " agility point"},  {"`b", true, " bank bone"},
    {"`G", true, " bone"},           {"`E", true, " experience point"},
    {"`{", true, " hump"},           {"`}", true, " flea"},
    {"`L", true, " liver snack"},    {"`P", true, " pup"},
    {"`R0", false, " rabies cure"},  {"`R1", false, " rabies"},
    {"`I0", false, " cooler"},       {"`I1", false, " in heat"},
    {"`W", true, " strength point"}, {"`D", true, " defense point"},
    {"`,", true, " alley fight"},    {"`:", true, " player fight"},
    {"`c", true, " hit point"},      {"`;", true, " max hit point"},
    {"`J", true, " hot-dog jump"},
}};

}  // namespace

const StatKind* stat_kind(int16_t kind) {
  return (kind >= 0 && kind < STAT_KIND_COUNT) ? &kKinds[kind] : nullptr;
}

std::string stat_code(int16_t kind, int32_t amount, int16_t gain) {
  const StatKind* row = stat_kind(kind);
  if (!row) return std::string();
  // A switch ignores both amount and gain: kind 9 gives "`R1" whatever is passed.
  if (!row->has_amount) return row->prefix;
  // Negating as unsigned avoids signed overflow: the lowest 32-bit value wraps to itself. Kind 2
  // with amount 300 and gain 0 becomes "`G-300".
  const auto value = gain ? amount : static_cast<int32_t>(0u - static_cast<uint32_t>(amount));
  std::string code = row->prefix + std::to_string(value);
  trim_right(code);
  return code;
}

std::string stat_name(int16_t kind, int32_t amount, int16_t colour) {
  std::string name;
  if (const char c = colour_code_char(colour)) name = std::string("`") + c;
  if (const StatKind* row = stat_kind(kind)) name += row->display_name;
  // Only amounts of 2 and more take the "s"; 1, 0 and negative amounts stay singular.
  if (amount > 1) name += "s";
  trim_right(name);
  return name;
}

std::optional<StatChange> decode_stat_code(std::string_view code) {
  for (int16_t kind = 0; kind < STAT_KIND_COUNT; ++kind) {
    const StatKind& row = kKinds[kind];
    if (!row.has_amount) {
      // The whole code must match, so "`R1" gives kind 9 with amount 1, while "`R12" matches no
      // row.
      if (code == row.prefix) return StatChange{kind, row.prefix[2] == '1' ? 1 : 0};
      continue;
    }
    const std::string_view prefix(row.prefix);
    // substr stops at the end of a short code, which then simply compares unequal.
    if (code.substr(0, prefix.size()) != prefix) continue;
    std::string_view digits = code.substr(prefix.size());
    const bool negative = !digits.empty() && digits[0] == '-';
    if (negative) digits.remove_prefix(1);
    // A bare "`G" or "`G-" is no code. Ten digits are enough for any 32-bit amount and keep the
    // 64-bit sum below from overflowing.
    if (digits.empty() || digits.size() > 10) return std::nullopt;
    int64_t value = 0;
    for (char c : digits) {
      // The prefix has already matched, so a stray character, such as a second minus, ends the
      // search instead of trying later rows.
      if (c < '0' || c > '9') return std::nullopt;
      // The magnitude is built in 64 bits so that -2147483648 can be read back: its positive half
      // does not fit in 32.
      value = value * 10 + (c - '0');
    }
    return StatChange{kind, static_cast<int32_t>(negative ? -value : value)};
  }
  return std::nullopt;
}
