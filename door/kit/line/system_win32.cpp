// The kit's operating-system layer on Windows: the caller's line on an
// inherited handle (the board's socket, or pipes on standard input/output),
// the sysop's console for local play, Ctrl+C / Ctrl+Break / console close as
// a lost carrier, and the current directory.
//
// The board's socket is read and written with ReadFile/WriteFile, never with
// Winsock calls: that works on every Windows (a socket of the system's
// provider is a file handle) and under Wine, whose Winsock does not know a
// socket inherited from another process. The connection belongs to the
// board: the door never shuts it down, never closes it and never changes its
// mode, so the board carries on with the caller when the door ends.
#include <windows.h>
#include <winsock2.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <vector>

#include "door/kit/door.h"
#include "door/kit/encode.h"
#include "door/kit/line/system.h"
#include "door/kit/line/telnet.h"
#include "platform/clock.h"
#include "platform/win32_text.h"

namespace kitsys {
namespace {

// Set by the console's control handler (another thread); the kit looks at
// it from every wait, as at the signal flags on Linux.
std::atomic<bool> hangup_seen{false};
HANDLE hangup_event = nullptr;  // set with the flag: wakes a wait for input

BOOL WINAPI on_console_control(DWORD type) {
  hangup_seen = true;
  if (hangup_event) SetEvent(hangup_event);
  switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      return TRUE;
    default:
      // Console closed, log-off, shut-down: Windows ends the process when
      // this returns; give the door the time to end the visit itself (it
      // sees the flag within a second and exits with code 1).
      Sleep(5000);
      return TRUE;
  }
}

// The console's state before the door changed it, for every way out.
struct SavedConsole {
  bool saved = false;
  HANDLE input = nullptr;
  HANDLE output = nullptr;
  DWORD input_mode = 0;
  WORD attribute = 0x07;
};
SavedConsole saved_console;

void restore_at_exit() { restore_terminal(); }

// How long a write may go without moving a byte before the caller counts as
// gone; the kit sets it from the inactivity limit and the caller's time.
std::atomic<int64_t> write_limit_ms{60'000};
std::atomic<bool> write_stalled_out{false};
std::atomic<bool> final_writes{false};

// Once the door is on its way out (Ctrl+C, Ctrl+Break or the console
// closed, while the caller's socket or pipe is still there; or door_exit's
// last words) a write goes without moving a byte for kFinalWriteLimitMs at
// most, so a caller who stopped reading cannot hold the node past its end.
int64_t current_write_limit_ms() {
  const int64_t limit = write_limit_ms;
  return final_writes || hangup_seen ? std::min(limit, kFinalWriteLimitMs) : limit;
}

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
    int64_t last_progress = GetTickCount64();
    while (at < copy.size()) {
      const int64_t left =
          current_write_limit_ms() - (static_cast<int64_t>(GetTickCount64()) - last_progress);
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
      last_progress = GetTickCount64();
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

// The PC's colour order (blue is bit 0) from the ANSI order (red is 1).
constexpr WORD kPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The sysop's console for local play. The kit sends code page 437 text with
// ANSI colour codes; this line shows the text as UTF-16 through
// WriteConsoleW (box characters come out right whatever the console's code
// page) and turns the colour codes into the PC attribute byte, which the
// console takes as it is. Keys come from key events: characters as typed
// (in code page 437), cursor keys as the ANSI sequences a terminal sends.
class ConsoleLine : public DoorLine {
 public:
  ConsoleLine(HANDLE in, HANDLE out) : in_(in), out_(out) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(out_, &info)) attribute_ = info.wAttributes;
    if (!saved_console.saved) {
      DWORD mode = 0;
      GetConsoleMode(in_, &mode);
      saved_console = {true, in_, out_, mode, attribute_};
      static bool registered = false;
      if (!registered) registered = std::atexit(restore_at_exit) == 0;
      // Keys one by one, no echo; Ctrl+C stays a control event (a lost
      // carrier), not a key.
      SetConsoleMode(in_, ENABLE_PROCESSED_INPUT);
    }
  }
  ~ConsoleLine() override { restore_terminal(); }

  bool send(const char* data, size_t size) override {
    for (size_t i = 0; i < size; ++i) put(static_cast<unsigned char>(data[i]));
    flush_text();
    return true;
  }

  int receive(char* buffer, size_t size, int timeout_ms) override {
    const int64_t deadline = platform::clock().monotonic_ms() + timeout_ms;
    for (;;) {
      if (hangup_seen) return -1;
      if (!typed_.empty()) {
        size_t n = typed_.size() < size ? typed_.size() : size;
        typed_.copy(buffer, n);
        typed_.erase(0, n);
        return static_cast<int>(n);
      }
      DWORD wait = INFINITE;
      if (timeout_ms >= 0) {
        const int64_t left = deadline - platform::clock().monotonic_ms();
        if (left <= 0 && timeout_ms > 0) return 0;
        wait = left > 0 ? static_cast<DWORD>(left) : 0;
      }
      HANDLE waits[2] = {in_, hangup_event};
      DWORD r = WaitForMultipleObjects(hangup_event ? 2 : 1, waits, FALSE, wait);
      if (r == WAIT_TIMEOUT) return 0;
      if (r != WAIT_OBJECT_0) return -1;  // the hang-up event, or a console gone
      if (!read_events()) return -1;
      if (timeout_ms == 0 && typed_.empty()) return 0;
    }
  }
  bool buffered() const override { return true; }

 private:
  // Takes the waiting input events; false when the console is gone.
  bool read_events() {
    INPUT_RECORD records[64];
    DWORD count = 0;
    if (!ReadConsoleInputW(in_, records, 64, &count)) return false;
    for (DWORD i = 0; i < count; ++i) {
      if (records[i].EventType != KEY_EVENT) continue;
      const KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
      if (!key.bKeyDown) continue;
      std::string bytes = key_bytes(key);
      for (WORD r = 0; r < (key.wRepeatCount ? key.wRepeatCount : 1); ++r) typed_ += bytes;
    }
    return true;
  }

  static std::string key_bytes(const KEY_EVENT_RECORD& key) {
    if (wchar_t c = key.uChar.UnicodeChar) {
      int byte = cp437_from_code_point(static_cast<char32_t>(c));
      return byte < 0 ? std::string() : std::string(1, static_cast<char>(byte));
    }
    switch (key.wVirtualKeyCode) {
      case VK_UP:
        return "\x1b[A";
      case VK_DOWN:
        return "\x1b[B";
      case VK_RIGHT:
        return "\x1b[C";
      case VK_LEFT:
        return "\x1b[D";
      case VK_HOME:
        return "\x1b[H";
      case VK_END:
        return "\x1b[F";
      case VK_DELETE:
        return "\x1b[3~";
      default:
        return "";  // Shift, Ctrl and the like, or a key without a meaning here
    }
  }

  void put(unsigned char c) {
    switch (state_) {
      case State::text:
        if (c == 0x1b) {
          flush_text();
          state_ = State::escape;
        } else {
          text_.push_back(c < 0x80 ? static_cast<wchar_t>(c)
                                   : static_cast<wchar_t>(cp437_code_point(c)));
        }
        return;
      case State::escape:
        params_.clear();
        state_ = c == '[' ? State::csi : State::text;
        return;
      case State::csi:
        if ((c >= '0' && c <= '9') || c == ';' || c == '?' || c == '!') {
          params_.push_back(static_cast<char>(c));
        } else {
          if (c >= 0x40 && c <= 0x7e) act(static_cast<char>(c));
          state_ = State::text;
        }
        return;
    }
  }

  std::vector<int> numbers() const {
    std::vector<int> out(1, 0);
    for (char c : params_) {
      if (c == ';') {
        out.push_back(0);
      } else if (c >= '0' && c <= '9') {
        out.back() = out.back() * 10 + (c - '0');
      }
    }
    return out;
  }

  void act(char final) {
    std::vector<int> n = numbers();
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (final == 'm') {
      for (int p : n) sgr(p);
      SetConsoleTextAttribute(out_, attribute_);
    } else if (final == 'K' && GetConsoleScreenBufferInfo(out_, &info)) {
      const DWORD width = static_cast<DWORD>(info.dwSize.X - info.dwCursorPosition.X);
      fill(info.dwCursorPosition, width);
    } else if (final == 'J' && n[0] == 2 && GetConsoleScreenBufferInfo(out_, &info)) {
      fill({0, 0}, static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y));
      SetConsoleCursorPosition(out_, {0, info.srWindow.Top});
    } else if ((final == 'H' || final == 'f') && GetConsoleScreenBufferInfo(out_, &info)) {
      const int row = n[0] > 0 ? n[0] - 1 : 0;
      const int column = n.size() > 1 && n[1] > 0 ? n[1] - 1 : 0;
      SetConsoleCursorPosition(
          out_, {static_cast<SHORT>(column), static_cast<SHORT>(info.srWindow.Top + row)});
    }
  }

