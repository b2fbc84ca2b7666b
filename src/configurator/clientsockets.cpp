/*
 * Wraps POSIX sockets for the configurator: turns host and port text into an IPv4 address, and
 * provides a base socket class that opens, closes, sends and receives on one descriptor, plus an
 * IP client layer that binds and connects with a bounded, cancellable wait. The descriptor sits in
 * Handle_ under the shared mutex HandleLock_: each I/O call holds it shared for its whole wait and
 * system call, while open and close take it exclusively to swap the descriptor. Failures go
 * through CheckSocketResult to OnError and come back as -1, and callbacks let the owner see sent
 * and received data and each open, close, connect and disconnect. The property setters close the
 * socket when a value changes, so new settings take effect at the next open. Two eventfd counters
 * let another thread cancel a pending receive or connect.
 */
#include "configurator/clientsockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>

namespace zem {

namespace {

using Clock = std::chrono::steady_clock;

// Turns the stored selector 0..4 into a socket type; any other value gives -1, which OpenSocket
// reports as EINVAL without calling socket().
int SocketTypeOf(uint8_t selector) {
  switch (selector) {
    case 0: return SOCK_STREAM;
    case 1: return SOCK_DGRAM;
    case 2: return SOCK_RAW;
    case 3: return SOCK_RDM;
    case 4: return SOCK_SEQPACKET;
    default: return -1;
  }
}

// Milliseconds left until Deadline (never negative); -1 when unbounded.
int MsLeft(bool bounded, Clock::time_point deadline) {
  if (!bounded) return -1;
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Accepts an optional sign and decimal digits only, with no spaces. It stops once the magnitude
// passes 2^31, so the accumulator cannot overflow, and accepts only 32-bit int values:
// "-2147483648" passes, "2147483648" fails the final check.
bool ParseWholeInt(const std::string& text, long& out) {
  if (text.empty()) return false;
  size_t i = 0;
  bool neg = false;
  if (text[0] == '+' || text[0] == '-') {
    neg = text[0] == '-';
    i = 1;
  }
  if (i >= text.size()) return false;
  long v = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
    if (v > 0x7fffffffL + 1) return false;
  }
  out = neg ? -v : v;
  return out >= -0x80000000L && out <= 0x7fffffffL;
}

std::string PortRangeText(const std::string& text) { return "номер порта " + text + " вне пределов 1..65535"; }

// Why the resolver found no IPv4 address for host.
std::string LookupFailureText(const std::string& host, int code, int error) {
  const std::string name = "«" + host + "»";
  switch (code) {
    case EAI_NONAME: return "узел " + name + " не найден";
    case EAI_AGAIN: return "узел " + name + " не найден: сервер имён не отвечает";
    case EAI_FAIL: return "узел " + name + " не найден: сервер имён ответил ошибкой";
    case EAI_NODATA:
    case EAI_ADDRFAMILY:
    case EAI_FAMILY: return "у узла " + name + " нет адреса IPv4";
    case EAI_MEMORY: return "узел " + name + " не найден: не хватает памяти";
    // For EAI_SYSTEM the reason is the errno that the caller saved straight after getaddrinfo.
    case EAI_SYSTEM: return "узел " + name + " не найден: " + SocketErrorText(error);
    default: return "узел " + name + " не найден: " + gai_strerror(code);
  }
}

}  // namespace

// ---------------------------------------------------------------- addresses

std::string SocketErrorText(int AErrno) {
  switch (AErrno) {
    case ECONNREFUSED: return "соединение отвергнуто: на этом порту узла никто не принимает соединений";
    case ETIMEDOUT: return "узел не ответил за отведённое время";
    case EHOSTUNREACH: return "узел недоступен";
    case EHOSTDOWN: return "узел не работает";
    case ENETUNREACH: return "сеть недоступна";
    case ENETDOWN: return "сеть отключена";
    case ECONNRESET: return "соединение сброшено другой стороной";
    case ECONNABORTED: return "соединение прервано";
    case ECANCELED: return "соединение отменено";
    case EPIPE:
    case ENOTCONN: return "соединение закрыто";
    case EAGAIN:
    case EADDRNOTAVAIL: return "нет свободного местного порта для соединения";
    case EADDRINUSE: return "местный адрес уже занят";
    case EACCES:
    case EPERM: return "соединение запрещено: адрес широковещательный или его закрывает сетевой экран";
    case EMFILE:
    case ENFILE: return "открыто слишком много файлов";
    case ENOBUFS:
    case ENOMEM: return "не хватает памяти";
    case EBADF: return "сокет закрыт";
    default: return std::strerror(AErrno);
  }
}

// An empty name gives the any-address. A name starting with a digit is only checked by inet_aton
// and returned as written, with no lookup. Any other name is resolved over IPv4 only, and the
// first IPv4 result is returned in dotted form. On failure the result is empty and *Why, if given,
// says why.
std::string ResolveHost(const std::string& Name, std::string* Why) {
  if (Name.empty()) return "0.0.0.0";
  if (Name[0] >= '0' && Name[0] <= '9') {
    in_addr a{};
    if (inet_aton(Name.c_str(), &a)) return Name;
    if (Why) *Why = "адрес «" + Name + "» записан неверно";
    return {};
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* res = nullptr;
  const int code = getaddrinfo(Name.c_str(), nullptr, &hints, &res);
  // Saved at once, because the EAI_SYSTEM text needs it and later calls may change errno.
  const int error = errno;
  if (code != 0 || res == nullptr) {
    if (Why) *Why = LookupFailureText(Name, code != 0 ? code : EAI_NODATA, error);
    return {};
  }
  std::string out;
  for (addrinfo* p = res; p; p = p->ai_next) {
    if (p->ai_family != AF_INET) continue;
    auto* sin = reinterpret_cast<sockaddr_in*>(p->ai_addr);
    const auto* b = reinterpret_cast<const unsigned char*>(&sin->sin_addr.s_addr);
    out = std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." +
          std::to_string(b[3]);
    break;
  }
  freeaddrinfo(res);
  // The lookup succeeded but returned no AF_INET entry.
  if (out.empty() && Why) *Why = LookupFailureText(Name, EAI_NODATA, 0);
  return out;
}

// Empty text gives 0, which the client treats as no port. A name in the services database wins
// first ("http" gives 80, converted from network order). Otherwise the text must be a decimal
// number in 0..65535: "-5" and "70000" are out_of_range, "abc" is invalid_argument.
int ResolvePort(const std::string& Text) {
  if (Text.empty()) return 0;
  servent se{};
  servent* found = nullptr;
  char buf[1024];
  if (getservbyname_r(Text.c_str(), nullptr, &se, buf, sizeof buf, &found) == 0 && found)
    return ntohs(static_cast<uint16_t>(found->s_port));
  long v = 0;
  if (!ParseWholeInt(Text, v)) {
    // Past an optional sign, text made only of digits failed only by overflowing int, so
    // "99999999999" is reported as out of range rather than as not a number.
    const size_t digits = Text[0] == '+' || Text[0] == '-' ? 1 : 0;
    if (Text.size() > digits && Text.find_first_not_of("0123456789", digits) == std::string::npos)
      throw std::out_of_range(PortRangeText(Text));
    throw std::invalid_argument("порт «" + Text + "» — не число и не имя известной службы");
  }
  // A port beyond 16 bits would silently become another port.
  if (v < 0 || v > 65535) throw std::out_of_range(PortRangeText(Text));
  return static_cast<int>(v);
}

// The port is resolved first, so bad port text throws before any host lookup. An unresolved host
// leaves INADDR_NONE in the address and its reason in *HostWhy.
sockaddr_in MakeAddress(const std::string& Host, const std::string& Port, std::string* HostWhy) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(ResolvePort(Port)));
  std::string dotted = ResolveHost(Host, HostWhy);
  in_addr ia{};
  a.sin_addr.s_addr = (!dotted.empty() && inet_aton(dotted.c_str(), &ia)) ? ia.s_addr : INADDR_NONE;
  return a;
}

