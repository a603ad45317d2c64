// The kit's line on the board's socket under Windows: reads that time out
// and lose nothing, telnet on the way in and out, the end of the connection,
// and a connection that outlives the door's line. The board's end and the
// caller's end are a loopback TCP pair made here.
#include <gtest/gtest.h>
#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <memory>
#include <string>

#include "door/kit/line/system.h"

namespace {

class SocketPair : public ::testing::Test {
 protected:
  void SetUp() override {
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
    caller_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ASSERT_EQ(connect(caller_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    board_ = accept(listener, nullptr, nullptr);
    closesocket(listener);
    ASSERT_NE(board_, INVALID_SOCKET);
    DWORD wait_ms = 5000;
    setsockopt(caller_, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&wait_ms),
               sizeof wait_ms);
  }
  void TearDown() override {
    if (caller_ != INVALID_SOCKET) closesocket(caller_);
    closesocket(board_);
    WSACleanup();
  }
  void type(const std::string& bytes) {
    ASSERT_EQ(::send(caller_, bytes.data(), static_cast<int>(bytes.size()), 0),
              static_cast<int>(bytes.size()));
  }
  // What the caller's end receives, up to `count` bytes.
  std::string seen(size_t count) {
    std::string out;
    char buffer[256];
    while (out.size() < count) {
      int n = recv(caller_, buffer, static_cast<int>(sizeof buffer), 0);
      if (n <= 0) break;
      out.append(buffer, static_cast<size_t>(n));
    }
    return out;
  }
  // Waits up to `timeout_ms` for what the line brings.
  static std::string take(DoorLine& line, int timeout_ms, int* result = nullptr) {
    char buffer[64];
    int n = line.receive(buffer, sizeof buffer, timeout_ms);
    if (result) *result = n;
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
  }
  int handle() const { return static_cast<int>(board_); }

  SOCKET board_ = INVALID_SOCKET;
  SOCKET caller_ = INVALID_SOCKET;
};

TEST_F(SocketPair, WaitsTimeOutAndWhatComesAfterwardsIsAllThere) {
  std::unique_ptr<DoorLine> line = kitsys::open_socket_line(handle(), false);
  int result = -9;
  EXPECT_EQ(take(*line, 0, &result), "");
  EXPECT_EQ(result, 0) << "a look at an idle line is no hang-up";
  EXPECT_EQ(take(*line, 100, &result), "");
  EXPECT_EQ(result, 0);
  // The cancelled reads took nothing: every byte typed now arrives.
  type("Gx");
  std::string got;
  for (int i = 0; i < 50 && got.size() < 2; ++i) got += take(*line, 100);
  EXPECT_EQ(got, "Gx");
  ASSERT_TRUE(line->send("Bones\n\r", 7));
  EXPECT_EQ(seen(7), "Bones\n\r");
}

TEST_F(SocketPair, TelnetIsTakenOutOfTheKeysAndDoubledOnTheWayOut) {
  std::unique_ptr<DoorLine> line = kitsys::open_socket_line(handle(), true);
  type(
      std::string("\xff\xfd\x18"
                  "a\xff\xff",
                  6));  // DO TERMINAL-TYPE, 'a', a data byte 0xFF
  std::string got;
  for (int i = 0; i < 50 && got.size() < 2; ++i) got += take(*line, 100);
  EXPECT_EQ(got, "a\xff");
  EXPECT_EQ(seen(9), "\xff\xfb\x01\xff\xfb\x03\xff\xfc\x18")
      << "WILL ECHO, WILL SGA first, then WONT TERMINAL-TYPE";
  ASSERT_TRUE(line->send("\xff", 1));
  EXPECT_EQ(seen(2), "\xff\xff");
}

TEST_F(SocketPair, TheConnectionOutlivesTheLineAndItsEndIsSeen) {
  {
    std::unique_ptr<DoorLine> line = kitsys::open_socket_line(handle(), false);
    EXPECT_EQ(take(*line, 50), "");
    line->hang_up();  // the connection is the board's: nothing happens
  }
  // The board goes on with the caller on the same connection.
  const std::string board_says = "Back at the board\r\n";
  ASSERT_EQ(::send(board_, board_says.data(), static_cast<int>(board_says.size()), 0),
            static_cast<int>(board_says.size()));
  EXPECT_EQ(seen(board_says.size()), board_says);

  std::unique_ptr<DoorLine> line = kitsys::open_socket_line(handle(), false);
  closesocket(caller_);
  caller_ = INVALID_SOCKET;
  int result = 0;
  for (int i = 0; i < 50 && result == 0; ++i) take(*line, 100, &result);
  EXPECT_EQ(result, -1) << "the caller hung up";
}

// Standard output sent to a file (a board that logs the visit): every
// write goes to the end, none over an earlier one. Input from a pipe that
// ends is the caller gone.
TEST(StandardLine, OutputToAFileKeepsEveryWriteAndAnEndedPipeIsAHangUp) {
  const std::string path = std::string(getenv("TEMP") ? getenv("TEMP") : ".") + "\\tavr-out";
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  HANDLE read_end = nullptr, write_end = nullptr;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
  const HANDLE old_in = GetStdHandle(STD_INPUT_HANDLE), old_out = GetStdHandle(STD_OUTPUT_HANDLE);
  SetStdHandle(STD_INPUT_HANDLE, read_end);
  SetStdHandle(STD_OUTPUT_HANDLE, file);
  {
    std::unique_ptr<DoorLine> line = kitsys::open_standard_line(false);
    EXPECT_TRUE(line->send("Grumbleby's", 11));
    EXPECT_TRUE(line->send(" BAR\n\r", 6));
    DWORD written = 0;
    WriteFile(write_end, "g", 1, &written, nullptr);
    CloseHandle(write_end);
    char key[4];
    int n = 0;
    for (int i = 0; i < 50 && n == 0; ++i) n = line->receive(key, sizeof key, 100);
    EXPECT_EQ(n, 1);
    n = 0;
    for (int i = 0; i < 50 && n == 0; ++i) n = line->receive(key, sizeof key, 100);
    EXPECT_EQ(n, -1);
  }
  SetStdHandle(STD_INPUT_HANDLE, old_in);
  SetStdHandle(STD_OUTPUT_HANDLE, old_out);
  CloseHandle(read_end);
  char bytes[64];
  DWORD got = 0;
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  ReadFile(file, bytes, sizeof bytes, &got, nullptr);
  CloseHandle(file);
  DeleteFileA(path.c_str());
  EXPECT_EQ(std::string(bytes, got), "Grumbleby's BAR\n\r");
}

// Telnet on standard input and output: the door asks for character mode
// first and doubles 0xFF. A caller who stops reading holds a write no longer
// than the limit; the line then counts as stalled (a lost carrier).
TEST(StandardLine, TelnetOnPipesAndAReaderWhoStopsReadingEndsTheWrite) {
  HANDLE in_read = nullptr, in_write = nullptr, out_read = nullptr, out_write = nullptr;
  ASSERT_TRUE(CreatePipe(&in_read, &in_write, nullptr, 0));
  ASSERT_TRUE(CreatePipe(&out_read, &out_write, nullptr, 4096));
  const HANDLE old_in = GetStdHandle(STD_INPUT_HANDLE), old_out = GetStdHandle(STD_OUTPUT_HANDLE);
  SetStdHandle(STD_INPUT_HANDLE, in_read);
  SetStdHandle(STD_OUTPUT_HANDLE, out_write);
  kitsys::clear_signals();
  {
    std::unique_ptr<DoorLine> line = kitsys::open_standard_line(true);
    EXPECT_TRUE(line->send("\xff", 1));
    char bytes[16];
    DWORD got = 0;
    ASSERT_TRUE(ReadFile(out_read, bytes, 8, &got, nullptr));
    EXPECT_EQ(std::string(bytes, got), "\xff\xfb\x01\xff\xfb\x03\xff\xff");

    kitsys::set_write_limit_ms(300);
    const ULONGLONG start = GetTickCount64();
    EXPECT_FALSE(line->send(std::string(1 << 20, 'x').data(), 1 << 20));
    EXPECT_LT(GetTickCount64() - start, 5000u);
    EXPECT_TRUE(kitsys::write_stalled());
    kitsys::set_write_limit_ms(60000);
    CloseHandle(in_write);
  }
  kitsys::clear_signals();
  EXPECT_FALSE(kitsys::write_stalled());
  SetStdHandle(STD_INPUT_HANDLE, old_in);
  SetStdHandle(STD_OUTPUT_HANDLE, old_out);
  for (HANDLE h : {in_read, out_read, out_write}) CloseHandle(h);
}

TEST(SerialPort, OnlyAPortWithAModemStatusIsTakenForOne) {
  const std::string path = (std::string(getenv("TEMP") ? getenv("TEMP") : ".") + "\\tavr-serial");
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(kitsys::is_serial(static_cast<int>(reinterpret_cast<intptr_t>(file))));
  EXPECT_FALSE(kitsys::is_serial(-1));
  EXPECT_FALSE(kitsys::is_serial(0));
  CloseHandle(file);
}

}  // namespace
