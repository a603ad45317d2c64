// A board's node in a few lines, for the end-to-end tests: it takes one
// caller, writes DOOR32.SYS with the caller's line, starts the door with its
// handles inherited and waits for it, then says a line of its own on the
// same line, as a board carries on with the caller after a door.
//
//   door_launcher.exe DOOR32.SYS-PATH DOOR.EXE [ARGUMENTS...]
//   door_launcher.exe --com1 | --com1-overlapped DOOR32.SYS-PATH DOOR.EXE [ARGUMENTS...]
//
// Without a switch it accepts the caller on a loopback TCP port and hands
// the door the accepted socket's handle (comm type 2); it prints
// "PORT <n>" on standard output once it listens. With --com1 the caller is
// on the serial port COM1, which it opens (synchronous, or with
// --com1-overlapped for overlapped I/O), sets to 38400 8N1 without flow
// control as a board's modem line is, and hands the door (comm type 1); it
// prints "COM1 <handle>" once the port is open. At the end it prints
// "DOOR EXIT <code>"; its own exit code is the door's (99 on its own
// failures). The line it sends the caller after the door is
// "BOARD: back at the board (door exit <code>)" and CR LF.
#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdio>
#include <string>

namespace {

int fail(const char* what) {
  std::printf("LAUNCHER FAILED: %s (%lu)\n", what, GetLastError());
  std::fflush(stdout);
  return 99;
}

std::wstring quoted(const std::wstring& arg) { return L"\"" + arg + L"\""; }

// The caller's line as the door gets it: DOOR32.SYS's comm type and handle.
struct CallerLine {
  int comm_type = 0;
  HANDLE handle = INVALID_HANDLE_VALUE;
  bool overlapped = false;
  SOCKET socket = INVALID_SOCKET;
};

// The caller on a loopback TCP connection: listens, says the port, accepts.
bool accept_caller(CallerLine& line) {
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
  SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (listener == INVALID_SOCKET) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  int size = sizeof address;
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    return false;
  }
  std::printf("PORT %d\n", ntohs(address.sin_port));
  std::fflush(stdout);
  line.socket = accept(listener, nullptr, nullptr);
  closesocket(listener);
  if (line.socket == INVALID_SOCKET) return false;
  line.comm_type = 2;
  line.handle = reinterpret_cast<HANDLE>(line.socket);
  return SetHandleInformation(line.handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
}

// The caller on COM1, opened inheritable and set up as a board's modem line.
bool open_com1(CallerLine& line) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  line.handle = CreateFileW(L"\\\\.\\COM1", GENERIC_READ | GENERIC_WRITE, 0, &inherit,
                            OPEN_EXISTING, line.overlapped ? FILE_FLAG_OVERLAPPED : 0, nullptr);
  if (line.handle == INVALID_HANDLE_VALUE) return false;
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!GetCommState(line.handle, &dcb)) return false;
  dcb.BaudRate = CBR_38400;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.fBinary = TRUE;
  dcb.fParity = FALSE;
  dcb.fOutxCtsFlow = FALSE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fDsrSensitivity = FALSE;
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fRtsControl = RTS_CONTROL_ENABLE;
  if (!SetCommState(line.handle, &dcb)) return false;
  line.comm_type = 1;
  std::printf("COM1 %llu\n",
              static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(line.handle)));
  std::fflush(stdout);
  return true;
}

// The board's own line to the caller, after the door.
void say(const CallerLine& line, const std::string& text) {
  if (line.comm_type == 2) {
    send(line.socket, text.data(), static_cast<int>(text.size()), 0);
    return;
  }
  OVERLAPPED ov{};
  ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  DWORD done = 0;
  if (!WriteFile(line.handle, text.data(), static_cast<DWORD>(text.size()), &done,
                 line.overlapped ? &ov : nullptr) &&
      GetLastError() == ERROR_IO_PENDING) {
    GetOverlappedResult(line.handle, &ov, &done, TRUE);
  }
  CloseHandle(ov.hEvent);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  CallerLine line;
  int first = 1;
  if (argc > 1 &&
      (std::wstring(argv[1]) == L"--com1" || std::wstring(argv[1]) == L"--com1-overlapped")) {
    line.overlapped = std::wstring(argv[1]) == L"--com1-overlapped";
    first = 2;
  }
  if (argc < first + 2) {
    return fail("usage: door_launcher [--com1|--com1-overlapped] DOOR32.SYS DOOR.EXE [ARGS]");
  }
  if (first == 2 ? !open_com1(line) : !accept_caller(line)) return fail("the caller's line");

  // DOOR32.SYS as a Windows board writes it: the comm type, the handle.
  FILE* drop = _wfopen(argv[first], L"wb");
  if (!drop) return fail("DOOR32.SYS");
  std::fprintf(drop,
               "%d\r\n%llu\r\n38400\r\nRemote BBS\r\n1\r\nSam Spaniel\r\nSam Spaniel\r\n50\r\n"
               "60\r\n1\r\n2\r\n",
               line.comm_type,
               static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(line.handle)));
  std::fclose(drop);

  std::wstring command = quoted(argv[first + 1]);
  for (int i = first + 2; i < argc; ++i) command += L" " + std::wstring(argv[i]);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return fail("CreateProcessW");
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 99;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);

  // The line is still the board's: say something on it.
  say(line, "BOARD: back at the board (door exit " + std::to_string(code) + ")\r\n");
  std::printf("DOOR EXIT %lu\n", code);
  std::fflush(stdout);
  if (line.comm_type == 2) {
    shutdown(line.socket, SD_SEND);
    closesocket(line.socket);
    WSACleanup();
  } else {
    CloseHandle(line.handle);
  }
  return static_cast<int>(code);
}
