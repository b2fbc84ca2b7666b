/*
 * Serves a device over IPv4 sockets, TCP with one client at a time or UDP answering the last
 * sender, each transport on a thread of its own. Each thread waits on its socket and an eventfd
 * that Stop and DropConnection write, feeds received bytes to the device, then ticks it on every
 * pass, about every kTick or when NextDue comes. On TCP a device hang-up only marks the line, and
 * the thread closes the client once the device call returns; while a client is connected the
 * listening socket is not polled.
 */
#include "devsim/SocketTransport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <system_error>

namespace zem::devsim {

namespace {

// The device is ticked after every wake-up: at the latest this long after
// the last one, and when its NextDue comes.
constexpr std::chrono::milliseconds kTick{10};

[[noreturn]] void Fail(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

sockaddr_in LoopbackAddress(const std::string& host, uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  // Only the name "localhost" is mapped; any other host must be a dotted IPv4 address or the
  // constructor throws.
  std::string h = host == "localhost" ? "127.0.0.1" : host;
  if (inet_pton(AF_INET, h.c_str(), &a.sin_addr) != 1) {
    errno = EINVAL;
    Fail("devsim: bad listen address");
  }
  return a;
}

// With port 0 the kernel picks the port, and this reads it back.
uint16_t BoundPort(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) Fail("devsim: getsockname");
  return ntohs(a.sin_port);
}

void Wake(int fd) {
  // Adds one to the eventfd counter, which makes it readable and ends the thread's ppoll.
  uint64_t one = 1;
  (void)::write(fd, &one, sizeof one);
}

// The line of one TCP connection. Sends go out at once; a hang-up is
// carried out by the transport after the device call returns.
class TcpLine : public Line {
 public:
  explicit TcpLine(int fd) : fd_(fd) {}
  void Send(std::string_view bytes) override {
    size_t done = 0;
    while (!hungUp_ && done < bytes.size()) {
      // MSG_NOSIGNAL turns a write to a closed connection into an error instead of SIGPIPE; any
      // error but EINTR, or a zero return, marks the line hung up and skips the rest.
      ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n > 0) {
        done += static_cast<size_t>(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        hungUp_ = true;  // the program has gone
      }
    }
  }
  void HangUp() override { hungUp_ = true; }
  uint32_t ProgramSpeed() const override { return 0; }
  bool HungUp() const { return hungUp_; }

 private:
  int fd_;
  bool hungUp_ = false;
};

class UdpLine : public Line {
 public:
  explicit UdpLine(int fd) : fd_(fd) {}
  void SetPeer(const sockaddr_in& peer) {
    peer_ = peer;
    hasPeer_ = true;
  }
  void Send(std::string_view bytes) override {
    // Until a datagram has arrived there is nowhere to send, so the bytes are dropped.
    if (!hasPeer_) return;
    (void)::sendto(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&peer_),
                   sizeof peer_);
  }
  // A datagram line has no connection: forget the peer until it speaks again.
  void HangUp() override { hasPeer_ = false; }
  uint32_t ProgramSpeed() const override { return 0; }

 private:
  int fd_;
  sockaddr_in peer_{};
  bool hasPeer_ = false;
};

}  // namespace

// ------------------------------------------------------------- TcpTransport

TcpTransport::TcpTransport(Device& device, uint16_t port, const std::string& host) : device_(device) {
  sockaddr_in a = LoopbackAddress(host, port);
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) Fail("devsim: socket");
  int on = 1;
  // SO_REUSEADDR lets a new transport bind the port again while old connections linger.
  setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listenFd_, 4) != 0) {
    // errno is saved around close so the exception reports the bind or listen error.
    int e = errno;
    ::close(listenFd_);
    errno = e;
    Fail("devsim: TCP listen");
  }
  port_ = BoundPort(listenFd_);
  wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd_ < 0) {
    ::close(listenFd_);
    Fail("devsim: eventfd");
  }
  thread_ = std::thread([this] { Run(); });
}

TcpTransport::~TcpTransport() {
  // Stop joins the thread before the descriptors it polls are closed.
  Stop();
  ::close(listenFd_);
  ::close(wakeFd_);
}

void TcpTransport::Stop() {
  stop_ = true;
  Wake(wakeFd_);
  if (thread_.joinable()) thread_.join();
}

void TcpTransport::DropConnection() {
  drop_ = true;
  Wake(wakeFd_);
}

