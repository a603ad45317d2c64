#include "door/kit/codes/encode.h"

#include "door/kit/codes/ansi_codes.h"

namespace {

// Bytes 128-255 of code page 437.
constexpr char16_t kHighHalf[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

constexpr int kBright = 0x08;
constexpr int kBlink = 0x80;

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void add_part(std::string& params, const char* part) {
  if (!params.empty()) params += ';';
  params += part;
}

void add_colour(std::string& params, char group, int pc_colour) {
  char part[3] = {group, static_cast<char>('0' + ansi_from_pc_colour(pc_colour)), '\0'};
  add_part(params, part);
}

// The SGR parameters that take the screen from `from` to `to` without a
// reset: only the parts that change.
std::string changed_params(int from, int to) {
  std::string params;
  if ((to & kBright) && !(from & kBright)) add_part(params, "1");
  if ((to & kBlink) && !(from & kBlink)) add_part(params, "5");
  if ((to & 7) != (from & 7)) add_colour(params, '3', to);
  if (((to >> 4) & 7) != ((from >> 4) & 7)) add_colour(params, '4', to >> 4);
  return params;
}

// A reset leaves the terminal in its own default colours, which need not be
// grey on black (many terminals default to dark text on a light ground), so
// both colours follow it, always.
std::string reset_params(int to) {
  std::string params("0");
  if (to & kBright) add_part(params, "1");
  if (to & kBlink) add_part(params, "5");
  add_colour(params, '3', to);
  add_colour(params, '4', to >> 4);
  return params;
}

// ANSI cannot turn bright or blink off alone (not every BBS terminal knows
// SGR 22 and 25): that takes a reset. Otherwise the reset is used only when
// it is shorter.
std::string ansi_attribute(int from, int to) {
  const bool must_reset =
      from < 0 || ((from & kBright) && !(to & kBright)) || ((from & kBlink) && !(to & kBlink));
  const std::string reset = reset_params(to);
  const std::string kept = must_reset ? std::string() : changed_params(from, to);
  const bool keep = !must_reset && kept.size() <= reset.size();
  std::string out = "\x1b[";
  out += keep ? kept : reset;
  out += 'm';
  return out;
}

// ^V ^A <attribute> sets colours with blink off; ^V ^B then turns blink on,
// and alone it is all a change that only adds blink needs.
std::string avatar_attribute(int from, int to) {
  if (from >= 0 && to == (from | kBlink)) return "\x16\x02";
  std::string out = {'\x16', '\x01', static_cast<char>(to & 0x7F)};
  if (to & kBlink) out += "\x16\x02";
  return out;
}

}  // namespace

std::string encode_attribute(DoorTerminal terminal, int from, int to) {
  to &= 0xFF;
  if (from == to) return "";
  switch (terminal) {
    case DoorTerminal::ascii:
      return "";
    case DoorTerminal::avatar:
      return avatar_attribute(from, to);
    case DoorTerminal::ansi:
    case DoorTerminal::rip:
      return ansi_attribute(from, to);
  }
  return "";
}

char32_t cp437_code_point(unsigned char byte) {
  return byte < 0x80 ? byte : kHighHalf[byte - 0x80];
}

int cp437_from_code_point(char32_t code_point) {
  if (code_point < 0x80) return static_cast<int>(code_point);
  for (int i = 0; i < 128; ++i) {
    if (kHighHalf[i] == code_point) return 0x80 + i;
  }
  return -1;
}

std::string encode_text(const char* text, size_t size, bool utf8) {
  if (!utf8) return std::string(text, size);
  std::string out;
  out.reserve(size);
  for (size_t i = 0; i < size; ++i) {
    append_utf8(out, cp437_code_point(static_cast<unsigned char>(text[i])));
  }
  return out;
}

std::string encode_repeat(DoorTerminal terminal, bool utf8, char c, int count) {
  if (count <= 0) return "";
  if (count > 255) count = 255;
  if (terminal == DoorTerminal::avatar && !utf8 && count >= 3) {
    return {'\x19', c, static_cast<char>(count)};
  }
  std::string one = encode_text(&c, 1, utf8);
  std::string out;
  out.reserve(one.size() * count);
  for (int i = 0; i < count; ++i) out += one;
  return out;
}

std::string encode_default_colours(DoorTerminal terminal) {
  switch (terminal) {
    case DoorTerminal::ascii:
      return "";
    case DoorTerminal::avatar:
      return "\x16\x01\x07";
    case DoorTerminal::ansi:
    case DoorTerminal::rip:
      return "\x1b[0m";
  }
  return "";
}

std::string encode_clear_line(DoorTerminal terminal) {
  switch (terminal) {
    case DoorTerminal::ascii:
      return "";
    case DoorTerminal::avatar:
      return "\x16\x07";
    case DoorTerminal::ansi:
    case DoorTerminal::rip:
      return "\x1b[K";
  }
  return "";
}
