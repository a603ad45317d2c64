// The host game's daily news PWL.NWS: text lines with CR LF line ends, shown
// by the host game in backtick colour codes. Every entry is two lines.
#include "door/hostlink/award.h"
#include "door/hostlink/output.h"
#include "door/hostlink/share.h"
#include "door/hostlink/state.h"

namespace {

constexpr size_t kLineWidth = 499;  // the news line's 500-byte buffer
constexpr char kCtrlZ = 0x1A;

std::string news_path() {
  std::string path = session.host_directory + "PWL.NWS";
  trim_right(path);
  return path;
}

// Where the entry goes: the end of the file, or over a Ctrl-Z that ends it,
// as a DOS text append does, so that readers which stop at the Ctrl-Z see
// the entry.
bool seek_to_end_of_text(platform::File& file) {
  const int64_t size = file.size();
  if (size < 0) return false;
  char last = 0;
  if (size > 0 && file.seek(size - 1, SEEK_SET) && file.read(&last, 1) == 1 && last == kCtrlZ) {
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
  platform::File file = share_open_update(news_path(), "r+t");
  if (!file.is_open() || !seek_to_end_of_text(file)) return;
  file.write(entry.data(), entry.size());  // raw bytes: the entry carries its CR LF
  share_close(file);
}
