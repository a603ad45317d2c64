// The caller's line on an inherited handle on Windows: the board's socket,
// a serial port, or pipes on standard input/output, written with WriteFile
// under the write limit, telnet taken out of what comes in.
#include <windows.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "door/kit/line/line_win32.h"
#include "door/kit/line/system.h"
#include "door/kit/line/telnet.h"
#include "platform/clock.h"

namespace kitsys {
namespace {

// What one write to the line came to.
constexpr int kWriteFailed = -1;   // an error: the connection is gone
constexpr int kWriteStalled = -2;  // nothing moved within the limit

// Ends the synchronous write the thread `parameter` is blocked in (a pipe
// whose reader stopped reading would hold it for ever).
VOID CALLBACK cancel_stuck_write(PVOID parameter, BOOLEAN) {
  CancelSynchronousIo(static_cast<HANDLE>(parameter));
}

// One write to `h`, waited for up to `limit_ms`. On a handle opened for
// overlapped I/O (a socket) the wait is on the write's event and a write
// still pending then is cancelled; on a synchronous one (a pipe), where
// WriteFile returns only when done, a timer cancels the blocked write from
// outside. `thread` is a real handle of the calling thread. The count of
// bytes written, kWriteFailed or kWriteStalled.
int transfer(HANDLE h, char* data, DWORD size, HANDLE event, HANDLE thread, DWORD limit_ms) {
  DWORD done = 0;
  if (GetFileType(h) == FILE_TYPE_DISK) {
    // Output sent to a file: an overlapped write would go to the offset
    // it names, not to the end.
    return WriteFile(h, data, size, &done, nullptr) && done > 0 ? static_cast<int>(done)
                                                                : kWriteFailed;
  }
  HANDLE timer = nullptr;
  if (thread && !CreateTimerQueueTimer(&timer, nullptr, cancel_stuck_write, thread, limit_ms, 0,
                                       WT_EXECUTEONLYONCE)) {
    timer = nullptr;
  }
  OVERLAPPED ov{};
  ov.hEvent = event;
  ResetEvent(event);
  int result = kWriteFailed;
  if (WriteFile(h, data, size, &done, &ov)) {
    result = done > 0 ? static_cast<int>(done) : kWriteFailed;
  } else if (GetLastError() == ERROR_OPERATION_ABORTED) {
    // The timer ended the write: what it moved counts, nothing is sent twice.
    result = done > 0 ? static_cast<int>(done) : kWriteStalled;
  } else if (GetLastError() == ERROR_IO_PENDING) {
    if (WaitForSingleObject(event, limit_ms) != WAIT_OBJECT_0) {
      CancelIoEx(h, &ov);
      GetOverlappedResult(h, &ov, &done, TRUE);
      result = done > 0 ? static_cast<int>(done) : kWriteStalled;
    } else if (GetOverlappedResult(h, &ov, &done, FALSE) && done > 0) {
      result = static_cast<int>(done);
    }
  }
  // Waits for a callback under way, so it never meets a later write.
  if (timer) DeleteTimerQueueTimer(nullptr, timer, INVALID_HANDLE_VALUE);
  return result;
}

// A line on a handle: bytes out with WriteFile, telnet taken out of what
// comes in; how input arrives is the kind's own (read_some).
class HandleLine : public DoorLine {
 public:
  HandleLine(HANDLE out, bool telnet) : out_(out), telnet_(telnet), filter_(telnet) {
    write_event_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &thread_, 0,
                         FALSE, DUPLICATE_SAME_ACCESS)) {
      thread_ = nullptr;
    }
    const std::string opening = filter_.opening();
    if (!opening.empty()) write_all(opening.data(), opening.size());
  }
  ~HandleLine() override {
    CloseHandle(write_event_);
    if (thread_) CloseHandle(thread_);
  }

  bool send(const char* data, size_t size) override {
    if (!telnet_) return write_all(data, size);
    std::string escaped = TelnetFilter::escape_output(data, size);
    return write_all(escaped.data(), escaped.size());
  }

  // A read that brought only telnet commands is no key and no timeout: the
  // wait goes on for what is left of timeout_ms.
  int receive(char* buffer, size_t size, int timeout_ms) override {
    return telnet_receive(
        filter_, buffer, size, timeout_ms,
        [this](char* raw, size_t n, int ms) { return read_some(raw, n, ms); },
        [this](const char* data, size_t n) { return write_all(data, n); });
  }
  bool buffered() const override { return true; }