// -------------------------------------------------------------- TBaseSocket

TBaseSocket::TBaseSocket() {
  // The counter behind CancelReceive; it is non-blocking, so the read that consumes a cancel never
  // waits.
  CancelEvent_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (CancelEvent_ < 0) throw ESocketError("eventfd");
}

// The qualified call runs the base close; the client's destructor runs its own close first.
TBaseSocket::~TBaseSocket() {
  TBaseSocket::CloseSocket();
  ::close(CancelEvent_);
}

// Opens or closes only when the requested state differs from the current one.
void TBaseSocket::SetActive(bool Value) {
  if (Value == Active()) return;
  if (Value)
    OpenSocket();
  else
    CloseSocket();
}

// The new mode takes effect at the next OpenSocket, which sets O_NONBLOCK then.
void TBaseSocket::SetBlockMode(TSocketBlockMode Value) {
  if (Value == BlockMode_) return;
  CloseSocket();
  BlockMode_ = Value;
}

void TBaseSocket::SetSocketType(uint8_t Value) {
  if (Value == SocketType_) return;
  CloseSocket();
  SocketType_ = Value;
}

void TBaseSocket::SetProtocol(uint16_t Value) {
  if (Value == Protocol_) return;
  CloseSocket();
  Protocol_ = Value;
}

