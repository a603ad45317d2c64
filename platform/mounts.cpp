/*
 * Finds the mount that holds a path: the path is made canonical, matched against the mount points,
 * and the longest match wins. A table set by set_mount_table() is parsed afresh at each query;
 * without one the system's part answers, and on Linux that comes back through mount_in_table()
 * with the text it read. The table pointer has no lock, so set it before other threads ask.
 */
#include "platform/mounts.h"

#include "platform/access.h"
#include "platform/mounts_system.h"

namespace platform {

namespace {

const std::string* g_table = nullptr;

// The views point into `line`, whose text must outlive them. A run of blanks gives no empty field.
std::vector<std::string_view> fields_of(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t pos = 0;
  while (pos < line.size()) {
    const size_t end = line.find(' ', pos);
    const size_t stop = end == std::string_view::npos ? line.size() : end;
    if (stop > pos) fields.push_back(line.substr(pos, stop - pos));
    pos = stop + 1;
  }
  return fields;
}

// The kernel writes a blank, a tab, a line end and a backslash in a name
// as a backslash and three octal digits.
std::string unescaped(std::string_view field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    const auto octal = [&](size_t at) { return field[at] >= '0' && field[at] <= '7'; };
    // "\040" gives 0*64 + 4*8 + 0 = 32, a blank; a backslash without three octal digits after it
    // stays as it is.
    if (field[i] == '\\' && i + 3 < field.size() && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
      out.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                      (field[i + 3] - '0')));
      i += 3;
    } else {
      out.push_back(field[i]);
    }
  }
  return out;
}

// Whether the mount point `point` is `path` or a directory above it.
bool holds(const std::string& point, const std::string& path) {
  // "/" already ends in the separator, so the test below would look for a second one and refuse
  // "/home".
  if (point == "/") return !path.empty() && path[0] == '/';
  if (path.compare(0, point.size(), point) != 0) return false;
  // Without this "/mnt/a" would hold "/mnt/ab".
  return path.size() == point.size() || path[point.size()] == '/';
}

bool mount_in(const std::vector<Mount>& table, const std::string& path, Mount* mount) {
  const Mount* best = nullptr;
  for (const Mount& m : table) {
    // Equal lengths here mean the same point, so >= lets the later line win.
    if (holds(m.point, path) && (!best || m.point.size() >= best->point.size())) best = &m;
  }
  if (!best) return false;
  *mount = *best;
  return true;
}

}  // namespace

std::vector<Mount> parse_mount_table(std::string_view text) {
  std::vector<Mount> table;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::vector<std::string_view> fields = fields_of(text.substr(pos, end - pos));
    pos = end + 1;
    size_t dash = 6;  // optional fields (shared:1 master:2 ...) come before the "-"
    while (dash < fields.size() && fields[dash] != "-") ++dash;
    if (fields.size() < 6 || dash + 2 >= fields.size()) continue;
    Mount m;
    // Decoded only after the split, so a blank in a name cannot break a field.
    m.point = unescaped(fields[4]);
    m.type = unescaped(fields[dash + 1]);
    m.source = unescaped(fields[dash + 2]);
    m.options = std::string(fields[5]);
    if (dash + 3 < fields.size()) m.options += "," + std::string(fields[dash + 3]);
    table.push_back(m);
  }
  return table;
}

bool mount_holding(const std::string& path, Mount* mount) {
  const std::string canonical = canonical_path(path);
  if (canonical.empty()) return false;
  if (g_table) return mount_in(parse_mount_table(*g_table), canonical, mount);
  return system_mount_holding(canonical, mount);
}

bool mount_in_table(std::string_view table, const std::string& canonical, Mount* mount) {
  return mount_in(parse_mount_table(table), canonical, mount);
}

void set_mount_table(const std::string* table) { g_table = table; }

}  // namespace platform
