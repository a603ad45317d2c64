/*
 * Turns the raw bytes of the door's notes, turn ledger and news into text for a terminal. The
 * record views cut the bytes into fixed-size records, decode each and print its texts quoted,
 * while the news view goes line by line. File text passes through append_shown or append_hex,
 * which let no control byte out raw, so the only escape sequences in a view are the colours and
 * the reset that render_colour_codes adds. No state is kept between calls.
 */
#include "tools/dump.h"

#include <cstdio>
#include <cstdlib>

#include "door/hostlink/award.h"
#include "door/hostlink/info_file.h"
#include "door/hostlink/note_record.h"
#include "door/hostlink/output.h"
#include "door/hostlink/share.h"
#include "door/hostlink/stat_table.h"
#include "door/hostlink/turn_record.h"
#include "door/kit/codes/ansi_codes.h"
#include "door/kit/codes/encode.h"
#include "platform/text_end.h"

namespace tools {

namespace {

// The leading 0 resets the terminal first, so a dark colour after a bright one does not stay bold;
// from attribute 8 up, the 1 asks for bold.
std::string ansi_colour(int attribute) {
  return std::string("\x1b[0;") + (attribute >= 8 ? "1;" : "") + "3" +
         std::to_string(ansi_from_pc_colour(attribute)) + "m";
}

// Takes an unsigned char because a negative plain char would be widened and print as more than two
// digits.
void append_hex(std::string& out, unsigned char c) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "\\x%02X", c);
  out += hex;
}

// One byte of a stored text as the sysop's terminal may safely get it:
// control bytes (and, outside a UTF-8 locale, every byte from 0x80, which an
// 8-bit terminal may take as a control code) as \xNN; in a UTF-8 locale the
// code page 437 character the door's callers see.
void append_shown(std::string& out, unsigned char c, bool utf8) {
  // 0x7F (DEL) fails both this test and the next, so it ends up as \x7F like the other control
  // bytes.
  if (c >= 0x20 && c < 0x7F) {
    out.push_back(static_cast<char>(c));
  } else if (c >= 0x80 && utf8) {
    const char byte = static_cast<char>(c);
    out += encode_text(&byte, 1, true);
  } else {
    append_hex(out, c);
  }
}

// The length of the UTF-8 character at the start of `text` that a terminal
// may show (no C1 control, no overlong form, no surrogate), or 0.
size_t printable_utf8_length(std::string_view text) {
  // Reads text[0] unchecked, so the text must not be empty.
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the allowed second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    if (lead == 0xC2) low = 0xA0;  // U+0080-U+009F are the C1 controls
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  }
  // The size test has to come before byte(1), which would otherwise read past a cut-off character.
  // With the narrowed ranges, C2 9B gives 0 (a C1 control) and C3 A9 gives 2.
  if (length == 0 || text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

std::string field_line(const char* label, std::string_view value) {
  std::string line = "  ";
  line += label;
  // Pads to 16 columns so the values line up; a label over 14 characters would be cut, as two
  // columns go to the indent.
  line.resize(16, ' ');
  return line + std::string(value) + "\n";
}

// N is deduced from the array, so a text as long as its field is recognised whatever the field's
// size.
template <size_t N>
std::string text_field(const char (&field)[N], bool utf8) {
  const std::string text = note_field_text(field);
  return quoted_text(text, utf8) + (text.size() == N ? "  (fills the field, no NUL)" : "");
}

template <size_t N>
std::string code_field(const char (&field)[N], bool utf8) {
  const std::string text = note_field_text(field);
  return quoted_text(text, utf8) + "  " + describe_stat_code(text);
}

std::string partial_tail(size_t bytes, const char* what) {
  return "trailing " + std::to_string(bytes) + " bytes: partial " + what +
         " (ignored by the door)\n";
}

// Meant only for kinds whose has_amount is false: any kind other than 8, 9 or 10 gets the last
// wording, so a new switch kind needs its own case.
std::string switch_words(int16_t kind) {
  switch (kind) {
    case 8:
      return "rabies off";
    case 9:
      return "rabies on";
    case 10:
      return "in heat off";
    default:
      return "in heat on";
  }
}

}  // namespace

std::string quoted_text(std::string_view text, bool utf8) {
  std::string out = "\"";
  for (unsigned char c : text) {
    // The backslash is escaped too, so a \xNN in the output always stands for one stored byte: a"b
    // shows as "a\x22b".
    if (c == '"' || c == '\\') {
      append_hex(out, c);
    } else {
      append_shown(out, c, utf8);
    }
  }
  return out + "\"";
}

// Unlike quoted_text, this leaves quotes and backslashes as they are.
std::string shown_text(std::string_view text, bool utf8) {
  std::string out;
  for (unsigned char c : text) append_shown(out, c, utf8);
  return out;
}