 protected:
  // What the line brings within `timeout_ms`: > 0 bytes, 0 nothing (or a
  // Ctrl+C on the way, which the kit's next look at the flag acts on), -1
  // the connection is gone (end of data, a reset, an error).
  virtual int read_some(char* raw, size_t size, int timeout_ms) = 0;

 private:
  bool write_all(const char* data, size_t size) {
    std::string copy(data, size);  // WriteFile wants a writable buffer it may hold
    size_t at = 0;
    int64_t last_progress = platform::system_monotonic_ms();
    while (at < copy.size()) {
      const int64_t left = current_write_limit_ms() -
                           (platform::system_monotonic_ms() - limit_counts_from(last_progress));
      if (left <= 0) {
        write_stalled_out = true;
        return false;
      }
      DWORD chunk = static_cast<DWORD>(copy.size() - at < 65536 ? copy.size() - at : 65536);
      // The thread handle is the line's maker's: a write from another
      // thread waits without the timer (only a socket's write can end then).
      HANDLE thread = GetCurrentThreadId() == GetThreadId(thread_) ? thread_ : nullptr;
      int n = transfer(out_, copy.data() + at, chunk, write_event_, thread,
                       static_cast<DWORD>(std::min<int64_t>(left, MAXDWORD - 1)));
      if (n == kWriteStalled) continue;  // the limit is looked at above
      if (n <= 0) return false;
      at += static_cast<size_t>(n);
      last_progress = platform::system_monotonic_ms();
    }
    return true;
  }

  HANDLE out_;
  bool telnet_;
  TelnetFilter filter_;
  HANDLE write_event_ = nullptr;
  HANDLE thread_ = nullptr;
};

// The board's socket. It is read only while the kit waits for input, as on
// Linux, with an overlapped ReadFile that a timeout cancels: what the
// caller types while the door does not look stays with the connection, and
// is the board's once the door has ended.
class SocketLine : public HandleLine {
 public:
  SocketLine(HANDLE socket, bool telnet) : HandleLine(socket, telnet), socket_(socket) {
    read_event_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  }
  ~SocketLine() override { CloseHandle(read_event_); }

 protected:
  int read_some(char* raw, size_t size, int timeout_ms) override {
    OVERLAPPED ov{};
    ov.hEvent = read_event_;
    ResetEvent(read_event_);
    DWORD got = 0;
    if (ReadFile(socket_, raw, static_cast<DWORD>(size), &got, &ov)) {
      return got > 0 ? static_cast<int>(got) : -1;
    }
    if (GetLastError() != ERROR_IO_PENDING) return -1;
    HANDLE waits[2] = {read_event_, hangup_event};
    DWORD r = WaitForMultipleObjects(hangup_event ? 2 : 1, waits, FALSE,
                                     timeout_ms < 0 ? INFINITE : static_cast<DWORD>(timeout_ms));
    if (r != WAIT_OBJECT_0) CancelIoEx(socket_, &ov);
    if (GetOverlappedResult(socket_, &ov, &got, TRUE)) {
      return got > 0 ? static_cast<int>(got) : -1;  // 0 bytes: the connection closed
    }
    return GetLastError() == ERROR_OPERATION_ABORTED ? 0 : -1;
  }

 private:
  HANDLE socket_;
  HANDLE read_event_ = nullptr;
};

// A serial port of the board's (a COM port, or a telnet-to-COM bridge). Its
// read timeouts are set for each wait, so a read returns with what came
// within the wait, and put back when the door ends; the carrier is the
// modem's DCD line, looked at before every read.
class SerialLine : public HandleLine {
 public:
  explicit SerialLine(HANDLE port) : HandleLine(port, false), port_(port) {
    saved_ = GetCommTimeouts(port_, &timeouts_);
    read_event_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  }
  ~SerialLine() override {
    if (saved_) SetCommTimeouts(port_, &timeouts_);
    CloseHandle(read_event_);
  }

 protected:
  int read_some(char* raw, size_t size, int timeout_ms) override {
    const int64_t deadline = platform::clock().monotonic_ms() + timeout_ms;
    for (;;) {
      DWORD status = 0;
      if (!GetCommModemStatus(port_, &status) || !(status & MS_RLSD_ON)) return -1;
      if (hangup_seen) return 0;
      int64_t slice = 100;  // how soon a lost carrier or a Ctrl+C is seen
      if (timeout_ms >= 0)
        slice = std::min<int64_t>(slice, deadline - platform::clock().monotonic_ms());
      COMMTIMEOUTS wait = timeouts_;
      wait.ReadIntervalTimeout = MAXDWORD;  // with both below: return at the first byte
      wait.ReadTotalTimeoutMultiplier = MAXDWORD;
      wait.ReadTotalTimeoutConstant = static_cast<DWORD>(slice > 0 ? slice : 1);
      if (!SetCommTimeouts(port_, &wait)) return -1;
      OVERLAPPED ov{};
      ov.hEvent = read_event_;
      ResetEvent(read_event_);
      DWORD got = 0;
      if (!ReadFile(port_, raw, static_cast<DWORD>(size), &got, &ov)) {
        if (GetLastError() != ERROR_IO_PENDING || !GetOverlappedResult(port_, &ov, &got, TRUE)) {
          return -1;
        }
      }
      if (got > 0) return static_cast<int>(got);
      if (timeout_ms >= 0 && platform::clock().monotonic_ms() >= deadline) return 0;
    }
  }