// Reads errno, so it must be called straight after the failing system call.
int TBaseSocket::CheckSocketResult(int Code) { return CheckSocketResult(Code, errno); }

// Only -1 counts as a failure; the code is returned unchanged so that callers can pass it on.
int TBaseSocket::CheckSocketResult(int Code, int Error) {
  if (Code == -1) DoHandleError(Error);
  return Code;
}

void TBaseSocket::DoHandleError(int Error) {
  if (OnError) OnError(this, Error);
}

void TBaseSocket::DoCreateHandle() {
  if (Active() && OnCreateHandle) OnCreateHandle(this);
}

void TBaseSocket::DoDestroyHandle() {
  if (OnDestroyHandle) OnDestroyHandle(this);
}

// The handler may change Count through the reference, and the byte counter adds the value left
// after it.
void TBaseSocket::DoReceive(const char* Buf, int& Count) {
  if (OnReceive) OnReceive(this, Buf, Count);
  BytesReceived_ += static_cast<uint32_t>(Count);
}

// The handler may change Count; SendBlock rejects a negative value with EINVAL.
void TBaseSocket::DoSend(const char* Buf, int& Count) {
  if (OnSend) OnSend(this, Buf, Count);
}

// The descriptor is published under the exclusive lock before O_NONBLOCK is set; a failed fcntl is
// reported but the socket stays open. The byte counters restart at each open, and OnCreateHandle
// runs only once the descriptor is stored.
void TBaseSocket::OpenSocket() {
  if (Active()) return;
  int type = SocketTypeOf(SocketType_);
  int fd = type < 0 ? -1 : ::socket(Family_, type | SOCK_CLOEXEC, Protocol_);
  int err = type < 0 ? EINVAL : errno;
  CheckSocketResult(fd, err);
  if (fd == -1) {
    errno = err;  // the reason, whatever the error handler did
    return;
  }
  {
    std::unique_lock lk(HandleLock_);
    Handle_ = fd;
  }
  if (BlockMode_ == bmNonBlocking) {
    int fl = fcntl(fd, F_GETFL);
    CheckSocketResult(fl == -1 ? -1 : fcntl(fd, F_SETFL, fl | O_NONBLOCK));
  }
  BytesReceived_ = 0;
  BytesSent_ = 0;
  DoCreateHandle();
}