  void sgr(int p) {
    if (p == 0) {
      attribute_ = 0x07;
    } else if (p == 1) {
      attribute_ |= 0x08;
    } else if (p == 5) {
      attribute_ |= 0x80;
    } else if (p >= 30 && p <= 37) {
      attribute_ = static_cast<WORD>((attribute_ & 0xF8) | kPcColour[p - 30]);
    } else if (p >= 40 && p <= 47) {
      attribute_ = static_cast<WORD>((attribute_ & 0x8F) | (kPcColour[p - 40] << 4));
    }
  }

  void fill(COORD from, DWORD cells) {
    DWORD done = 0;
    FillConsoleOutputCharacterW(out_, L' ', cells, from, &done);
    FillConsoleOutputAttribute(out_, attribute_, cells, from, &done);
  }

  void flush_text() {
    if (text_.empty()) return;
    DWORD written = 0;
    WriteConsoleW(out_, text_.data(), static_cast<DWORD>(text_.size()), &written, nullptr);
    text_.clear();
  }

  enum class State { text, escape, csi };
  HANDLE in_;
  HANDLE out_;
  WORD attribute_ = 0x07;
  State state_ = State::text;
  std::string params_;
  std::wstring text_;
  std::string typed_;
};

bool is_console(HANDLE h) {
  DWORD mode = 0;
  return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode);
}

}  // namespace

