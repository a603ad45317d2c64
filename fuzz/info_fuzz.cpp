// INFO.<node>, the host game's per-node information file: every line reader
// the door uses on it, over a host directory holding the bytes (after the
// first two). When the first byte is 0xFF, the second gives the length of a
// long first line put before them (3900 to 4155 characters, so the end of
// the file layer's 4 KB read buffer falls among the lines that follow). Each line must read as a
// DOS text stream gives it: CR LF or LF ends a line, Ctrl-Z ends the file, a line is cut at 39
// characters and the rest of it skipped, the text ends at a NUL and loses
// its control bytes.
#include <string>
#include <string_view>
#include <vector>

#include "door/hostlink/info_file.h"
#include "door/hostlink/note_record.h"
#include "door/hostlink/output.h"
#include "door/hostlink/visit.h"
#include "fuzz/fuzz_env.h"

namespace {

constexpr size_t kWidth = 39;

// The texts of the file's lines: cut at 39, ended at a NUL, without control
// bytes (below 32, and 127), trimmed.
std::vector<std::string> expected_lines(std::string_view bytes) {
  std::vector<std::string> lines = fuzz::dos_text_lines(bytes, kWidth);
  for (std::string& line : lines) {
    std::string text;
    for (const char c : line.substr(0, line.find('\0'))) {
      if (static_cast<unsigned char>(c) >= 32 && c != 127) text.push_back(c);
    }
    trim_right(text);
    line = text;
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  fuzz::reset_door();
  visit.node_number = 3;
  const size_t pad = data[0] == 0xFF ? 3900 + size_t{data[1]} : 0;
  std::string file = pad ? std::string(pad, 'x') + "\r\n" : std::string();
  file.append(fuzz::as_text(data + 2, size - 2));
  fuzz::write_file("INFO.3", file);

  const std::vector<std::string> lines = expected_lines(file);
  for (int16_t line = -1; line <= 12; ++line) {
    const std::string text = info_text(line);
    const size_t index = static_cast<size_t>(line - 1);
    const std::string expected = line >= 1 && index < lines.size() ? lines[index] : "";
    FUZZ_FAIL_IF(text != expected);
  }
  for (int16_t line : {1, 2, 6, 7}) {  // the numbers the door reads
    info_int(line);
    info_long(line);
  }
  level_price(5);
  note_path();
  return 0;
}