// Closes in two phases: a shutdown under the shared lock wakes any waiting I/O, then the exclusive
// lock takes the descriptor.
void TBaseSocket::CloseSocket() {
  if (!Active()) return;
  {
    // Wake any call still waiting on the descriptor on another thread, so
    // that the exclusive lock below is granted promptly.
    std::shared_lock lk(HandleLock_);
    if (Handle_ != -1) ::shutdown(Handle_, SHUT_RDWR);
  }
  int fd;
  {
    std::unique_lock lk(HandleLock_);
    // The exchange hands the descriptor to one closer only; a concurrent close sees -1 and returns
    // without a second close or destroy event.
    fd = Handle_.exchange(-1);
  }
  if (fd == -1) return;
  CheckSocketResult(::close(fd));
  DoDestroyHandle();
}

// Returns 1 when ready, 0 on time-out, and -1 with errno set on error. EINTR restarts the poll
// with the full Ms, so signals can stretch the wait.
int TBaseSocket::WaitReady(int Fd, short Events, int Ms) {
  pollfd p{Fd, Events, 0};
  for (;;) {
    int r = ::poll(&p, 1, Ms);
    if (r > 0) return 1;
    if (r == 0) return 0;
    if (errno != EINTR) return -1;
  }
}

template <class Call>
ssize_t TBaseSocket::CallOnHandle(short Events, int& Err, Call&& C) {
  std::shared_lock lk(HandleLock_);
  const int fd = Handle_;
  if (fd == -1) {
    Err = EBADF;
    return -1;
  }
  if (Events != 0) {
    const int r = WaitReady(fd, Events, TimeOut);
    if (r <= 0) {
      Err = r == 0 ? ETIMEDOUT : errno;
      return -1;
    }
  }
  ssize_t n;
  do n = C(fd);
  while (n < 0 && errno == EINTR);
  if (n < 0) Err = errno;
  return n;
}

// Loops until all Count bytes are sent, using non-blocking sends plus poll. Each stall waits at
// most TimeOut ms (negative: without limit), so the whole send can take longer. MSG_NOSIGNAL makes
// a closed peer give EPIPE instead of SIGPIPE. Returns Count, or -1 after OnError.
int TBaseSocket::SendBlock(const void* Buf, int Count, int Flags) {
  const char* p = static_cast<const char*>(Buf);
  DoSend(p, Count);
  if (Count < 0) return CheckSocketResult(-1, EINVAL);
  int sent = 0, err = 0;
  {
    std::shared_lock lk(HandleLock_);
    int fd = Handle_;
    if (fd == -1) {
      err = EBADF;
    } else {
      const int timeOut = TimeOut;
      bool bounded = timeOut >= 0;
      while (sent < Count) {
        ssize_t n = ::send(fd, p + sent, Count - sent, Flags | MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
          sent += static_cast<int>(n);
          continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
          // Each wait for room is bounded by the time-out.
          int r = WaitReady(fd, POLLOUT, bounded ? timeOut : -1);
          if (r > 0) continue;
          err = r == 0 ? ETIMEDOUT : errno;
          break;
        }
        // A zero-byte send while bytes remain is reported as EIO.
        err = n < 0 ? errno : EIO;
        break;
      }
    }
  }
  if (err != 0) return CheckSocketResult(-1, err);
  BytesSent_ += static_cast<uint32_t>(sent);
  return sent;
}

// The line end is appended before sending, so the pair goes out in one block.
int TBaseSocket::SendLine(const std::string& Text, const std::string& LineEnd) {
  std::string s = Text + LineEnd;
  return SendBlock(s.data(), static_cast<int>(s.size()));
}

// A single sendto with no wait for room; whether it blocks follows the socket's own mode.
int TBaseSocket::SendDatagram(const void* Buf, int Count, int Flags, const sockaddr_in& Address) {
  const char* p = static_cast<const char*>(Buf);
  DoSend(p, Count);
  int err = 0;
  const ssize_t n = CallOnHandle(0, err, [&](int fd) {
    return ::sendto(fd, p, Count, Flags | MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&Address), sizeof Address);
  });
  if (n < 0) return CheckSocketResult(-1, err);
  BytesSent_ += static_cast<uint32_t>(n);
  return static_cast<int>(n);
}

