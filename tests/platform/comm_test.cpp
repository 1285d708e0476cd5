// Serial ports over pseudo-terminal pairs (socat): line settings checked
// with stty, queue state, reads, writes, events and what a device cannot do.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "tests/support/pty_pair.h"

namespace {

// Ties COM3 to one end of a pseudo-terminal pair, while the test plays the device at the other end
// through pair_.
class CommPort : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip here leaves out the test's body, but TearDown still runs; the invalid handle in port_
    // keeps it from closing anything.
    if (!pair_.ok()) GTEST_SKIP() << "socat is not installed";
    ASSERT_TRUE(Platform_SetCommPort(3, pair_.port().c_str()));
  }
  void TearDown() override {
    // The port is closed before its name is taken away from the device.
    if (port_ != INVALID_HANDLE_VALUE) CloseHandle(port_);
    Platform_SetCommPort(3, nullptr);
  }
  // Keeps the handle in port_ for TearDown to close. A second call overwrites it, so a test that
  // opens again closes the first handle itself.
  HANDLE Open() {
    port_ = CreateFileW(u"COM3:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                        nullptr);
    return port_;
  }
  // Waits (really: the bytes cross socat) until `n` bytes wait at the port.
  DWORD WaitForQueue(DWORD n) {
    COMSTAT st{};
    // At most 500 rounds of 5 ms, about two and a half seconds. The last count is returned even if
    // it is below n, so the caller has to check it.
    for (int i = 0; i < 500; ++i) {
      DWORD errors;
      EXPECT_TRUE(ClearCommError(port_, &errors, &st));
      if (st.cbInQue >= n) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return st.cbInQue;
  }
  test::PtyPair pair_;
  HANDLE port_ = INVALID_HANDLE_VALUE;
};

TEST(CommPortNames, APortNamedByNoSettingDoesNotExist) {
  Platform_SetCommPort(7, nullptr);
  HANDLE h = CreateFileW(u"COM7:", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // Numbers 0 and 100 are both refused, although the device path exists.
  EXPECT_FALSE(Platform_SetCommPort(0, "/dev/null"));
  EXPECT_FALSE(Platform_SetCommPort(100, "/dev/null"));
}

// The path exists but is no terminal, and the error differs from that of a port without a setting.
// The name in small letters is found as well.
TEST(CommPortNames, AFileThatIsNoTerminalIsRefusedAsAPort) {
  Platform_SetCommPort(8, "/dev/null");
  HANDLE h = CreateFileW(u"com8:", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  Platform_SetCommPort(8, nullptr);
}

TEST_F(CommPort, LineSettingsReachTheDeviceAsSttyShowsThem) {
  ASSERT_NE(Open(), INVALID_HANDLE_VALUE);
  // The words are looked for in what stty prints for the line, so the settings are checked from
  // outside the platform's own code.
  struct Case {
    DWORD baud;
    BYTE size, parity, stop;
    const char* words[6];
  } cases[] = {
      {4800, 8, NOPARITY, ONESTOPBIT, {"speed 4800 baud", "cs8", "-parenb", "-cstopb", "-icanon", "-echo"}},
      {38400, 8, NOPARITY, ONESTOPBIT, {"speed 38400 baud", "cs8", "-parenb", "-cstopb", "-opost", "-isig"}},
      {115200, 8, NOPARITY, ONESTOPBIT, {"speed 115200 baud", "cs8", "-parenb", "-ixon", "-icrnl", "-echo"}},
      {9600, 8, NOPARITY, TWOSTOPBITS, {"speed 9600 baud", "cs8", "cstopb", "-parenb", "-icanon", "-iexten"}},
  };
  for (const Case& c : cases) {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    // Starts from the port's present state, so that the fields not set below keep the values the
    // device reported.
    ASSERT_TRUE(GetCommState(port_, &dcb));
    dcb.BaudRate = c.baud;
    dcb.ByteSize = c.size;
    dcb.Parity = c.parity;
    dcb.StopBits = c.stop;
    dcb.fBinary = 1;
    ASSERT_TRUE(SetCommState(port_, &dcb)) << c.baud;
    std::string stty = pair_.SttyOfPort();
    std::set<std::string> words;
    std::istringstream in(stty);
    // stty ends some items with a semicolon; it is cut off so that the bare word can be matched.
    // An entry of several words, such as "speed 4800 baud", is no single word and is found in the
    // whole text instead.
    for (std::string w; in >> w;) words.insert(w.back() == ';' ? w.substr(0, w.size() - 1) : w);
    for (const char* w : c.words)
      EXPECT_TRUE(words.count(w) || stty.find(w) != std::string::npos) << c.baud << ": " << w << "\n" << stty;
    DCB back{};
    ASSERT_TRUE(GetCommState(port_, &back));
    EXPECT_EQ(back.BaudRate, c.baud);
    EXPECT_EQ(back.ByteSize, c.size);
    EXPECT_EQ(back.Parity, c.parity);
    EXPECT_EQ(back.StopBits, c.stop);
  }
}

TEST_F(CommPort, SettingsTheDeviceHasNoFormForFailWithAnErrorCode) {
  ASSERT_NE(Open(), INVALID_HANDLE_VALUE);
  DCB dcb{};
  ASSERT_TRUE(GetCommState(port_, &dcb));
  // Every case starts from a fresh copy of the working state, so that the refusal comes from the
  // fields changed in it.
  DCB odd = dcb;
  odd.BaudRate = 12345;
  EXPECT_FALSE(SetCommState(port_, &odd));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  odd = dcb;
  odd.StopBits = ONE5STOPBITS;
  EXPECT_FALSE(SetCommState(port_, &odd));
  // Seven bits with even parity: the pseudo-terminal keeps eight and none,
  // so the port says so and the line stays as it was.
  odd = dcb;
  odd.BaudRate = 4800;
  odd.ByteSize = 7;
  odd.Parity = EVENPARITY;
  EXPECT_FALSE(SetCommState(port_, &odd));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  // The refused call also asked for 4800 baud. The old rate read back shows that no part of it was
  // kept.
  DCB back{};
  ASSERT_TRUE(GetCommState(port_, &back));
  EXPECT_EQ(back.BaudRate, dcb.BaudRate);
  EXPECT_EQ(back.ByteSize, 8);
  // Infrared mode does not exist on a host serial device.
  EXPECT_FALSE(EscapeCommFunction(port_, SETIR));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  // Leaving infrared mode succeeds even though entering it fails: the port is not in that mode
  // anyway.
  EXPECT_TRUE(EscapeCommFunction(port_, CLRIR));
  // A pseudo-terminal has no modem lines to raise.
  EXPECT_FALSE(EscapeCommFunction(port_, SETDTR));
}

TEST_F(CommPort, APortIsOpenedOnceAtATime) {
  ASSERT_NE(Open(), INVALID_HANDLE_VALUE);
  HANDLE second = CreateFileW(u"COM3:", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(second, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  ASSERT_TRUE(CloseHandle(port_));
  // The handle is closed already; without this reset TearDown would close it a second time if the
  // next open failed.
  port_ = INVALID_HANDLE_VALUE;
  EXPECT_NE(Open(), INVALID_HANDLE_VALUE);
}

TEST_F(CommPort, TheQueueCountsWaitingBytesAndAReadAtOnceTakesThemAll) {
  ASSERT_NE(Open(), INVALID_HANDLE_VALUE);
  // MAXDWORD as the interval with both read totals 0 asks for a read that returns at once with the
  // bytes already there.
  COMMTIMEOUTS at{MAXDWORD, 0, 0, 0, 0};
  ASSERT_TRUE(SetCommTimeouts(port_, &at));
  std::string sent;
  // The repeating alphabet makes lost or swapped bytes show up in the comparison, which a row of
  // equal bytes would hide.
  for (int i = 0; i < 2500; ++i) sent.push_back(static_cast<char>('A' + i % 26));
  ASSERT_TRUE(pair_.Send(sent));
  EXPECT_EQ(WaitForQueue(2500), 2500u);
  // Larger than what was sent, so the read has to stop at the 2500 bytes waiting and not hold out
  // for 3000.
  std::string got(3000, '\0');
  DWORD read = 0;
  ASSERT_TRUE(ReadFile(port_, got.data(), 3000, &read, nullptr));
  got.resize(read);
  EXPECT_EQ(got, sent);
  // Nothing waits: a read at once returns at once with nothing.
  ASSERT_TRUE(ReadFile(port_, got.data(), 10, &read, nullptr));
  EXPECT_EQ(read, 0u);
  // Purging the input drops what waits.
  ASSERT_TRUE(pair_.Send("$GPGGA,stale*00\r\n"));
  // The sentence is 17 bytes long with its line end. Something must have arrived before the purge,
  // or an empty queue would prove nothing.
  ASSERT_GT(WaitForQueue(17), 0u);
  ASSERT_TRUE(PurgeComm(port_, PURGE_RXCLEAR | PURGE_TXCLEAR));
  COMSTAT st{};
  ASSERT_TRUE(ClearCommError(port_, nullptr, &st));
  EXPECT_EQ(st.cbInQue, 0u);
}

TEST_F(CommPort, AReadWithATotalTimeOutReturnsWhatCameInTime) {
  ASSERT_NE(Open(), INVALID_HANDLE_VALUE);
  // Only the constant part of the read's total is set, 50 ms. The read asks for 16 bytes and only
  // 3 ever come, so the time-out has to end it, and it still succeeds with those 3.
  COMMTIMEOUTS t{0, 0, 50, 0, 0};
  ASSERT_TRUE(SetCommTimeouts(port_, &t));
  ASSERT_TRUE(pair_.Send("abc"));
  WaitForQueue(3);
  char buf[16];
  DWORD read = 0;
  ASSERT_TRUE(ReadFile(port_, buf, sizeof buf, &read, nullptr));
  EXPECT_EQ(std::string(buf, read), "abc");
}

TEST_F(CommPort, WritesReachThePeer) {
  ASSERT_NE(Open(), INVALID_HANDLE_VALUE);
  // Ends in a carriage return and a line feed, which must reach the peer unchanged and not be
  // translated as terminal output.
  const std::string s = "$PSRF104,42.50000,1.52000,0,96000,0,0,12,1*00\r\n";
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(port_, s.data(), static_cast<DWORD>(s.size()), &written, nullptr));
  EXPECT_EQ(written, s.size());
  EXPECT_EQ(pair_.Receive(2000, s.size()), s);
}

TEST_F(CommPort, WaitCommEventReportsArrivingBytesAndEndsWhenTheMaskChanges) {
  ASSERT_NE(Open(), INVALID_HANDLE_VALUE);
  ASSERT_TRUE(SetCommMask(port_, EV_RXCHAR | EV_CTS | EV_DSR | EV_RLSD | EV_RING));
  DWORD mask = 0;
  ASSERT_TRUE(GetCommMask(port_, &mask));
  // The sum of the five events: 0x1 + 0x8 + 0x10 + 0x20 + 0x100 = 0x139.
  EXPECT_EQ(mask, 0x139u);
  std::atomic<DWORD> events{0xFFFF};
  std::thread waiter([&] {
    DWORD ev = 0;
    WaitCommEvent(port_, &ev, nullptr);
    events = ev;
  });
  ASSERT_TRUE(pair_.Send("$"));
  waiter.join();
  EXPECT_EQ(events.load(), static_cast<DWORD>(EV_RXCHAR));
  // Drops the "$", which nobody has read, so that it cannot wake the second waiter.
  ASSERT_TRUE(PurgeComm(port_, PURGE_RXCLEAR));
  // A waiter with nothing arriving is released by a new mask.
  events = 0xFFFF;
  std::thread stopped([&] {
    // Starts at a value other than 0, so that the 0 expected at the end has to be written by the
    // wait itself.
    DWORD ev = 0xFFFF;
    WaitCommEvent(port_, &ev, nullptr);
    events = ev;
  });
  // Gives the second thread real time to enter its wait before the mask changes.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(SetCommMask(port_, 0));
  stopped.join();
  EXPECT_EQ(events.load(), 0u);
}

}  // namespace
