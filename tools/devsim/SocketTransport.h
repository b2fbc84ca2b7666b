#pragma once

// Loopback socket transports of the simulator: a TCP listener that serves one
// connection at a time and a UDP socket that answers the sender of the last
// datagram. Each runs its own thread, feeds the bytes that arrive to its
// Device, calls the Device's Tick about every 10 ms and when the Device's
// NextDue comes, and stops by itself when destroyed.

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "devsim/Device.h"

namespace zem::devsim {

// A device that wants to know when a program connects (a broker greets
// first). The TCP transport calls Connected right after each accept, on its
// own thread, before any Receive of that connection.
class ConnectionAware {
 public:
  virtual ~ConnectionAware() = default;
  virtual void Connected(Line& line) = 0;
};

class TcpTransport {
 public:
  // Listens on Host (a loopback address) and Port; port 0 picks a free one.
  explicit TcpTransport(Device& device, uint16_t port = 0, const std::string& host = "127.0.0.1");
  ~TcpTransport();
  TcpTransport(const TcpTransport&) = delete;
  TcpTransport& operator=(const TcpTransport&) = delete;

  uint16_t Port() const { return port_; }
  // Connections accepted so far, and bytes handed to the device.
  int Connections() const { return connections_.load(); }
  uint64_t BytesReceived() const { return received_.load(); }
  // Drops the current connection, if any, from the transport's thread.
  void DropConnection();
  void Stop();

 private:
  void Run();

  Device& device_;
  int listenFd_ = -1;
  int wakeFd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<bool> drop_{false};
  std::atomic<int> connections_{0};
  std::atomic<uint64_t> received_{0};
  std::thread thread_;
};

class UdpTransport {
 public:
  explicit UdpTransport(Device& device, uint16_t port = 0, const std::string& host = "127.0.0.1");
  ~UdpTransport();
  UdpTransport(const UdpTransport&) = delete;
  UdpTransport& operator=(const UdpTransport&) = delete;

  uint16_t Port() const { return port_; }
  int Datagrams() const { return datagrams_.load(); }
  void Stop();

 private:
  void Run();

  Device& device_;
  int fd_ = -1;
  int wakeFd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> datagrams_{0};
  std::thread thread_;
};

}  // namespace zem::devsim