// Waits up to TimeOut for data, then does one recv: 0 means the peer closed, and a time-out
// reaches OnError as ETIMEDOUT.
int TBaseSocket::ReceiveBlocking(void* Buf, int Count, int Flags) {
  int err = 0;
  const ssize_t n = CallOnHandle(POLLIN, err, [&](int fd) { return ::recv(fd, Buf, Count, Flags | MSG_DONTWAIT); });
  if (n < 0) return CheckSocketResult(-1, err);
  int c = static_cast<int>(n);
  DoReceive(static_cast<const char*>(Buf), c);
  return c;
}

int TBaseSocket::ReceiveDatagram(void* Buf, int Count, int Flags, const sockaddr_in& Address,
                                 socklen_t& AddressLength) {
  sockaddr_in from = Address;  // the caller never learns the sender
  // AddressLength must hold at least a sockaddr_in, otherwise EFAULT; on success it becomes the
  // sender address length.
  if (AddressLength < static_cast<socklen_t>(sizeof from)) return CheckSocketResult(-1, EFAULT);
  socklen_t len = sizeof from;
  int err = 0;
  const ssize_t n = CallOnHandle(POLLIN, err, [&](int fd) {
    return ::recvfrom(fd, Buf, Count, Flags | MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &len);
  });
  if (n < 0) return CheckSocketResult(-1, err);
  AddressLength = len;
  int c = static_cast<int>(n);
  DoReceive(static_cast<const char*>(Buf), c);
  return c;
}

// Reads until Count bytes have arrived, a newline is seen when StopAtLineEnd is set, or the
// deadline passes. Unlike SendBlock, one deadline covers the whole read. Bytes received go to
// OnReceive even when the read then fails. With Count 10, a peer that sends 4 bytes and closes
// gives 0 in exact mode and 4 in line mode.
int TBaseSocket::ReceiveExact(void* Buf, int Count, bool StopAtLineEnd) {
  char* p = static_cast<char*>(Buf);
  int got = 0, err = 0;
  bool closed = false;
  {
    std::shared_lock lk(HandleLock_);
    int fd = Handle_;
    const int timeOut = TimeOut;
    bool bounded = timeOut >= 0;
    // When unbounded, the deadline is never used, because MsLeft returns -1.
    auto deadline = Clock::now() + std::chrono::milliseconds(bounded ? timeOut : 0);
    if (fd == -1) err = EBADF;
    while (err == 0 && got < Count) {
      int r = WaitReady(fd, POLLIN, MsLeft(bounded, deadline));
      if (r <= 0) {
        err = r == 0 ? ETIMEDOUT : errno;
        break;
      }
      ssize_t n = ::recv(fd, p + got, Count - got, MSG_DONTWAIT);
      if (n < 0) {
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
        err = errno;
        break;
      }
      if (n == 0) {
        closed = true;
        break;
      }
      got += static_cast<int>(n);
      // Only the n bytes just read are searched; bytes after the newline stay in the buffer and
      // count in the result.
      if (StopAtLineEnd && std::memchr(p + got - n, '\n', n)) break;
    }
  }
  if (got > 0) DoReceive(p, got);
  if (err != 0) return CheckSocketResult(-1, err);
  if (closed && got < Count && !StopAtLineEnd) return 0;
  return got;
}

// Looks at the next byte without removing it: 1 means data, 0 means the peer closed, -1 means an
// error or no data within TimeOut.
int TBaseSocket::PeekByte() {
  char c;
  int err = 0;
  const ssize_t n = CallOnHandle(POLLIN, err, [&](int fd) { return ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT); });
  if (n < 0) return CheckSocketResult(-1, err);
  return static_cast<int>(n);
}

// Drains whatever is queued now without waiting, stopping at the first empty read, close or error,
// none of which is reported.
void TBaseSocket::DiscardPending() {
  std::shared_lock lk(HandleLock_);
  int fd = Handle_;
  if (fd == -1) return;
  char buf[4096];
  while (::recv(fd, buf, sizeof buf, MSG_DONTWAIT) > 0) {
  }
}

