// Text between the programs' byte strings and the UTF-16 of the Win32 API
// (Windows only). Paths and names go through the ANSI code page, as the C
// library's own file functions take them.
#pragma once

#include <string>

namespace platform {

std::wstring widen(const std::string& text);
std::string narrow(const std::wstring& text);

}  // namespace platform
