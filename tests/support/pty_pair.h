// A pair of pseudo-terminals joined by socat (Debian): what is written into
// one end comes out of the other, as over a null-modem cable. The tests open
// one end as a serial port of the platform ("COMn:") and play a receiver on
// the other.
#pragma once

#include <cstdint>
#include <string>

namespace test {

class PtyPair {
 public:
  // Starts socat; ok() is false when socat is missing or the ends never
  // appeared (the caller skips).
  PtyPair();
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;
  bool ok() const { return pid_ > 0; }
  // Host paths of the two ends (links to /dev/pts/N).
  const std::string& port() const { return port_; }
  const std::string& peer() const { return peer_; }
  // Writes bytes into the peer end (opened once, kept open); false on a
  // short write.
  bool Send(const std::string& bytes);
  // Reads what comes out of the peer end within `ms` milliseconds, ending
  // early once `want` bytes have come.
  std::string Receive(int ms, size_t want = SIZE_MAX);
  // What `stty -a` says of the port end.
  std::string SttyOfPort() const;

 private:
  std::string dir_, port_, peer_;
  int pid_ = -1;
  int peerFd_ = -1;
};

}  // namespace test
