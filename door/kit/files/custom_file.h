// The sysop's own drop file: a text file the board writes for each call,
// whose layout the node configuration file spells out with one
// CustomFileLine word per line of the file.
#pragma once

#include <string>
#include <string_view>

#include "door/kit/files/dropinfo.h"
#include "platform/file.h"

namespace kitfiles {

class CustomDropFile {
 public:
  // Looks for `name` in `bbs_dir`, the current directory, $RA, $QUICK, $PCB
  // and $BBS. When it opens, `info` takes the starting values: "Unknown
  // User" from "Unknown Location", ANSI on, AVATAR and RIP off, page pausing
  // and screen clearing on, 23 lines, security 1, 0 minutes, port
  // `serial_port`. Returns false (and leaves `info` alone) when it is not found.
  bool open(const std::string& name, const std::string& bbs_dir, int16_t serial_port,
            DropInfo& info);
  bool is_open() const { return file_.is_open(); }

  // Reads the file's next line (at most 254 characters; the rest of a longer
  // line is skipped) as `word` says. Does nothing once the file has ended or
  // when none is open. Of the file no more is read than kMaxLines such lines
  // and a margin (drop_text.h).
  void read_line(std::string_view word, DropInfo& info);
  static constexpr size_t kMaxLines = 128;

  // Closes the file and settles what reading left: 0 minutes left becomes 60
  // (the result is held to 0..1440) and port -1 (ComPort 0) a local visit.
  void finish(DropInfo& info);

 private:
  platform::File file_;
  size_t budget_ = 0;  // characters of the file still to be read
};

// What one line of the custom file does to `info`; `word` is a CustomFileLine
// word (any case), `line` the line without its line end. Unknown words
// (Ignore among them) do nothing.
void apply_custom_line(std::string_view word, std::string_view line, DropInfo& info);

}  // namespace kitfiles
