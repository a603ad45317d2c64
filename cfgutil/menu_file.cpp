#include "cfgutil/menu_file.h"

#include <vector>

#include "cfgutil/text.h"
#include "platform/file.h"

namespace cfgutil {

namespace {

constexpr size_t kPieceWidth = 509;
constexpr char kCtrlZ = 0x1a;
constexpr std::string_view kDoorName = "TAVR.EXE";

// Bytes a DOS text reader sees: everything before the first Ctrl-Z.
size_t visible_end(std::string_view content) {
  size_t z = content.find(kCtrlZ);
  return z == std::string_view::npos ? content.size() : z;
}

// Splits the visible part into the pieces a 509-character line reader
// returns, each as its stored bytes (line end included). CR LF counts as
// one character.
std::vector<std::string_view> pieces(std::string_view content) {
  std::vector<std::string_view> out;
  size_t end = visible_end(content);
  size_t pos = 0;
  while (pos < end) {
    size_t start = pos;
    for (size_t count = 0; count < kPieceWidth && pos < end; ++count) {
      if (content[pos] == '\r' && pos + 1 < end && content[pos + 1] == '\n') {
        pos += 2;
        break;
      }
      if (content[pos++] == '\n') break;
    }
    out.push_back(content.substr(start, pos - start));
  }
  return out;
}

bool names_door(std::string_view piece) { return piece.find(kDoorName) != std::string_view::npos; }

std::string menu_path(const std::string& host_directory) {
  return trimmed(host_directory + kMenuName);
}

}  // namespace

std::string entry_command(const std::string& door_path) { return door_path + " /N:*"; }
std::string entry_title() { return "`$Grumbleby's Bar & Grill"; }

bool contains_entry(std::string_view content) {
  for (std::string_view piece : pieces(content)) {
    if (names_door(piece)) return true;
  }
  return false;
}

std::string without_entry(std::string_view content) {
  std::vector<std::string_view> lines = pieces(content);
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (names_door(lines[i])) {
      ++i;  // the title line that follows the command line
      continue;
    }
    out += lines[i];
  }
  out += content.substr(visible_end(content));  // a Ctrl-Z and what follows it stay
  return out;
}

std::string created_menu_text(const std::string& door_path) {
  return entry_command(door_path) + "\r\n" + entry_title();
}

std::string appended_menu_text(std::string_view content, const std::string& door_path) {
  size_t end = visible_end(content);
  std::string out(content.substr(0, end));
  if (!out.empty() && out.back() != '\n') out += "\r\n";
  out += entry_command(door_path) + "\r\n" + entry_title() + "\r\n";
  out += content.substr(end);
  return out;
}

bool read_whole_file(const std::string& path, std::string& out) {
  platform::File f = platform::File::open(path, "rb");
  if (!f.is_open()) return false;
  out.clear();
  char buf[4096];
  for (size_t n; (n = f.read(buf, sizeof buf)) > 0;) out.append(buf, n);
  // A read error looks like the end of the file: only a copy of the whole
  // file may be rewritten, or the lines after the error would be lost.
  return static_cast<int64_t>(out.size()) == f.size();
}

bool find_entry(const std::string& host_directory) {
  std::string content;
  return read_whole_file(menu_path(host_directory), content) && contains_entry(content);
}

bool create_menu_file(const std::string& host_directory, const std::string& door_path) {
  return platform::replace_file_atomically(menu_path(host_directory), created_menu_text(door_path));
}

bool append_entry(const std::string& host_directory, const std::string& door_path) {
  std::string path = menu_path(host_directory);
  std::string content;
  if (!read_whole_file(path, content)) {
    // Created when missing; one that is there but cannot be read is never
    // replaced by a file holding only the door's entry.
    if (platform::file_exists(platform::resolve_case(path))) return false;
    content.clear();
  }
  return platform::replace_file_atomically(path, appended_menu_text(content, door_path));
}

RemoveResult remove_entry(const std::string& host_directory) {
  std::string path = platform::resolve_case(menu_path(host_directory));
  std::string content;
  if (!read_whole_file(path, content)) return RemoveResult::no_menu_file;
  platform::ReplaceError error = platform::ReplaceError::none;
  if (platform::replace_file_atomically(path, without_entry(content),
                                        trimmed(host_directory + kMenuTempName), &error)) {
    return RemoveResult::removed;
  }
  return error == platform::ReplaceError::rename ? RemoveResult::rename_failed
                                                 : RemoveResult::temp_failed;
}

}  // namespace cfgutil
