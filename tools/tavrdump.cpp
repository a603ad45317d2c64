// tavrdump: shows what the door TAVR handed to the host game Pawlands.
#include <cstdio>
#include <cstring>
#include <string>

#include "door/kit/line/system.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/terminal.h"
#include "tools/dump.h"

namespace {

using namespace tools;

// `guess` has two meanings: no option has set a kind yet, and, coming back from kind_from_name,
// that the name fits no known file.
enum class Kind { guess, note, ledger, news };

constexpr const char* kUsage =
    "Usage: tavrdump [--plain] [--note | --ledger | --news] FILE...\n"
    "Shows the files the door TAVR shares with the host game Pawlands:\n"
    "  NOTE.<player>  the player's notes (715-byte records), codes in words\n"
    "  TAVR.DAT       the daily visit ledger (41-byte records)\n"
    "  PWL.NWS        the daily news, colour codes shown as colours\n"
    "The kind of a file follows from its name; --note, --ledger and --news\n"
    "set it for the files that follow them.\n"
    "Texts are code page 437, shown as UTF-8 when the locale is UTF-8 and as\n"
    "\\xNN otherwise; control bytes from the files and in their names always\n"
    "show as \\xNN.\n"
    "  --plain  strip the colour codes instead of showing colours\n"
    "  --help   this text\n"
    "Exit codes: 0 every file shown, 1 a file could not be read or its kind\n"
    "is unknown, 2 wrong command line.\n";

// Changes only ASCII a to z, whatever the locale, so bytes from 0x80 in a name stay as they are.
std::string upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// Looks at the last part of the path only, in any case: "door/pwl.nws" becomes "PWL.NWS" and
// counts as news. The NOTE. test comes first, so "NOTE.NWS" is a note file, and a bare ".NWS" is
// too short to be news.
Kind kind_from_name(const std::string& path) {
  const std::string name = upper(platform::base_name(path));
  if (name.rfind("NOTE.", 0) == 0) return Kind::note;
  if (name == "TAVR.DAT") return Kind::ledger;
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".NWS") == 0) return Kind::news;
  return Kind::guess;
}

// The whole file as stored; false with the system's reason when it cannot
// be read.
bool read_whole(const std::string& path, std::string& bytes, std::string& reason) {
  platform::Status status;
  platform::File file = platform::File::open(path, "rb", &status);
  if (!file.is_open()) {
    reason = platform::os_error_text(status.os_error());
    return false;
  }
  const int64_t size = file.size();
  // A negative size is a failure and must be caught before the cast to size_t, which would turn it
  // into a huge length for resize.
  if (size < 0) {
    reason = platform::os_error_text(file.last_error().os_error());
    return false;
  }
  bytes.resize(static_cast<size_t>(size));
  // The first resize makes room for read() to fill; this one cuts the string to the count read, so
  // a short read leaves no padding zeros to be shown as data.
  bytes.resize(file.read(bytes.data(), bytes.size()));
  return true;
}

// Shows one file; false when it could not be read or its kind is unknown.
bool show(const std::string& path, Kind kind, bool plain, bool utf8) {
  // A name is anyone's to choose: a planted NOTE.<Esc>]0;... is shown
  // escaped like the files' own texts.
  const std::string name = shown_name(path, utf8);
  // An option beats the name. `kind` is this call's own copy, so what is guessed for one file
  // doesn't carry over to the next.
  if (kind == Kind::guess) kind = kind_from_name(path);
  if (kind == Kind::guess) {
    std::fprintf(stderr,
                 "tavrdump: %s: not a note file, ledger or news file "
                 "(name it with --note, --ledger or --news)\n",
                 name.c_str());
    return false;
  }
  std::string bytes, reason;
  if (!read_whole(path, bytes, reason)) {
    std::fprintf(stderr, "tavrdump: %s: cannot read: %s\n", name.c_str(), reason.c_str());
    return false;
  }
  std::string text = name + ": ";
  if (kind == Kind::note) text += dump_notes(bytes, plain, utf8);
  if (kind == Kind::ledger) text += dump_ledger(bytes, utf8);
  // The count is of the bytes as stored, colour codes included, even when `plain` strips them from
  // the text below it.
  if (kind == Kind::news)
    text += std::to_string(bytes.size()) + " bytes\n" + dump_news(bytes, plain, utf8);
  std::fputs(text.c_str(), stdout);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bool plain = false;  // for every file, wherever it stands
  // A pass of its own, since --plain may follow the files it applies to and must be known before
  // the terminal is switched to ANSI output.
  for (int i = 1; i < argc; ++i) plain = plain || std::strcmp(argv[i], "--plain") == 0;
  if (!plain) platform::enable_ansi_output();
  Kind kind = Kind::guess;
  const bool utf8 = kitsys::locale_is_utf8();  // code page 437 texts shown as UTF-8
  int shown = 0, failed = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Ends the run at once with 0; files named before it have already been shown.
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--plain") continue;
    // The kind stays set until the next such option: in "--note A B --news C", A and B are read as
    // notes and C as news. No option goes back to guessing by name.
    if (arg == "--note")
      kind = Kind::note;
    else if (arg == "--ledger")
      kind = Kind::ledger;
    else if (arg == "--news")
      kind = Kind::news;
    else if (arg.size() > 1 && arg[0] == '-') {
      // A lone "-" is too short to get here and is taken as a file name. Files before the bad
      // option have already been shown.
      std::fprintf(stderr, "tavrdump: unknown option %s\n%s", shown_name(arg, utf8).c_str(),
                   kUsage);
      return 2;
    } else {
      // Counts files tried, not files shown well, so a run whose every file fails ends with 1 and
      // not with the usage text.
      ++shown;
      if (!show(arg, kind, plain, utf8)) ++failed;
    }
  }
  if (shown == 0) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  return failed ? 1 : 0;
}