 private:
  HANDLE port_;
  bool saved_ = false;
  COMMTIMEOUTS timeouts_{};
  HANDLE read_event_ = nullptr;
};

// What a pipe's reader thread has taken in. Shared between the line and
// the thread: a reader stuck in a read when the door ends is left behind
// (the process ends soon after) and keeps this alive.
struct Arrivals {
  HANDLE in = nullptr;
  std::mutex mutex;
  std::condition_variable cv;
  std::string bytes;
  bool ended = false;
  bool stopping = false;
};

DWORD WINAPI read_pipe_loop(void* parameter) {
  std::unique_ptr<std::shared_ptr<Arrivals>> own(
      static_cast<std::shared_ptr<Arrivals>*>(parameter));
  Arrivals& a = **own;
  std::vector<char> chunk(4096);
  for (;;) {
    DWORD got = 0;
    const bool ok = ReadFile(a.in, chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr);
    std::lock_guard<std::mutex> lock(a.mutex);
    if (ok && got > 0 && !a.stopping) a.bytes.append(chunk.data(), got);
    if (!ok || got == 0 || a.stopping) {
      a.ended = true;  // end of data or an error: the caller is gone
      a.cv.notify_all();
      return 0;
    }
    a.cv.notify_all();
  }
}

// Pipes on standard input and output. A read of a pipe cannot wait with a
// timeout (nor can it be looked at first under Wine, whose PeekNamedPipe
// does not know the pipes it gets from Linux), so a reader thread takes in
// what arrives and the kit's waits look at what it has gathered.
class PipeLine : public HandleLine {
 public:
  PipeLine(HANDLE in, HANDLE out, bool telnet)
      : HandleLine(out, telnet), arrivals_(std::make_shared<Arrivals>()) {
    arrivals_->in = in;
    reader_ = CreateThread(nullptr, 0, read_pipe_loop, new std::shared_ptr<Arrivals>(arrivals_), 0,
                           nullptr);
    if (!reader_) arrivals_->ended = true;  // no way to read: a line that is gone
  }
  ~PipeLine() override {
    if (!reader_) return;
    {
      std::lock_guard<std::mutex> lock(arrivals_->mutex);
      arrivals_->stopping = true;
    }
    // The pipe stays open (it is the board's); the read in progress is
    // cancelled, and a reader that does not return is left behind.
    CancelSynchronousIo(reader_);
    WaitForSingleObject(reader_, 500);
    CloseHandle(reader_);
  }

 protected:
  int read_some(char* raw, size_t size, int timeout_ms) override {
    Arrivals& a = *arrivals_;
    std::unique_lock<std::mutex> lock(a.mutex);
    auto ready = [&a] { return !a.bytes.empty() || a.ended || hangup_seen; };
    if (timeout_ms < 0) {
      a.cv.wait(lock, ready);
    } else {
      a.cv.wait_for(lock, std::chrono::milliseconds(timeout_ms), ready);
    }
    if (a.bytes.empty()) return a.ended ? -1 : 0;
    const size_t take = a.bytes.size() < size ? a.bytes.size() : size;
    a.bytes.copy(raw, take);
    a.bytes.erase(0, take);
    return static_cast<int>(take);
  }

 private:
  std::shared_ptr<Arrivals> arrivals_;
  HANDLE reader_ = nullptr;
};

}  // namespace

std::unique_ptr<DoorLine> make_socket_line(HANDLE socket, bool telnet) {
  return std::make_unique<SocketLine>(socket, telnet);
}

std::unique_ptr<DoorLine> make_serial_line(HANDLE port) {
  return std::make_unique<SerialLine>(port);
}

std::unique_ptr<DoorLine> make_pipe_line(HANDLE in, HANDLE out, bool telnet) {
  return std::make_unique<PipeLine>(in, out, telnet);
}

}  // namespace kitsys