// Waits with no time-out until data arrives, the peer closes (returns 0) or CancelReceive fires
// (returns -1 with no OnError). The cancel event is checked first, so a pending cancel wins over
// data that is ready.
int TBaseSocket::ReceiveCancellable(void* Buf, int Count) {
  ssize_t n = -1;
  int err = 0;
  bool cancelled = false;
  {
    std::shared_lock lk(HandleLock_);
    int fd = Handle_;
    if (fd == -1) err = EBADF;
    while (err == 0) {
      pollfd p[2] = {{CancelEvent_, POLLIN, 0}, {fd, POLLIN, 0}};
      int r = ::poll(p, 2, -1);
      if (r < 0) {
        if (errno == EINTR) continue;
        err = errno;
        break;
      }
      if (p[0].revents & POLLIN) {
        // The cancel is consumed here, whether it came before or during the
        // wait.
        uint64_t v;
        (void)::read(CancelEvent_, &v, sizeof v);
        cancelled = true;
        break;
      }
      // POLLNVAL means the descriptor is no longer open.
      if (p[1].revents & POLLNVAL) {
        err = EBADF;
        break;
      }
      // Any other event, including a hangup or an error, falls through to recv, which then gives 0
      // or the error.
      if (p[1].revents) {
        n = ::recv(fd, Buf, Count, MSG_DONTWAIT);
        if (n >= 0) break;
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
        err = errno;
        break;
      }
    }
  }
  if (cancelled) return -1;
  if (n < 0) return CheckSocketResult(-1, err);
  int c = static_cast<int>(n);
  if (c > 0) DoReceive(static_cast<const char*>(Buf), c);
  return c;
}

// Raises the counter. With no receive waiting, the next ReceiveCancellable returns -1 at once, and
// one read there clears every cancel sent so far.
void TBaseSocket::CancelReceive() {
  uint64_t one = 1;
  (void)::write(CancelEvent_, &one, sizeof one);
}

// Polls only for the kinds of readiness whose flag pointers are non-null. Returns false when
// inactive, on a reported error or on a time-out. A hangup or error counts as readable so that a
// reader notices it.
bool TBaseSocket::SelectReady(bool* ReadReady, bool* WriteReady, bool* ExceptFlag, int TimeOutMs) {
  if (!Active()) return false;
  int r = -1, err = 0;
  short rev = 0;
  {
    std::shared_lock lk(HandleLock_);
    int fd = Handle_;
    if (fd == -1) {
      err = EBADF;
    } else {
      short ev = 0;
      if (ReadReady) ev |= POLLIN;
      if (WriteReady) ev |= POLLOUT;
      if (ExceptFlag) ev |= POLLPRI;
      pollfd p{fd, ev, 0};
      do r = ::poll(&p, 1, TimeOutMs < 0 ? -1 : TimeOutMs);
      while (r < 0 && errno == EINTR);
      if (r < 0) err = errno;
      rev = p.revents;
    }
  }
  if (r < 0) {
    CheckSocketResult(-1, err);
    return false;
  }
  if (ReadReady) *ReadReady = (rev & (POLLIN | POLLHUP | POLLERR)) != 0;
  if (WriteReady) *WriteReady = (rev & (POLLOUT | POLLERR)) != 0;
  if (ExceptFlag) *ExceptFlag = (rev & POLLPRI) != 0;
  return r > 0;
}

// True only when a byte is really queued: after a hangup rd is true but PeekByte gives 0, so a
// closed peer means no data.
bool TBaseSocket::WaitForData(int TimeOutMs) {
  bool rd = false, ex = false;
  SelectReady(&rd, nullptr, &ex, TimeOutMs);
  return rd && !ex && PeekByte() == 1;
}

// ---------------------------------------------------------------- TIpSocket

TIpSocket::TIpSocket() { Family_ = AF_INET; }

// Changing any local or remote endpoint closes the socket, and any connection with it.
void TIpSocket::SetLocalHost(const std::string& Value) {
  if (Value == LocalHost_) return;
  CloseSocket();
  LocalHost_ = Value;
}

void TIpSocket::SetLocalPort(const std::string& Value) {
  if (Value == LocalPort_) return;
  CloseSocket();
  LocalPort_ = Value;
}

