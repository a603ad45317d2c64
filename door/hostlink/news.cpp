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
constexpr char kCtrlZ = 0x1A;
constexpr const char* kNewsLost = "a news entry was not written";

// Where the entry goes: the end of the file, or over a Ctrl-Z that ends it,
// as a DOS text append does, so that readers which stop at the Ctrl-Z see
// the entry. *over_ctrl_z tells which.
bool seek_to_end_of_text(platform::File& file, bool* over_ctrl_z) {
  *over_ctrl_z = false;
  const int64_t size = file.size();
  if (size < 0) return false;
  char last = 0;
  if (size > 0 && file.seek(size - 1, SEEK_SET) && file.read(&last, 1) == 1 && last == kCtrlZ) {
    *over_ctrl_z = true;
    return file.seek(size - 1, SEEK_SET);
  }
  return file.seek(size, SEEK_SET);
}

}  // namespace

void news_write(const std::string& text) {
  std::string line = "`!" + text + "`0 in `$" + title_without_version() + "`!!";
  if (line.size() > kLineWidth) line.resize(kLineWidth);
  trim_right(line);
  const std::string entry = line + "\r\n" + NEWS_SEPARATOR + "\r\n";

  // The entry goes at the end, so the file need not be read through first;
  // both lines go out in one write while the file is held.
  platform::Status why;
  platform::File file = share_open_update(news_path(), "r+t", &why);
  bool over_ctrl_z = false;
  if (!file.is_open() || !seek_to_end_of_text(file, &over_ctrl_z)) {
    return log_loss(kNewsLost, file.is_open() ? file.last_error() : why);
  }
  // raw bytes: the entry carries its CR LF. On a full disk write() gives
  // back the bytes it added, but not the Ctrl-Z it wrote over: that one is
  // put back (in place, so it needs no room), else the file would end in a
  // torn "`" that the next entry's line would run on from.
  if (!file.write(entry.data(), entry.size())) {
    log_loss(kNewsLost, file.last_error());
    if (over_ctrl_z) file.write(&kCtrlZ, 1);
  }
  share_close(file);
}
