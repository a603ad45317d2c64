// A caller's telnet-less terminal program: joins its terminal to a TCP
// connection, both ways, byte for byte, until either side closes. The
// Windows end-to-end tests run it on the harness's pseudo-terminal, so the
// door's screens on the far end of the connection are read through the
// same emulator as the Linux door's.
//   tcp_caller PORT      (connects to 127.0.0.1)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

bool pass(int from, int to) {
  char buffer[4096];
  ssize_t n = read(from, buffer, sizeof buffer);
  if (n < 0 && errno == EINTR) return true;
  if (n <= 0) return false;
  for (ssize_t at = 0; at < n;) {
    ssize_t w = write(to, buffer + at, static_cast<size_t>(n - at));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    at += w;
  }
  return true;
}

}  // namespace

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
  termios mode{};
  if (tcgetattr(STDIN_FILENO, &mode) == 0) {
    cfmakeraw(&mode);
    tcsetattr(STDIN_FILENO, TCSANOW, &mode);
  }
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {sock, POLLIN, 0}};
  for (;;) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents && !pass(STDIN_FILENO, sock)) break;
    if (fds[1].revents && !pass(sock, STDOUT_FILENO)) break;
  }
  close(sock);  // the caller hangs up
  return 0;
}