void TIpSocket::SetRemoteHost(const std::string& Value) {
  if (Value == RemoteHost_) return;
  CloseSocket();
  RemoteHost_ = Value;
}

void TIpSocket::SetRemotePort(const std::string& Value) {
  if (Value == RemotePort_) return;
  CloseSocket();
  RemotePort_ = Value;
}

// MakeAddress may throw on bad port text. An empty host binds the any-address, and port 0 lets the
// system choose the port.
bool TIpSocket::BindLocal() {
  if (!Active()) return false;
  sockaddr_in a = MakeAddress(LocalHost_, LocalPort_);
  int r = -1, err = 0;
  {
    std::shared_lock lk(HandleLock_);
    int fd = Handle();
    if (fd == -1) {
      err = EBADF;
    } else {
      r = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
      if (r != 0) err = errno;
    }
  }
  return CheckSocketResult(r, err) == 0;
}

// ---------------------------------------------------------- TCustomIpClient

void TCustomIpClient::OpenSocket() {
  // A failure to create the socket leaves its reason in ConnectError_. Address exceptions are
  // recorded and rethrown, leaving the socket open but not connected.
  ConnectError_.clear();
  TBaseSocket::OpenSocket();
  if (!Active()) {
    ConnectError_ = SocketErrorText(errno);
    return;
  }
  if (Connected()) return;
  std::string why;
  sockaddr_in a{};
  try {
    a = MakeAddress(RemoteHost(), RemotePort(), &why);
  } catch (const std::exception& e) {
    ConnectError_ = e.what();
    throw;
  }
  int r = -1, err = 0;
  // No peer at all: no host, an unresolved one, the any-address (which
  // would otherwise reach this machine), or port 0.
  if (RemoteHost().empty()) why = "не указан узел";
  if (why.empty() && a.sin_addr.s_addr == INADDR_ANY) why = "адрес " + RemoteHost() + " не называет узла";
  // Port 0 comes from empty text or from "0".
  if (why.empty() && a.sin_port == 0) why = RemotePort().empty() ? "не указан номер порта" : PortRangeText(RemotePort());
  if (!why.empty()) {
    err = EADDRNOTAVAIL;
  } else {
    int fd = -1, fl = -1;
    {
      std::shared_lock lk(HandleLock_);
      fd = Handle();
      fl = fd == -1 ? -1 : fcntl(fd, F_GETFL);
      if (fl != -1) {
        // The connect is bounded by the time-out: done non-blocking and
        // waited for with poll.
        fcntl(fd, F_SETFL, fl | O_NONBLOCK);
        r = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        if (r != 0) err = errno;
      }
    }
    if (fl == -1) {
      err = EBADF;
    } else {
      // After EINTR the connect also goes on in the background, so both cases wait for it to
      // finish.
      if (r != 0 && (err == EINPROGRESS || err == EINTR)) r = WaitConnected(fd, err);
      // The socket's own mode back, unless it was closed during the wait.
      std::shared_lock lk(HandleLock_);
      if (Handle() == fd) fcntl(fd, F_SETFL, fl);
    }
  }
  // Each failure path is reported to OnError exactly once, here.
  CheckSocketResult(r == 0 ? 0 : -1, err);
  if (r == 0) {
    Connected_ = true;
    DoConnect();
  } else {
    ConnectError_ = why.empty() ? SocketErrorText(err) : why;
    // The caller tells why from errno: the reason the connect failed, not
    // the EINPROGRESS of the non-blocking start.
    errno = err;
  }
}

// The shutdown and OnDisconnect happen only when the socket was connected; the exchange ensures a
// single disconnect event, and then the base close runs.
void TCustomIpClient::CloseSocket() {
  if (Connected_.exchange(false)) {
    int r = -1, err = EBADF;
    {
      std::shared_lock lk(HandleLock_);
      int fd = Handle();
      if (fd != -1) {
        r = ::shutdown(fd, SHUT_RDWR);
        err = errno;
      }
    }
    // A peer that has already gone leaves nothing to shut down; that is not
    // worth an error report.
    if (r != 0 && err != ENOTCONN) CheckSocketResult(-1, err);
    DoDisconnect();
  }
  TBaseSocket::CloseSocket();
}

