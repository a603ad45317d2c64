// The host game's daily news file PWL.NWS.
#pragma once

#include <string>

// The entry's second line: 28 blanks and light-red dashes with yellow colons.
constexpr const char* NEWS_SEPARATOR = "                            `@---`$:`@---`$:`@---`$";
// Appends one two-line entry to PWL.NWS (CR LF line ends): the line
// "`!<text>`0 in `$Grumbleby's BAR & GRILL`!!" and the separator. The file is
// created when missing; when it cannot be opened the entry is dropped.
// May end the process while it waits for the file (a shared open).
void news_write(const std::string& text);
// visit.host_directory + "PWL.NWS".
std::string news_path();
