// Standard output as a colour terminal for the tools that write ANSI colour
// sequences there (tavrdump).
#pragma once

namespace platform {

// Lets the console on standard output show ANSI colour sequences: on
// Windows its virtual-terminal processing is switched on (Windows 10 and
// later; older consoles show the sequences as text, and tavrdump's --plain
// leaves them out); on Linux the terminal does it already. Output that is
// no console is left as it is.
void enable_ansi_output();

}  // namespace platform
