/*
 * Answers the console questions through the C library's locale and writes straight to the
 * descriptor, past any stdio buffer.
 */
#include <errno.h>
#include <langinfo.h>
#include <strings.h>
#include <unistd.h>

#include <clocale>

#include "platform/terminal.h"

namespace platform {

void enable_ansi_output() {}

bool locale_is_utf8() {
  const char* was = setlocale(LC_CTYPE, nullptr);
  // Copied because the next setlocale call may overwrite the string behind `was`.
  std::string previous = was ? was : "C";
  bool utf8 = false;
  if (setlocale(LC_CTYPE, "") != nullptr) {
    const char* codeset = nl_langinfo(CODESET);
    utf8 = codeset && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0);
  }
  // The locale is process-wide, so the caller's setting is put back.
  setlocale(LC_CTYPE, previous.c_str());
  return utf8;
}

void print_console(const std::string& text) {
  const char* data = text.data();
  size_t size = text.size();
  while (size > 0) {
    // write may take only part of the text.
    const ssize_t n = write(STDOUT_FILENO, data, size);
    if (n <= 0) return;  // an error, or EINTR: a signal came to end the program
    data += n;
    size -= static_cast<size_t>(n);
  }
}

}  // namespace platform
