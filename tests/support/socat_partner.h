// A partner program on the far end of a TCP connection to 127.0.0.1: socat
// (Debian) joins its standard input and output to the connection, so what
// the test writes goes down the link and what the link answers comes back.
#pragma once

#include <cstdint>
#include <string>

namespace test {

class SocatPartner {
 public:
  // Connects to 127.0.0.1:`port` (socat retries for a while); ok() is false
  // when socat is missing.
  explicit SocatPartner(uint16_t port);
  ~SocatPartner();
  SocatPartner(const SocatPartner&) = delete;
  SocatPartner& operator=(const SocatPartner&) = delete;
  bool ok() const { return pid_ > 0; }
  bool Send(const std::string& bytes);
  // What came back within `ms` milliseconds, ending early once `want`
  // bytes have come.
  std::string Receive(int ms, size_t want = SIZE_MAX);

 private:
  int pid_ = -1;
  int toSocat_ = -1;
  int fromSocat_ = -1;
};

// A TCP port on 127.0.0.1 that nobody listens on just now.
uint16_t FreeLoopbackPort();
// Whether a socket listens on `port` on an address other than 127.0.0.1
// (from /proc/net/tcp and tcp6).
bool ListensBeyondLoopback(uint16_t port);
// Whether a socket listens on 127.0.0.1:`port`.
bool ListensOnLoopback(uint16_t port);

}  // namespace test
