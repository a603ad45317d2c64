// The clock seam: wall time, a monotonic millisecond counter and sleeping.
// Tests install a fake that moves time forward instead of sleeping.
#pragma once

#include <cstdint>
#include <ctime>

namespace platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since the epoch, as time(2).
  virtual int64_t wall_seconds() = 0;
  // Milliseconds from an arbitrary start; never goes back.
  virtual int64_t monotonic_ms() = 0;
  // Sleeps about `ms` milliseconds (a fake clock advances instead). The
  // system clock wakes early when a signal arrives (a hang-up, say), so a
  // caller that loops on it sees its signal flag at once.
  virtual void sleep_ms(int ms) = 0;
  // Local broken-down time of wall_seconds().
  virtual std::tm local_time();
};

// The local broken-down time of `seconds` since the epoch (a file's
// modification time, say), in the system's time zone.
std::tm local_time_at(int64_t seconds);
// The same into `out`; false when the system cannot convert `seconds`.
bool local_time_at(int64_t seconds, std::tm& out);

// The system's own monotonic milliseconds, whatever clock is installed: the
// pace of the waits that must stay real (how long a write to the caller's
// line may go without moving a byte), which a test's clock does not change.
int64_t system_monotonic_ms();

// The clock in force: the system clock unless a test installed another.
Clock& clock();
// Installs `c` (not owned); nullptr restores the system clock.
void set_clock(Clock* c);

}  // namespace platform
