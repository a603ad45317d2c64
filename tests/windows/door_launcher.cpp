// A board's node in a few lines, for the end-to-end tests: it accepts one
// caller on a loopback TCP port, writes DOOR32.SYS with the accepted
// socket's handle (comm type 2), starts the door with its handles inherited
// and waits for it, then says a line of its own on the same connection, as a
// board carries on with the caller after a door.
//
//   door_launcher.exe DOOR32.SYS-PATH DOOR.EXE [ARGUMENTS...]
//
// It prints "PORT <n>" on standard output once it listens, and at the end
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

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return fail("usage: door_launcher DOOR32.SYS DOOR.EXE [ARGS]");
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return fail("WSAStartup");
  SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (listener == INVALID_SOCKET) return fail("socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  int size = sizeof address;
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    return fail("listen");
  }
  std::printf("PORT %d\n", ntohs(address.sin_port));
  std::fflush(stdout);

  SOCKET caller = accept(listener, nullptr, nullptr);
  if (caller == INVALID_SOCKET) return fail("accept");
  closesocket(listener);
  HANDLE handle = reinterpret_cast<HANDLE>(caller);
  if (!SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) {
    return fail("SetHandleInformation");
  }

  // DOOR32.SYS as a Windows board writes it: comm type 2, the socket handle.
  FILE* drop = _wfopen(argv[1], L"wb");
  if (!drop) return fail("DOOR32.SYS");
  std::fprintf(drop,
               "2\r\n%llu\r\n38400\r\nRemote BBS\r\n1\r\nSam Spaniel\r\nSam Spaniel\r\n50\r\n"
               "60\r\n1\r\n2\r\n",
               static_cast<unsigned long long>(caller));
  std::fclose(drop);

  std::wstring command = quoted(argv[2]);
  for (int i = 3; i < argc; ++i) command += L" " + std::wstring(argv[i]);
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

  // The connection is still the board's: say something on it.
  const std::string line = "BOARD: back at the board (door exit " + std::to_string(code) + ")\r\n";
  send(caller, line.data(), static_cast<int>(line.size()), 0);
  std::printf("DOOR EXIT %lu\n", code);
  std::fflush(stdout);
  shutdown(caller, SD_SEND);
  closesocket(caller);
  WSACleanup();
  return static_cast<int>(code);
}