int pending_signal_exit() { return hangup_seen ? DOOR_EXIT_CARRIER_LOST : 0; }

void install_signal_handlers() {
  if (!hangup_event) hangup_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(on_console_control, TRUE);
}

void clear_signals() {
  hangup_seen = false;
  write_stalled_out = false;
  final_writes = false;
  if (hangup_event) ResetEvent(hangup_event);
}

void set_write_limit_ms(int64_t limit_ms) { write_limit_ms = limit_ms > 0 ? limit_ms : 1; }

bool write_stalled() { return write_stalled_out; }

void begin_final_writes() { final_writes = true; }

// A console event ends the door but leaves the caller's socket or pipe in
// place; only the line's own end says the caller is gone.
bool line_lost_by_signal() { return false; }

// The sysop's console carries no telnet, whatever the node says: `telnet`
// applies to pipes (a board or a bridge handing a telnet stream over as
// standard input and output), and not to a pipe whose other side is the
// console.
std::unique_ptr<DoorLine> open_standard_line(bool telnet) {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (is_console(in) && is_console(out)) return std::make_unique<ConsoleLine>(in, out);
  return std::make_unique<PipeLine>(in, out, telnet && !is_console(in) && !is_console(out));
}

// Windows has no fstat for a socket, and Wine's Winsock does not recognise
// an inherited one: any open handle of a pipe kind (what a socket is) is
// taken for the board's socket.
bool is_socket(int fd) {
  if (fd <= 0) return false;
  HANDLE h = reinterpret_cast<HANDLE>(static_cast<intptr_t>(fd));
  DWORD flags = 0;
  if (!GetHandleInformation(h, &flags)) return false;
  DWORD type = GetFileType(h);
  return type == FILE_TYPE_PIPE || type == FILE_TYPE_UNKNOWN;
}

std::unique_ptr<DoorLine> open_socket_line(int fd, bool telnet) {
  static bool started = false;
  if (!started) {
    WSADATA data;
    started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }
  HANDLE h = reinterpret_cast<HANDLE>(static_cast<intptr_t>(fd));
  return std::make_unique<SocketLine>(h, telnet);
}

bool is_serial(int handle) {
  if (handle <= 0) return false;
  HANDLE h = reinterpret_cast<HANDLE>(static_cast<intptr_t>(handle));
  DWORD status = 0;
  return GetFileType(h) == FILE_TYPE_CHAR && GetCommModemStatus(h, &status);
}

std::unique_ptr<DoorLine> open_serial_line(int handle) {
  return std::make_unique<SerialLine>(reinterpret_cast<HANDLE>(static_cast<intptr_t>(handle)));
}

void restore_terminal() {
  if (!saved_console.saved) return;
  SetConsoleMode(saved_console.input, saved_console.input_mode);
  SetConsoleTextAttribute(saved_console.output, saved_console.attribute);
  saved_console.saved = false;
}

// The console takes UTF-16; the kit sends it code page 437 bytes.
bool locale_is_utf8() { return false; }

std::string current_directory() {
  wchar_t buffer[MAX_PATH + 1];
  DWORD n = GetCurrentDirectoryW(MAX_PATH + 1, buffer);
  return n > 0 && n <= MAX_PATH ? platform::narrow(std::wstring(buffer, n)) : std::string();
}

bool change_directory(const std::string& path) {
  return SetCurrentDirectoryW(platform::widen(path).c_str());
}

void print_console(const std::string& text) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (is_console(out)) {
    std::wstring wide;
    for (unsigned char c : text) wide.push_back(static_cast<wchar_t>(cp437_code_point(c)));
    DWORD written = 0;
    WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  DWORD written = 0;
  WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace kitsys
