// One reader per drop-file format. Each fills `info` from an open file and
// returns false only when the file holds nothing a door could use (empty, or
// too short to hold the caller's name); the fields a file does not give keep
// the values `info` came with.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "door/kit/files/dropinfo.h"
#include "platform/file.h"

namespace kitfiles {

enum class DropKind { none, exitinfo, dorinfo, chain_txt, sfdoors, door_sys, callinfo, door32_sys };

bool read_door_sys(platform::File& file, DropInfo& info);    // 52 or 31 lines
bool read_dorinfo(platform::File& file, DropInfo& info);     // 13 lines
bool read_exitinfo(platform::File& file, DropInfo& info);    // binary, RA 2.x or QuickBBS
bool read_chain_txt(platform::File& file, DropInfo& info);   // WWIV
bool read_sfdoors(platform::File& file, DropInfo& info);     // Spitfire
bool read_callinfo(platform::File& file, DropInfo& info);    // Wildcat! 2.x
bool read_door32_sys(platform::File& file, DropInfo& info);  // DOOR32 revision 1

// The kind a file name ends in, without regard to case ("/bbs/node1/door.sys"
// is DOOR.SYS; any DORINFOx.DEF is DORINFO; SFMAIN.DAT and the other
// Spitfire names are SFDOORS.DAT); DropKind::none when it ends in no drop-file name.
DropKind drop_kind_of(std::string_view path);
// The name DropInfo::kind carries for a kind ("DOOR.SYS", "DORINFO", ...).
const char* drop_kind_name(DropKind kind);

// The node a DORINFOx.DEF name tells (1-9, A-Z for 10-35); 0 when it tells none.
int16_t dorinfo_node(std::string_view path);
// The DORINFO file name of a node: DORINFO1.DEF to DORINFO9.DEF, DORINFOA.DEF
// to DORINFOZ.DEF for nodes 10 to 35, DORINFO1.DEF for any other node.
std::string dorinfo_name(int node);

// The names a directory is searched for on `node`, in the order the search
// weighs them (EXITINFO.BBS, the node's DORINFOn.DEF, ..., DOOR32.SYS).
std::vector<std::string> drop_file_names(int node);

// Opens `path` and reads it as `kind`; sets info.found, path and kind on success.
bool read_drop_file(const std::string& path, DropKind kind, DropInfo& info);

}  // namespace kitfiles