void TcpTransport::Run() {
  int client = -1;
  std::unique_ptr<TcpLine> line;
  // The line for ticks without a client; once hungUp_ is set, TcpLine::Send sends nothing.
  TcpLine idle(-1);
  auto closeClient = [&] {
    if (client != -1) ::close(client);
    client = -1;
    line.reset();
  };
  char buf[4096];
  while (!stop_) {
    // Which descriptor was polled: a drop below may close the client, and
    // its events must then not be taken for a connection waiting.
    const bool listening = client == -1;
    pollfd p[2] = {{wakeFd_, POLLIN, 0}, {listening ? listenFd_ : client, POLLIN, 0}};
    const timespec wait = TickWait(device_, std::chrono::steady_clock::now() + kTick);
    int r = ::ppoll(p, 2, &wait, nullptr);
    if (r < 0 && errno != EINTR) break;
    if (r > 0 && (p[0].revents & POLLIN)) {
      uint64_t v;
      (void)::read(wakeFd_, &v, sizeof v);
    }
    // exchange clears the request, so one DropConnection closes at most one client.
    if (drop_.exchange(false)) closeClient();
    if (stop_) break;
    if (r > 0 && listening && (p[1].revents & POLLIN)) {
      client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client != -1) {
        int on = 1;
        setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        line = std::make_unique<TcpLine>(client);
        ++connections_;
        // A connection-aware device hears of each new client before any bytes flow and may hang up
        // at once.
        if (auto* aware = dynamic_cast<ConnectionAware*>(&device_)) aware->Connected(*line);
        if (line->HungUp()) closeClient();
      }
    } else if (r > 0 && !listening && client != -1 && p[1].revents) {
      // Any event, POLLHUP or POLLERR included, leads here; recv returns 0 on an orderly close,
      // and errors other than EAGAIN or EINTR end the client too.
      ssize_t n = ::recv(client, buf, sizeof buf, MSG_DONTWAIT);
      if (n > 0) {
        received_ += static_cast<uint64_t>(n);
        device_.Receive(std::string_view(buf, static_cast<size_t>(n)), *line);
        if (line->HungUp()) closeClient();
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        closeClient();
      }
    }
    // Ticks run with or without a connection; without one, sends go nowhere.
    if (line) {
      device_.Tick(*line);
      if (line->HungUp()) closeClient();
    } else {
      idle.HangUp();
      device_.Tick(idle);
    }
  }
  closeClient();
}

// ------------------------------------------------------------- UdpTransport

UdpTransport::UdpTransport(Device& device, uint16_t port, const std::string& host) : device_(device) {
  sockaddr_in a = LoopbackAddress(host, port);
  fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) Fail("devsim: socket");
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    int e = errno;
    ::close(fd_);
    errno = e;
    Fail("devsim: UDP bind");
  }
  port_ = BoundPort(fd_);
  wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd_ < 0) {
    ::close(fd_);
    Fail("devsim: eventfd");
  }
  thread_ = std::thread([this] { Run(); });
}

UdpTransport::~UdpTransport() {
  Stop();
  ::close(fd_);
  ::close(wakeFd_);
}

void UdpTransport::Stop() {
  stop_ = true;
  Wake(wakeFd_);
  if (thread_.joinable()) thread_.join();
}

void UdpTransport::Run() {
  UdpLine line(fd_);
  // 65536 bytes holds any UDP datagram.
  char buf[65536];
  while (!stop_) {
    pollfd p[2] = {{wakeFd_, POLLIN, 0}, {fd_, POLLIN, 0}};
    const timespec wait = TickWait(device_, std::chrono::steady_clock::now() + kTick);
    int r = ::ppoll(p, 2, &wait, nullptr);
    if (r < 0 && errno != EINTR) break;
    if (stop_) break;
    if (r > 0 && (p[1].revents & POLLIN)) {
      sockaddr_in from{};
      socklen_t len = sizeof from;
      ssize_t n = ::recvfrom(fd_, buf, sizeof buf, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &len);
      // An empty datagram still sets the peer and reaches the device as zero bytes.
      if (n >= 0) {
        ++datagrams_;
        // Each datagram makes its sender the peer, so answers go to whoever spoke last.
        line.SetPeer(from);
        device_.Receive(std::string_view(buf, static_cast<size_t>(n)), line);
      }
    }
    device_.Tick(line);
  }
}

}  // namespace zem::devsim
