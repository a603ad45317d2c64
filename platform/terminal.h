// The program's own console before (or without) a caller's line: standard
// output as a colour terminal for the tools that write ANSI colour sequences
// there (tavrdump), the locale's character set, and messages printed at once.
#pragma once

#include <string>

namespace platform {

// Lets the console on standard output show ANSI colour sequences: on
// Windows its virtual-terminal processing is switched on (Windows 10 and
// later; older consoles show the sequences as text, and tavrdump's --plain
// leaves them out); on Linux the terminal does it already. Output that is
// no console is left as it is.
void enable_ansi_output();

// The locale's character set is UTF-8 (LANG, LC_ALL, LC_CTYPE), so code page
// 437 texts are shown translated to UTF-8. On Windows never: its console
// takes UTF-16, and the programs send it code page 437 bytes.
bool locale_is_utf8();

// Writes `text` (code page 437) to standard output at once, unbuffered and
// as it is (no line-end translation). A console on Windows is given the
// text as UTF-16, so its box characters come out right whatever its code
// page. A write that a signal interrupts gives up: the program is on its way
// out.
void print_console(const std::string& text);

}  // namespace platform
