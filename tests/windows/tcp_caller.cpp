// A caller's telnet-less terminal program: joins its terminal to a TCP
// connection, both ways, byte for byte, until either side closes. The
// Windows end-to-end tests run it on the harness's pseudo-terminal, so the
// door's screens on the far end of the connection are read through the
// same emulator as the Linux door's.
//   tcp_caller PORT      (connects to 127.0.0.1)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/windows/caller_join.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  int sock = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(std::atoi(argv[1])));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (sock < 0 || connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    return 3;
  }
  caller::join(sock);
  close(sock);  // the caller hangs up
  return 0;
}
