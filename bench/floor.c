/* The C floor: what passing a visit's bytes costs a static C program,
   written as they come (the door's pattern of writes, as cat). */
#include <unistd.h>

int main(void) {
  char buffer[4096];
  ssize_t n;
  while ((n = read(0, buffer, sizeof buffer)) > 0) {
    for (ssize_t done = 0; done < n;) {
      ssize_t put = write(1, buffer + done, (size_t)(n - done));
      if (put <= 0) return 1;
      done += put;
    }
  }
  return n == 0 ? 0 : 1;
}
