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
#include "door/kit/init_steps.h"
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
  // An empty board directory each time (names of either case from earlier runs gone).
  std::error_code ignored;
  std::filesystem::remove_all(board_dir(), ignored);
  std::filesystem::create_directories(board_dir(), ignored);
  std::string name = kNames[data[0] % kNameCount];
  if (data[0] & 0x80) std::transform(name.begin(), name.end(), name.begin(), ::tolower);
  const std::string path = fuzz::write_file("bbs/" + name, fuzz::as_text(data + 1, size - 1));

  // The file read as the format its name tells, for what the searches must agree with.
  const kitfiles::DropKind kind = kitfiles::drop_kind_of(path);
  DropInfo alone;
  const bool usable = kitfiles::read_drop_file(path, kind, alone);

  NodeConfig config;
  config.bbs_dir = board_dir();
  const int16_t node = (data[0] & 0x40) ? 2 : 1;
  DropInfo info;
  const bool found = kitfiles::find_drop_file(config, node, info);
  if (found) check(info);
  // The directory holds this one file; the search looks for it unless it is
  // another node's DORINFOn.DEF.
  if (name != "DORINFO2.DEF" && name != "dorinfo2.def") {
    FUZZ_FAIL_IF(found != usable);
    FUZZ_FAIL_IF(found && info.kind != kitfiles::drop_kind_name(kind));
  }
  FUZZ_FAIL_IF(found && node == 2 && kind == kitfiles::DropKind::dorinfo &&
               kitfiles::dorinfo_node(path) == 1 && info.node != 0);
  // BBSDir naming the file itself takes it, whatever its name's node.
  config.bbs_dir = path;
  DropInfo direct;
  const bool found_direct = kitfiles::find_drop_file(config, node, direct);
  if (found_direct) check(direct);
  FUZZ_FAIL_IF(found_direct != usable);
  for (kitfiles::DropKind each_kind : kKinds) {
    DropInfo each;
    if (kitfiles::read_drop_file(path, each_kind, each)) check(each);
  }
  if (found) kit_apply_drop_info(info);
  return 0;
}
