#include "cfgutil/announce.h"

#include "cfgutil/menu_file.h"
#include "cfgutil/text.h"
#include "platform/file.h"

namespace cfgutil {

std::string launch_entry() {
  return "`@NEWS FLASH: `!Grumbleby's Bar & Grill is now ONLINE!\r\n" + std::string(28, ' ') +
         "`@---`$:`@---`$:`@---`$\r\n";
}

std::string announced_news_text(std::string_view content) {
  size_t end = content.find('\x1a');
  if (end == std::string_view::npos) end = content.size();
  std::string out(content.substr(0, end));
  out += launch_entry();
  out += content.substr(end);
  return out;
}

bool announce_launch(const std::string& host_directory) {
  std::string path = trimmed(host_directory + kNewsName);
  std::string content;
  if (!read_whole_file(path, content)) {
    if (platform::file_exists(platform::resolve_case(path))) return false;  // there but unreadable
    content.clear();
  }
  return platform::replace_file_atomically(path, announced_news_text(content));
}

}  // namespace cfgutil
