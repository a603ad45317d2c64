// A look at a file's bytes through a read-only mapping, for a search through
// a large file without copying it into the program first (the visit ledger
// of a busy day holds a record for every caller). Linux reads a mapped page
// straight from the page cache, where a read(2) would copy every byte once
// more.
//
// Two things make a mapping less safe than a read, and both fall back to
// the read:
// - On a file system other machines write (NFS, SMB, GlusterFS), the pages
//   mapped here need not show another machine's writes even under a lock;
//   a read under the lock goes to the server. Only the local file systems of
//   local_fs_posix.h are mapped.
// - A file cut shorter by another program while it is mapped raises SIGBUS
//   at the first byte past its new end. The door's own nodes cut the ledger
//   only under its lock, but a sysop's `: > TAVR.DAT` takes none. For the
//   look a handler of its own turns that fault into "the file changed", and
//   the handler the program had (the kit's cleanup, which hands the terminal
//   back) is put back after it.
#include <signal.h>
#include <sys/mman.h>
#include <sys/vfs.h>

#include <csetjmp>

#include "platform/descriptor.h"
#include "platform/local_fs_posix.h"

namespace platform::descriptor {

namespace {

// The look in progress: only one at a time (the programs have one thread).
sigjmp_buf fault_return;
const unsigned char* volatile looked_from = nullptr;
volatile size_t looked_bytes = 0;
struct sigaction before_look {};

void on_fault(int sig, siginfo_t* info, void* /*context*/) {
  const auto* at = static_cast<const unsigned char*>(info->si_addr);
  const unsigned char* from = looked_from;
  if (from != nullptr && at >= from && at < from + looked_bytes) siglongjmp(fault_return, 1);
  // A fault anywhere else is a fault of the program: the handler it had
  // takes it when the faulting instruction runs again on return, or at once
  // for a signal another process sent.
  sigaction(sig, &before_look, nullptr);
  if (info->si_code <= 0) raise(sig);
}

}  // namespace

bool look_mapped(int fd, size_t n, const std::function<void(const unsigned char*)>& look) {
  struct statfs fs {};
  if (n == 0 || fstatfs(fd, &fs) != 0 || !local_file_system(fs.f_type)) return false;
  void* mapped = mmap(nullptr, n, PROT_READ, MAP_SHARED, fd, 0);
  if (mapped == MAP_FAILED) return false;
  struct sigaction guard {};
  guard.sa_sigaction = on_fault;
  // SA_NODEFER: the jump out of the handler leaves SIGBUS unblocked without
  // the signal mask saved and restored (two more system calls a look).
  guard.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&guard.sa_mask);
  volatile bool whole = false;
  if (sigaction(SIGBUS, &guard, &before_look) == 0) {
    looked_bytes = n;
    looked_from = static_cast<const unsigned char*>(mapped);
    if (sigsetjmp(fault_return, 0) == 0) {
      look(static_cast<const unsigned char*>(mapped));
      whole = true;
    }
    looked_from = nullptr;
    sigaction(SIGBUS, &before_look, nullptr);
  }
  munmap(mapped, n);
  return whole;
}

}  // namespace platform::descriptor
