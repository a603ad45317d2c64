// The backtick colour printer (and door_printf's colour names) on every
// terminal kind. The first byte picks the terminal (bits 0-2, as
// fuzz::start_kit reads them); the rest is the text. On a terminal without
// colours the caller must see exactly the text's visible characters; on
// ANSI and AVATAR terminals the same once the colour codes are taken out;
// with UTF-8 the characters must come back to the code page 437 bytes.
#include <string>

#include "door/hostlink/output.h"
#include "door/kit/codes/encode.h"
#include "door/kit/door.h"
#include "fuzz/fuzz_env.h"

namespace {

// What colour_print shows of `text`: trimmed, each backtick and the code
// character after it taken out, a final lone backtick ending the output.
std::string visible_text(std::string text) {
  trim_right(text);
  std::string shown;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '`') {
      shown += text[i];
    } else if (++i == text.size()) {
      break;
    }
  }
  return shown;
}

// `sent` without ANSI escape sequences (ESC [ parameters final).
std::string without_ansi(const std::string& sent) {
  std::string out;
  for (size_t i = 0; i < sent.size(); ++i) {
    if (sent[i] != '\x1b') {
      out += sent[i];
      continue;
    }
    if (i + 1 < sent.size() && sent[i + 1] == '[') ++i;
    while (i + 1 < sent.size() && !(sent[i + 1] >= '@' && sent[i + 1] <= '~')) ++i;
    ++i;  // the final byte
  }
  return out;
}

// `sent` without AVATAR attribute codes (^V ^A attribute).
std::string without_avatar(const std::string& sent) {
  std::string out;
  for (size_t i = 0; i < sent.size(); ++i) {
    if (sent[i] == '\x16' && i + 2 < sent.size() && sent[i + 1] == '\x01') {
      i += 2;
    } else {
      out += sent[i];
    }
  }
  return out;
}

// UTF-8 back to code page 437; false when a character has no byte there.
bool utf8_to_cp437(const std::string& sent, std::string& out) {
  for (size_t i = 0; i < sent.size();) {
    const auto lead = static_cast<unsigned char>(sent[i]);
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (i + length > sent.size()) return false;
    char32_t point = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (int k = 1; k < length; ++k) point = point << 6 | (sent[i + k] & 0x3F);
    const int byte = cp437_from_code_point(point);
    if (byte < 0) return false;
    out += static_cast<char>(byte);
    i += length;
  }
  return true;
}

bool has_control_codes(const std::string& text) {
  return text.find_first_of("\x16\x19\x1b") != std::string::npos;
}

void check_shown(uint8_t terminal, const std::string& sent, const std::string& text) {
  std::string shown = sent;
  if (terminal & 4) {
    shown.clear();
    FUZZ_FAIL_IF(!utf8_to_cp437(sent, shown));
  }
  switch (terminal & 3) {
    case 0:
      FUZZ_FAIL_IF(shown != visible_text(text));
      break;
    case 1:
    case 3:
      if (!has_control_codes(text)) FUZZ_FAIL_IF(without_ansi(shown) != visible_text(text));
      break;
    case 2:
      if (!has_control_codes(text)) FUZZ_FAIL_IF(without_avatar(shown) != visible_text(text));
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  FakeLine line;
  const uint8_t terminal = data[0] & 7;
  fuzz::start_kit(line, terminal);
  const std::string text(fuzz::as_text(data + 1, size - 1));
  try {
    std::string printed = text;
    colour_print(printed);
    door_sleep(0);
    check_shown(terminal, line.sent, text);
    // door_printf takes colour names between delimiters in its format; a
    // '%' would be a conversion, so it is doubled to print as itself.
    std::string format;
    for (char c : text.substr(0, 400)) {
      format += c;
      if (c == '%') format += '%';
    }
    door_control.colour_delimiter = '`';
    door_printf(format.c_str(), 0);
    door_sleep(0);
  } catch (const fuzz::KitExit&) {
  }
  return 0;
}
