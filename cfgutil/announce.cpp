#include "cfgutil/announce.h"

#include "cfgutil/held_file.h"
#include "cfgutil/text.h"

namespace cfgutil {

std::string launch_entry() {
  return "`@NEWS FLASH: `!Grumbleby's Bar & Grill is now ONLINE!\r\n" + std::string(28, ' ') +
         "`@---`$:`@---`$:`@---`$\r\n";
}

bool announce_launch(const std::string& host_directory) {
  HeldFile news = hold_file(trimmed(host_directory + kNewsName), true);
  // Where the door puts its entries: at the end of the text (text_end.h).
  return news.state == HeldFile::State::held && news.file.add_to_text(launch_entry(), false) &&
         news.file.sync();
}

}  // namespace cfgutil