TCustomIpClient::TCustomIpClient() {
  // A counter separate from the receive cancel, so cancelling a connect does not affect receives.
  ConnectCancel_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (ConnectCancel_ < 0) throw ESocketError("eventfd");
}

TCustomIpClient::~TCustomIpClient() {
  TCustomIpClient::CloseSocket();
  ::close(ConnectCancel_);
}

// WaitConnected does not consume this count, so every later connect wait ends at once with
// ECANCELED until ResetConnectCancel.
void TCustomIpClient::CancelConnect() {
  uint64_t one = 1;
  (void)::write(ConnectCancel_, &one, sizeof one);
}

// The non-blocking read sets the counter to zero, or fails with EAGAIN when nothing is pending.
void TCustomIpClient::ResetConnectCancel() {
  uint64_t v;
  (void)::read(ConnectCancel_, &v, sizeof v);
}

// Polls for writability (the connect has finished) or a cancel; the result comes from SO_ERROR.
// With OnConnectWait set, it waits in steps of kConnectWaitStepMs and calls the hook between
// steps. With no hook and TimeOut 3000, it does a single 3000 ms poll.
int TCustomIpClient::WaitConnected(int Fd, int& Err) {
  const int timeOut = TimeOut;
  const bool bounded = timeOut >= 0;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(bounded ? timeOut : 0);
  for (;;) {
    const int left = MsLeft(bounded, deadline);
    // Without the hook the step is the whole time left, which is -1 when unbounded, or 0 (an
    // instant poll) once the deadline has passed.
    const int step = OnConnectWait && (left < 0 || left > kConnectWaitStepMs) ? kConnectWaitStepMs : left;
    {
      std::shared_lock lk(HandleLock_);
      // Closed (by the hook or another thread) while it waited.
      if (Handle() != Fd) {
        Err = EBADF;
        return -1;
      }
      pollfd p[2] = {{Fd, POLLOUT, 0}, {ConnectCancel_, POLLIN, 0}};
      const int n = ::poll(p, 2, step);
      if (n < 0 && errno != EINTR) {
        Err = errno;
        return -1;
      }
      if (n > 0 && (p[1].revents & POLLIN)) {
        Err = ECANCELED;
        return -1;
      }
      if (n > 0 && p[0].revents) {
        int soerr = 0;
        socklen_t len = sizeof soerr;
        getsockopt(Fd, SOL_SOCKET, SO_ERROR, &soerr, &len);
        Err = soerr;
        return soerr == 0 ? 0 : -1;
      }
    }
    // Checked after the poll, so a connect that finishes during the last step still succeeds.
    if (bounded && MsLeft(bounded, deadline) == 0) {
      Err = ETIMEDOUT;
      return -1;
    }
    if (OnConnectWait) OnConnectWait();
  }
}

// On failure, the reason is in ConnectError_ and errno.
bool TCustomIpClient::Connect() {
  OpenSocket();
  return Connected();
}

// Takes over a descriptor that is already connected, with no callbacks and no counter reset; a
// later CloseSocket shuts it down and closes it. -1 leaves the client unconnected.
void TCustomIpClient::Adopt(int Fd) {
  {
    std::unique_lock lk(HandleLock_);
    Handle_ = Fd;
  }
  Connected_ = Fd != -1;
}

// Forgets the descriptor without shutting it down or closing it and without a disconnect event, so
// the caller keeps it.
void TCustomIpClient::Release() {
  {
    std::unique_lock lk(HandleLock_);
    Handle_ = -1;
  }
  Connected_ = false;
}

void TCustomIpClient::DoConnect() {
  if (OnConnect) OnConnect(this);
}

void TCustomIpClient::DoDisconnect() {
  if (OnDisconnect) OnDisconnect(this);
}

}  // namespace zem