std::string shown_name(std::string_view name, bool utf8) {
  std::string out;
  while (!name.empty()) {
    const unsigned char c = static_cast<unsigned char>(name.front());
    // A length of 0 sends just this byte on to the tests below, and the scan resumes at the next
    // one: a stray C3 before the letter A gives \xC3A.
    const size_t length = utf8 && c >= 0x80 ? printable_utf8_length(name) : 0;
    if (length > 0) {
      out.append(name.substr(0, length));
      name.remove_prefix(length);
      continue;
    }
    if (c >= 0x20 && c < 0x7F) {
      out.push_back(static_cast<char>(c));
    } else {
      append_hex(out, c);
    }
    name.remove_prefix(1);
  }
  return out;
}

std::string describe_stat_code(std::string_view code) {
  const auto change = decode_stat_code(code);
  if (!change) return "(not a change code)";
  // Used without a null check, so stat_kind must know every kind that decode_stat_code accepts.
  const StatKind* kind = stat_kind(change->kind);
  if (!kind->has_amount) return switch_words(change->kind);
  const int64_t amount = change->amount;
  // to_string already writes the minus sign, so only a positive amount needs one added; zero gets
  // none.
  std::string words = (amount > 0 ? "+" : "") + std::to_string(amount);
  // No space is put in here, so display_name has to bring its own. The plural s is left off for +1
  // and -1 only; 0 takes it.
  words += kind->display_name;
  if (std::llabs(amount) != 1) words += "s";
  return words;
}

std::string render_colour_codes(std::string_view text, bool plain, bool utf8) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '`') {
      append_shown(out, static_cast<unsigned char>(text[i]), utf8);
      continue;
    }
    // A backtick with nothing after it is dropped.
    if (i + 1 == text.size()) break;
    // Steps over the code character whether or not it is a known colour, so an unknown code
    // vanishes along with its backtick.
    const int attribute = colour_code_attribute(text[++i]);
    if (attribute >= 0 && !plain) out += ansi_colour(attribute);
  }
  if (!plain) out += "\x1b[0m";
  return out;
}

std::string dump_notes(std::string_view bytes, bool plain, bool utf8) {
  // Whole records only; the remainder is reported after the loop.
  const size_t count = bytes.size() / NOTE_RECORD_SIZE;
  std::string out = std::to_string(count) + (count == 1 ? " note\n" : " notes\n");
  for (size_t n = 0; n < count; ++n) {
    const auto* at = reinterpret_cast<const unsigned char*>(bytes.data() + n * NOTE_RECORD_SIZE);
    const NoteRecord note = decode_note_record(at);
    out += "note " + std::to_string(n + 1) + " (offset " + std::to_string(n * NOTE_RECORD_SIZE) +
           ")\n";
    out += field_line("first word", std::to_string(note.first_word));
    out += field_line("change code", code_field(note.change_code, utf8));
    out += field_line("bones code", code_field(note.bones_code, utf8));
    out += field_line("extra code", text_field(note.extra_code, utf8));
    out += field_line("heading", text_field(note.heading, utf8));
    out += field_line("text", text_field(note.text, utf8));
    // The same text field once more, now with its colour codes applied or stripped, so the stored
    // and the visible form can be compared.
    out += field_line("shows as", render_colour_codes(note_field_text(note.text), plain, utf8));
  }
  if (const size_t rest = bytes.size() % NOTE_RECORD_SIZE) out += partial_tail(rest, "note");
  return out;
}

std::string dump_ledger(std::string_view bytes, bool utf8) {
  const size_t count = bytes.size() / TURN_RECORD_SIZE;
  std::string out = std::to_string(count) + (count == 1 ? " record\n" : " records\n");
  if (count > 0) out += "     #  day  turns  name\n";
  for (size_t n = 0; n < count; ++n) {
    const auto* at = reinterpret_cast<const unsigned char*>(bytes.data() + n * TURN_RECORD_SIZE);
    const TurnRecord record = decode_turn_record(at);
    // Large enough for the widest values: 20 + 11 + 11 digits and signs plus three gaps of two
    // make 48 characters and the NUL.
    char row[64];
    std::snprintf(row, sizeof row, "%6zu  %3d  %5d  ", n + 1, record.day, record.turns);
    out += row + quoted_text(record.name, utf8) + "\n";
  }
  if (const size_t rest = bytes.size() % TURN_RECORD_SIZE) out += partial_tail(rest, "record");
  return out;
}

std::string dump_news(std::string_view bytes, bool plain, bool utf8) {
  bytes = bytes.substr(0, platform::text_length(bytes));  // the text a DOS reader shows
  std::string out;
  while (!bytes.empty()) {
    const size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    // Moves past the newline, or empties the view when there was none, which ends the loop. A
    // final newline therefore adds no blank line, while a last line without one is still shown.
    bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
    // Removes one CR of a CR LF pair; any other CR would show as \x0D.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Each line is rendered by itself, so a colour does not carry over to the next line.
    out += render_colour_codes(line, plain, utf8) + "\n";
  }
  return out;
}

}  // namespace tools
