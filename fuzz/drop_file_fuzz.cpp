// The bulletin board's drop files. The first byte picks the name the rest
// is stored under (and its letter case); the search then finds and reads
// it, the file is read once more as the board's direct path, and once as
// every format, so each reader sees every input. What the search took goes
// into the kit's control block as door_init would put it.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>

#include "door/kit/door.h"
#include "door/kit/files/drop_readers.h"
#include "door/kit/files/dropinfo.h"
#include "door/kit/session.h"
#include "fuzz/fuzz_env.h"

namespace {

constexpr const char* kNames[] = {"DOOR.SYS",  "DOOR32.SYS",  "DORINFO1.DEF", "EXITINFO.BBS",
                                  "CHAIN.TXT", "SFDOORS.DAT", "CALLINFO.BBS", "DORINFO2.DEF"};
constexpr size_t kNameCount = sizeof kNames / sizeof kNames[0];
constexpr kitfiles::DropKind kKinds[] = {
    kitfiles::DropKind::exitinfo,  kitfiles::DropKind::dorinfo,  kitfiles::DropKind::chain_txt,
    kitfiles::DropKind::sfdoors,   kitfiles::DropKind::door_sys, kitfiles::DropKind::callinfo,
    kitfiles::DropKind::door32_sys};

std::string board_dir() { return fuzz::scratch_dir() + "bbs/"; }

void check(const DropInfo& info) {
  FUZZ_FAIL_IF(info.minutes_left < 0 || info.minutes_left > 1440);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  fuzz::reset_door();
  static const bool made = std::filesystem::create_directories(board_dir());
  (void)made;
  for (const char* name : kNames) fuzz::remove_file(std::string("bbs/") + name);
  std::string name = kNames[data[0] % kNameCount];
  if (data[0] & 0x80) std::transform(name.begin(), name.end(), name.begin(), ::tolower);
  const std::string path = fuzz::write_file("bbs/" + name, fuzz::as_text(data + 1, size - 1));

  NodeConfig config;
  config.bbs_dir = board_dir();
  const int16_t node = (data[0] & 0x40) ? 2 : 1;
  DropInfo info;
  if (find_drop_file(config, node, info)) check(info);
  config.bbs_dir = path;
  DropInfo direct;
  if (find_drop_file(config, node, direct)) check(direct);
  for (kitfiles::DropKind kind : kKinds) {
    DropInfo each;
    if (kitfiles::read_drop_file(path, kind, each)) check(each);
  }
  if (info.found) kit_apply_drop_info(info);
  return 0;
}
