/*
 * Builds the complete new text in memory from the content of the held news file, then saves it
 * through that same HeldFile.
 */
#include "cfgutil/announce.h"

#include "cfgutil/held_file.h"
#include "cfgutil/text.h"

namespace cfgutil {

std::string launch_entry() {
  return "`@NEWS FLASH: `!Grumbleby's Bar & Grill is now ONLINE!\r\n" + std::string(28, ' ') +
         "`@---`$:`@---`$:`@---`$\r\n";
}

std::string announced_news_text(std::string_view content) {
  // For "old\r\n\x1a" `end` is 5: the entry goes in there and the mark stays behind it.
  size_t end = content.find('\x1a');
  if (end == std::string_view::npos) end = content.size();
  std::string out(content.substr(0, end));
  out += launch_entry();
  out += content.substr(end);
  return out;
}

bool announce_launch(const std::string& host_directory) {
  HeldFile news = hold_file(trimmed(host_directory + kNewsName), true);
  return save_in_place(news, announced_news_text(news.content));
}

}  // namespace cfgutil
