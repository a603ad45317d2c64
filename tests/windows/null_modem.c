/* A null-modem cable on a pseudo-terminal, for the Windows serial-line
 * tests under Wine: a library preloaded into the Wine processes
 * (LD_PRELOAD) that answers the modem-line ioctls on a pseudo-terminal's
 * slave, which the kernel refuses there (a pty has no modem lines, so
 * Wine's GetCommModemStatus fails with error 50).
 *
 * The slave is the board's COM port and the master the caller's end. The
 * lines read as a null-modem cable wires them: the caller's DTR is the
 * port's DCD (carrier) and DSR, the caller's RTS its CTS, all up while the
 * caller's end is open and down once it has closed (the slave is then hung
 * up: poll reports POLLHUP). The port's own DTR and RTS are kept per
 * descriptor as TIOCMSET/TIOCMBIS/TIOCMBIC leave them. TIOCMIWAIT waits for
 * the carrier to drop, the only change the caller's end can make.
 *
 * Every other call, and every call on anything else (a real serial port),
 * goes to the C library as it is. Test-only: built for the host in the
 * Linux build tree, never installed. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <poll.h>
#include <stdarg.h>
#include <stddef.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

/* Unix98 pseudo-terminal slaves (/dev/pts/N) have majors 136 to 143. */
static int is_pty_slave(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return 0;
  return major(st.st_rdev) >= 136 && major(st.st_rdev) <= 143;
}

/* The port's own output lines, per descriptor; DTR and RTS up at first, as a
 * port is after it is opened. */
enum { kDescriptors = 4096 };
static int own_lines[kDescriptors];
static unsigned char own_set[kDescriptors];

static int own(int fd) {
  if (fd < 0 || fd >= kDescriptors) return TIOCM_DTR | TIOCM_RTS;
  return own_set[fd] ? own_lines[fd] : TIOCM_DTR | TIOCM_RTS;
}

static void set_own(int fd, int lines) {
  if (fd < 0 || fd >= kDescriptors) return;
  own_lines[fd] = lines & (TIOCM_DTR | TIOCM_RTS);
  own_set[fd] = 1;
}

static int caller_end_open(int fd) {
  struct pollfd p = {fd, 0, 0};
  return poll(&p, 1, 0) >= 0 && !(p.revents & (POLLHUP | POLLERR));
}

static int lines_of(int fd) {
  int lines = own(fd);
  if (caller_end_open(fd)) lines |= TIOCM_CAR | TIOCM_DSR | TIOCM_CTS;
  return lines;
}

static int modem_ioctl(int fd, unsigned long request, void* arg) {
  switch (request) {
    case TIOCMGET:
      *(int*)arg = lines_of(fd);
      return 0;
    case TIOCMSET:
      set_own(fd, *(const int*)arg);
      return 0;
    case TIOCMBIS:
      set_own(fd, own(fd) | *(const int*)arg);
      return 0;
    case TIOCMBIC:
      set_own(fd, own(fd) & ~*(const int*)arg);
      return 0;
    default: { /* TIOCMIWAIT: the argument is the mask itself */
      const unsigned long mask = (unsigned long)arg;
      /* Only the caller's lines change, and only once: a slave, once hung
       * up, stays so. Waits for what can never come wait for ever. */
      if (!(mask & (TIOCM_CAR | TIOCM_DSR | TIOCM_CTS)) || !caller_end_open(fd)) {
        for (;;) {
          if (poll(NULL, 0, -1) < 0) return -1; /* EINTR, as the kernel's wait */
        }
      }
      struct pollfd p = {fd, 0, 0};
      while (poll(&p, 1, -1) >= 0) {
        if (p.revents & (POLLHUP | POLLERR)) return 0;
      }
      return -1;
    }
  }
}

int ioctl(int fd, unsigned long request, ...) {
  static int (*real)(int, unsigned long, ...);
  va_list args;
  va_start(args, request);
  void* arg = va_arg(args, void*);
  va_end(args);
  const int modem = request == TIOCMGET || request == TIOCMSET || request == TIOCMBIS ||
                    request == TIOCMBIC || request == TIOCMIWAIT;
  if (modem && is_pty_slave(fd)) return modem_ioctl(fd, request, arg);
  if (!real) real = (int (*)(int, unsigned long, ...))dlsym(RTLD_NEXT, "ioctl");
  return real(fd, request, arg);
}
