// The C++ floor: the same passing of bytes as floor.c from a static C++
// program (its runtime's start-up and a std::string per write).
#include <unistd.h>

#include <string>

int main() {
  std::string buffer(4096, '\0');
  ssize_t n;
  while ((n = read(0, buffer.data(), buffer.size())) > 0) {
    const std::string piece = buffer.substr(0, static_cast<size_t>(n));
    for (size_t done = 0; done < piece.size();) {
      const ssize_t put = write(1, piece.data() + done, piece.size() - done);
      if (put <= 0) return 1;
      done += static_cast<size_t>(put);
    }
  }
  return n == 0 ? 0 : 1;
}
