// Files as bulletin boards and the host game write them, for the tests that
// start the door on a remote node.
#pragma once

#include <string>
#include <vector>

namespace harness {

// The lines, each ended by CR LF.
std::string crlf_lines(const std::vector<std::string>& lines);

// DOOR.SYS in its 52-line form, as a board writes it for a remote ANSI
// caller on `node` with `minutes` left.
std::string door_sys(int node, const std::string& user, const std::string& minutes);

}  // namespace harness
