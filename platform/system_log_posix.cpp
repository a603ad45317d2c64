// The syslog message as syslog(3) and logger(1) send it to a local socket
// (the BSD form): "<12>Jan  2 06:31:48 TAVR[1234]: <line>", 12 being the
// user facility (1) times 8 plus the warning priority (4). Sent as one
// datagram, or on a stream socket (an old syslogd) ended by a NUL.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/clock.h"
#include "platform/system_log.h"

namespace platform {
namespace {

constexpr int kUserWarning = 1 * 8 + 4;
constexpr size_t kLongestLine = 1024;  // what every syslog daemon takes

std::string message(const std::string& line) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::tm now = clock().local_time();
  char head[64];
  std::snprintf(head, sizeof head, "<%d>%s %2d %02d:%02d:%02d TAVR[%ld]: ", kUserWarning,
                kMonths[now.tm_mon >= 0 && now.tm_mon < 12 ? now.tm_mon : 0], now.tm_mday,
                now.tm_hour, now.tm_min, now.tm_sec, static_cast<long>(getpid()));
  std::string text = head + line;
  if (text.size() > kLongestLine) text.resize(kLongestLine);
  return text;
}

bool send_on(int type, const sockaddr_un& address, const std::string& text) {
  const int fd = socket(AF_UNIX, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  bool sent = false;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    // A stream carries the NUL that ends the message.
    const size_t size = text.size() + (type == SOCK_STREAM ? 1 : 0);
    sent = send(fd, text.c_str(), size, MSG_NOSIGNAL | MSG_DONTWAIT) == static_cast<ssize_t>(size);
  }
  close(fd);
  return sent;
}

}  // namespace

std::string system_log_default_place() { return "/dev/log"; }

void system_log_write(const std::string& place, const std::string& line) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (place.size() >= sizeof address.sun_path) return;
  std::memcpy(address.sun_path, place.c_str(), place.size() + 1);
  const std::string text = message(line);
  if (!send_on(SOCK_DGRAM, address, text)) send_on(SOCK_STREAM, address, text);
}

}  // namespace platform
