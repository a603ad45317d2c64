// The host game's daily news PWL.NWS: text lines with CR LF line ends, shown
// by the host game in backtick colour codes. Every entry is two lines.
#include "door/hostlink/award.h"
#include "door/hostlink/output.h"
#include "door/hostlink/share.h"
#include "door/hostlink/state.h"

namespace {

constexpr size_t kLineWidth = 499;  // the news line's 500-byte buffer

std::string news_path() {
  std::string path = session.host_directory + "PWL.NWS";
  trim_right(path);
  return path;
}

}  // namespace

void news_write(const std::string& text) {
  std::string line = "`!" + text + "`0 in `$" + title_without_version() + "`!!";
  if (line.size() > kLineWidth) line.resize(kLineWidth);
  trim_right(line);
  const std::string entry = line + "\r\n" + NEWS_SEPARATOR + "\r\n";

  // The append open puts every write at the end, so the file need not be
  // read through first; both lines go out in one write while it is held.
  platform::File file = share_open_append(news_path(), "a+t");
  if (!file.is_open()) return;
  file.write(entry.data(), entry.size());
  share_close(file);
}
