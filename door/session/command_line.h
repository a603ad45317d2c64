// The door's command line: "TAVR.EXE /N:n", n the node number.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The node text of the command line. Every element of argv is looked at, the
// program path (argv[0]) included; an element whose second character is 'N'
// or 'n' is a node argument and its text from the fourth character on is the
// node text (the first three, normally "/N:", are not examined). The last
// node argument wins. A node argument of two or three characters ("/N",
// "/N:") gives an empty text; a long one is taken whole.
// std::nullopt when no element is a node argument.
std::optional<std::string> node_text(int argc, const char* const* argv);

// The node number of a node text: trailing CR, LF and blanks removed, then
// read as strtol does (leading blanks, a sign, digits up to the first other
// character; no digits gives 0). A value beyond the 16-bit range is held at
// the nearest limit, so no long text wraps round to a local visit.
int16_t node_number_from_text(std::string text);

// What the door prints on the local console when it cannot start a visit.
// The usage text: four pieces, each followed by a newline.
std::string usage_text();
// LF CR "Error!" LF CR, then a newline.
std::string error_text();
