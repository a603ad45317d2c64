// The host game's daily news PWL.NWS: text lines with CR LF line ends, shown
// by the host game in backtick colour codes. Every entry is two lines.
#include "door/hostlink/news.h"

#include "door/hostlink/award.h"
#include "door/hostlink/output.h"
#include "door/hostlink/share.h"
#include "door/hostlink/sysop_log.h"
#include "door/hostlink/visit.h"

std::string news_path() {
  std::string path = visit.host_directory + "PWL.NWS";
  trim_right(path);
  return path;
}

namespace {

constexpr size_t kLineWidth = 499;  // the news line's 500-byte buffer
constexpr const char* kNewsLost = "a news entry was not written";

}  // namespace

void news_write(const std::string& text) {
  std::string line = "`!" + text + "`0 in `$" + title_without_version() + "`!!";
  if (line.size() > kLineWidth) line.resize(kLineWidth);
  trim_right(line);
  const std::string entry = line + "\r\n" + NEWS_SEPARATOR + "\r\n";

  // The entry goes at the end of the text, before a Ctrl-Z that ends it
  // (however many pad the file after it), so that every reader shows it;
  // only the file's end is read for that, never the whole news. Both lines
  // go out in one write while the file is held; on a full disk the file is
  // left as it was (no torn "`" for the next entry's line to run on from).
  platform::Status why;
  platform::File file = share_open_update(news_path(), "r+t", &why);
  if (!file.is_open()) return log_loss(kNewsLost, why);
  // raw bytes: the entry carries its CR LF
  if (!file.add_to_text(entry, false)) log_loss(kNewsLost, file.last_error());
  share_close(file);
}
