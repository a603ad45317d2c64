// Finding the board's drop file: BBSDir as the file itself, else the first
// directory that holds one, where the newest file wins.
#include <string>
#include <string_view>
#include <vector>

#include "door/kit/files/drop_readers.h"
#include "door/kit/files/search.h"
#include "door/kit/files/values.h"
#include "platform/file.h"
#include "platform/path.h"

namespace kitfiles {

namespace {

// The drop-file kinds: the name a DropInfo reports, the reader, and whether
// the file is a binary record (opened "rb") or text lines ("rt").
struct KindRow {
  DropKind kind;
  const char* name;
  bool (*read)(platform::File& file, DropInfo& info);
  bool binary;
};
constexpr KindRow kKinds[] = {
    {DropKind::exitinfo, "EXITINFO.BBS", read_exitinfo, true},
    {DropKind::dorinfo, "DORINFO", read_dorinfo, false},
    {DropKind::chain_txt, "CHAIN.TXT", read_chain_txt, false},
    {DropKind::sfdoors, "SFDOORS.DAT", read_sfdoors, false},
    {DropKind::door_sys, "DOOR.SYS", read_door_sys, false},
    {DropKind::callinfo, "CALLINFO.BBS", read_callinfo, false},
    {DropKind::door32_sys, "DOOR32.SYS", read_door32_sys, false},
};

const KindRow* row_of(DropKind kind) {
  for (const KindRow& row : kKinds)
    if (row.kind == kind) return &row;
  return nullptr;
}

struct Candidate {
  std::string name;
  DropKind kind;
  bool dorinfo1_fallback = false;
};

// The files of one directory in the order they are weighed; DOOR32.SYS,
// which the DOS boards never wrote, comes last.
std::vector<Candidate> candidates(int node) {
  std::string own_dorinfo = dorinfo_name(node);
  std::vector<Candidate> list = {{"EXITINFO.BBS", DropKind::exitinfo},
                                 {own_dorinfo, DropKind::dorinfo}};
  if (own_dorinfo != "DORINFO1.DEF") list.push_back({"DORINFO1.DEF", DropKind::dorinfo, true});
  for (const char* name : {"CHAIN.TXT", "SFDOORS.DAT", "DOOR.SYS", "CALLINFO.BBS"})
    list.push_back({name, drop_kind_of(name)});
  for (const char* name : {"SFMAIN.DAT", "SFFILE.DAT", "SFMESS.DAT", "SFSYSOP.DAT"})
    list.push_back({name, DropKind::sfdoors});
  list.push_back({"DOOR32.SYS", DropKind::door32_sys});
  return list;
}

}  // namespace

std::vector<std::string> drop_file_names(int node) {
  std::vector<std::string> names;
  for (const Candidate& c : candidates(node)) names.push_back(c.name);
  return names;
}

namespace {

bool ends_with_no_case(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && equal_no_case(text.substr(text.size() - end.size()), end);
}

bool is_dorinfo_name(std::string_view text) {
  if (text.size() < 12) return false;
  std::string_view end = text.substr(text.size() - 12);
  return equal_no_case(end.substr(0, 7), "DORINFO") && equal_no_case(end.substr(8), ".DEF");
}

// The newest readable candidate of `dir`: a later one replaces an earlier
// one only when its DOS stamp is more than 10 above (some 20 seconds newer).
// DORINFO1.DEF is passed over while the node's own DORINFOn.DEF is the pick.
bool pick_in_directory(const std::string& dir, int node, std::string& path, DropKind& kind) {
  bool have = false, pick_is_own_dorinfo = false;
  int64_t pick_stamp = 0;
  for (const Candidate& c : candidates(node)) {
    std::string candidate_path = join_path(dir, c.name);
    if (!is_readable_file(candidate_path)) continue;
    if (c.dorinfo1_fallback && pick_is_own_dorinfo) continue;
    int64_t stamp = dos_stamp(candidate_path);
    if (have && stamp <= pick_stamp + 10) continue;
    have = true;
    pick_stamp = stamp;
    path = candidate_path;
    kind = c.kind;
    pick_is_own_dorinfo = c.kind == DropKind::dorinfo && !c.dorinfo1_fallback;
  }
  return have;
}

// Boards that leave EXITINFO.BBS write DORINFOn.DEF beside it on the same
// call, and its minutes are the caller's time left; EXITINFO's TimeLimit may
// be the level's limit per call instead. A companion no older than the
// EXITINFO.BBS (within the 10-unit stamp margin) gives the minutes.
void take_companion_minutes(int node, DropInfo& info) {
  std::string dir = platform::directory_part(info.path);
  int64_t exitinfo_stamp = dos_stamp(info.path);
  for (const std::string& name : {dorinfo_name(node), std::string("DORINFO1.DEF")}) {
    std::string path = join_path(dir, name);
    if (!is_readable_file(path) || dos_stamp(path) < exitinfo_stamp - 10) continue;
    DropInfo companion;
    if (!read_drop_file(path, DropKind::dorinfo, companion)) continue;
    info.minutes_left = companion.minutes_left;
    return;
  }
}

}  // namespace

DropKind drop_kind_of(std::string_view path) {
  static const std::pair<std::string_view, DropKind> kEndings[] = {
      {"EXITINFO.BBS", DropKind::exitinfo}, {"CHAIN.TXT", DropKind::chain_txt},
      {"SFDOORS.DAT", DropKind::sfdoors},   {"DOOR32.SYS", DropKind::door32_sys},
      {"DOOR.SYS", DropKind::door_sys},     {"CALLINFO.BBS", DropKind::callinfo},
      {"SFMAIN.DAT", DropKind::sfdoors},    {"SFFILE.DAT", DropKind::sfdoors},
      {"SFMESS.DAT", DropKind::sfdoors},    {"SFSYSOP.DAT", DropKind::sfdoors}};
  if (is_dorinfo_name(path)) return DropKind::dorinfo;
  for (const auto& [ending, kind] : kEndings)
    if (ends_with_no_case(path, ending)) return kind;
  return DropKind::none;
}

const char* drop_kind_name(DropKind kind) {
  const KindRow* row = row_of(kind);
  return row ? row->name : "";
}

bool read_drop_file(const std::string& path, DropKind kind, DropInfo& info) {
  const KindRow* row = row_of(kind);
  if (!row) return false;
  platform::File file = platform::File::open(path, row->binary ? "rb" : "rt");
  if (!file.is_open()) return false;
  if (!row->read(file, info)) return false;
  info.found = true;
  info.path = platform::resolve_case(path);
  info.kind = drop_kind_name(kind);
  return true;
}

bool find_drop_file(const NodeConfig& config, int16_t node, DropInfo& info) {
  std::string path;
  DropKind kind = drop_kind_of(config.bbs_dir);
  bool picked = false;
  if (kind != DropKind::none && is_readable_file(config.bbs_dir)) {
    path = config.bbs_dir;
    picked = true;
  }
  for (const std::string& dir : drop_file_dirs(config.bbs_dir)) {
    if (picked) break;
    picked = pick_in_directory(dir, node, path, kind);
  }
  if (!picked) return false;
  info = DropInfo{};
  if (!read_drop_file(path, kind, info)) return false;
  if (kind == DropKind::exitinfo) take_companion_minutes(node, info);
  if (kind == DropKind::dorinfo) {
    // DORINFO1.DEF is written for every node by many boards: it names node 1 only on node 1.
    int16_t named = dorinfo_node(info.path);
    info.node = (named == 1 && node != 1) ? 0 : named;
  }
  return true;
}

}  // namespace kitfiles
