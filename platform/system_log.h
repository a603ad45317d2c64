// The system log: where the door tells the sysop what it lost without a
// word to the caller (a news entry it could not write, a visit it could
// not count, a note that did not reach the host game). One line a loss.
//
// On Linux a syslog message with the ident TAVR, facility user, priority
// warning, sent to the local syslog socket /dev/log (journald or rsyslog
// listens there): `journalctl -t TAVR` shows it. The message is sent
// without waiting; with no syslog listening it is lost, and the visit goes
// on as ever.
//
// On Windows a line in TAVR.LOG beside TAVR.EXE (CR LF, local date and
// time first), appended under a share that lets other programs read it:
// the application event log wants an event source registered in the
// registry by an administrator, and shows every message without one as a
// "description cannot be found"; the door directory is the door's own and
// is where the sysop already looks for TAVR.CFG and TAVR.DAT.
#pragma once

#include <functional>
#include <string>

namespace platform {

// Sends one line (no line end) to the system log, or to the tests' sink.
void system_log(const std::string& line);

// The tests' seam: every line goes to `sink` instead; an empty sink gives
// the system log back.
void set_system_log_sink(std::function<void(const std::string&)> sink);

// Where the system log is reached: the syslog socket's path (POSIX) or
// the log file's (Windows); "" the default (/dev/log, TAVR.LOG beside the
// program). For the test builds of the programs.
void set_system_log_place(const std::string& place);

// --- per OS (system_log_posix.cpp, system_log_win32.cpp) --------------------

// The default place, and one line written there.
std::string system_log_default_place();
void system_log_write(const std::string& place, const std::string& line);

}  // namespace platform
