// A caller on the far end of a null-modem cable from the board's COM port:
// makes a pseudo-terminal whose slave is the port (Wine's COM1 is linked to
// it, see serial_e2e_test.cpp), names the slave at LINK, and joins its own
// terminal to the master, both ways, byte for byte, until its terminal
// closes (the caller hangs up: the master closes with it). The Windows
// end-to-end tests run it on the harness's pseudo-terminal, as tcp_caller.
//   serial_caller LINK
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/windows/caller_join.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return 3;
  const char* name = ptsname(master);
  if (!name) return 3;
  // The cable has no line discipline: the slave is raw, and stays open
  // here, so the port outlives a board that closes and opens it again.
  const int slave = open(name, O_RDWR | O_NOCTTY);
  if (slave < 0) return 3;
  caller::make_raw(slave);
  const std::string link = argv[1], fresh = link + ".new";
  unlink(fresh.c_str());
  if (symlink(name, fresh.c_str()) != 0 || rename(fresh.c_str(), link.c_str()) != 0) return 4;
  caller::join(master);
  close(master);  // the caller hangs up: the port loses its carrier
  close(slave);
  return 0;
}
