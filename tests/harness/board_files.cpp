/*
 * Builds the text of a board's files in memory, leaving it to the caller to write them to disk.
 * door_sys lays out a 52-line drop file in which a value's position gives its meaning, then passes
 * the list to crlf_lines for the line ends.
 */
#include "tests/harness/board_files.h"

namespace harness {

// The last line gets its CR LF too; an empty string becomes a blank line, and an empty list gives
// empty text.
std::string crlf_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

// The arguments land on fixed lines: node on 4, user on 10 and again on 36, minutes on 19.
std::string door_sys(int node, const std::string& user, const std::string& minutes) {
  std::vector<std::string> all = {"COM1:",
                                  "38400",
                                  "8",
                                  std::to_string(node),
                                  "38400",
                                  "Y",
                                  "N",
                                  "N",
                                  "N",
                                  user,
                                  "Springfield, OR",
                                  "555 010-0000",
                                  "555 010-0001",
                                  "",
                                  "50",
                                  "12",
                                  "12/01/26",
                                  "3600",
                                  minutes,
                                  "GR",
                                  "24",
                                  "N",
                                  "1,2,3",
                                  "1",
                                  "12/31/99",
                                  "1",
                                  "Y",
                                  "0",
                                  "0",
                                  "0",
                                  "0"};
  while (all.size() < 35) all.push_back("0");
  all.push_back(user);  // 36: alias
  while (all.size() < 52) all.push_back("");
  // Index 38 exists only once the list has been padded to 52.
  all[38] = std::string(1, 'Y');  // 39: ANSI (a temporary: GCC 12 warns wrongly on = "Y")
  return crlf_lines(all);
}

}  // namespace harness
