#include "configurator/SocketPort.h"

#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "core/Devices32.h"
#include "platform/Event.h"

namespace zem {

namespace {

using Clock = std::chrono::steady_clock;

const char kSocketClosed[] = "Сокет закрыт";
constexpr int kReadBuffer = 4096;

bool ReadInt(const std::string& text, int& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || std::isspace(static_cast<unsigned char>(text[0])) || v < INT32_MIN ||
      v > INT32_MAX)
    return false;
  out = static_cast<int>(v);
  return true;
}

bool HasPrefix(const std::string& name, const char* prefix) {
  size_t n = std::strlen(prefix);
  if (name.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(name[i])) != prefix[i]) return false;
  return true;
}

}  // namespace

TSocketPort::~TSocketPort() {
  TMode m = FMode.load();
  if (m == TMode::Tcp || m == TMode::Udp) Close();
  // A close that the reader itself runs may still be under way: wait for it.
  JoinReader();
}

bool TSocketPort::IsSocketName() const {
  const std::string& n = Settings().PortName();
  if (n.empty()) return false;
  char c = n[0];
  return (c >= '0' && c <= '9') || c == 'T' || c == 't' || c == 'U' || c == 'u';
}

std::shared_ptr<TTcpClient> TSocketPort::Client() const {
  std::lock_guard lk(FClientLock);
  return FClient;
}

THandle TSocketPort::SocketHandle() const {
  auto c = Client();
  return c ? c->Handle() : INVALID_HANDLE_VALUE;
}

bool TSocketPort::CreateClient() {
  std::shared_ptr<TTcpClient> c;
  {
    std::lock_guard lk(FClientLock);
    if (!FClient) FClient = std::make_shared<TTcpClient>();
    c = FClient;
  }
  if (ParseAddress(Settings().PortName())) return true;
  std::lock_guard lk(FClientLock);
  FClient.reset();
  return false;
}

bool TSocketPort::ParseAddress(const std::string& AName) {
  auto c = Client();
  if (!c) return false;
  std::string addr = AName;
  if (HasPrefix(AName, "udp:\\\\")) {
    addr = AName.substr(6);
    c->SetSocketType(1);
    c->SetProtocol(17);
  } else if (HasPrefix(AName, "tcp:\\\\")) {
    addr = AName.substr(6);
    c->SetSocketType(0);
    c->SetProtocol(0);
  }
  size_t p = addr.find(':');
  if (p != std::string::npos) {
    c->SetRemoteHost(addr.substr(0, p));
    std::string rest = addr.substr(p + 1);
    if (OpenHandshake) {
      int n = -1;
      DeviceNumber = ReadInt(rest, n) ? n : -1;
      if (DeviceNumber == -1) {
        // Not a device number: it is the port, and there is no broker.
        OpenHandshake = false;
        c->SetRemotePort(rest);
      } else {
        c->SetRemotePort(BrokerPort);
      }
    } else {
      c->SetRemotePort(rest);
    }
    return true;
  }
  c->SetRemotePort("10001");
  if (addr.empty()) return false;
  c->SetRemoteHost(addr);
  return true;
}

int TSocketPort::AnswerTimeOutMs() {
  int best = 0;
  ForEachLink([&](TCustomPortLink* l) {
    if (auto* d = dynamic_cast<TCustomDevice*>(l)) {
      int t = d->CurrentTimeOut() > 0 ? d->CurrentTimeOut() : d->TimeOutMs();
      if (t > best) best = t;
    }
  });
  return best > 0 ? best : TimeOutMs;
}

int TSocketPort::ConnectTimeOutMs() {
  // Not the time-out of the last request (CurrentTimeOut stays after it):
  // a time-out set since, in the port dialog, bounds this connect.
  int best = 0;
  ForEachLink([&](TCustomPortLink* l) {
    if (auto* d = dynamic_cast<TCustomDevice*>(l)) best = std::max(best, d->TimeOutMs());
  });
  return best > 0 ? best : TimeOutMs;
}

void TSocketPort::TellLinks(bool AOpened) {
  ForEachLink([&](TCustomPortLink* l) {
    if (auto* pl = dynamic_cast<TPortLink*>(l)) {
      if (AOpened)
        pl->DoOpen(this);
      else
        pl->DoClose(this);
    }
  });
}

bool TSocketPort::Handshake(TTcpClient& AClient) {
  try {
    // The broker's greeting: up to 12 bytes, ended early by a line end.
    char buf[16];
    if (AClient.ReceiveExact(buf, 12, true) <= 0) return false;
    char req[32];
    int len = std::snprintf(req, sizeof req, "OPEN %.07d", DeviceNumber);
    if (AClient.SendBlock(req, len) != len) return false;
    static const char kAnswer[] = "CONNECT\r\n";
    return AClient.ReceiveExact(buf, 9) == 9 && std::memcmp(buf, kAnswer, 9) == 0;
  } catch (const std::exception&) {
    return false;
  }
}

THandle TSocketPort::Open() {
  FOpenCancelled = false;
  if (GetActive()) Close();
  JoinReader();
  if (!IsSocketName()) {
    {
      std::lock_guard lk(FClientLock);
      FClient.reset();
    }
    FMode = TMode::Serial;
    return TPort::Open();
  }
  if (TPort::GetActive()) TPort::Close();
  SetOpenNote({});
  if (!CreateClient()) {
    SetOpenError("не указан адрес");
    return INVALID_HANDLE_VALUE;
  }
  auto c = Client();
  FMode = c->SocketType() == 1 ? TMode::Udp : TMode::Tcp;
  FSocketClosing = false;
  c->TimeOut = ConnectTimeOutMs();
  // A cancel of an earlier open is dropped; from here on one holds (see
  // CancelOpen).
  c->ResetConnectCancel();
  c->OnConnectWait = [] { TCustomDevice::CallWaitHook(); };
  FConnecting = true;
  bool connected = false;
  if (!FOpenCancelled) {
    try {
      connected = c->Connect();
    } catch (const std::exception&) {
      // A port text that is neither a service nor a number: ConnectError
      // tells which.
    }
  }
  FConnecting = false;
  c->OnConnectWait = nullptr;
  if (connected && FOpenCancelled) c->CloseSocket();
  if (!connected || FOpenCancelled) {
    const std::string why = FOpenCancelled ? SocketErrorText(ECANCELED) : c->ConnectError();
    SetOpenError(why.empty() ? "соединение не установлено" : why);
    c->CloseSocket();
    return INVALID_HANDLE_VALUE;
  }
  if (FMode == TMode::Tcp && OpenHandshake && !Handshake(*c)) {
    SetOpenError("собеседник не ответил на приветствие");
    c->CloseSocket();
    return INVALID_HANDLE_VALUE;
  }
  SetOpenError({});
  // The line is the peer: its kind, its address and, through a broker, the
  // device asked for.
  LineOpened(std::string(FMode == TMode::Udp ? "udp:" : "tcp:") + c->RemoteHost() + ":" + c->RemotePort() +
             (OpenHandshake ? "#" + std::to_string(DeviceNumber) : std::string()));
  THandle h = c->Handle();
  if (FMode == TMode::Tcp) StartReader(c);
  TellLinks(true);
  return h;
}

void TSocketPort::CancelOpen() {
  // Flag first, then the client: an Open that has not reached its connect
  // yet sees the flag, one that waits in it sees the client's cancel.
  FOpenCancelled = true;
  if (auto c = Client()) c->CancelConnect();
}

bool TSocketPort::Close() {
  TMode m = FMode.load();
  if (m == TMode::Tcp || m == TMode::Udp) return CloseSocketMode();
  return TPort::Close();
}

bool TSocketPort::CloseSocketMode() {
  if (FSocketClosing.exchange(true)) return false;
  std::shared_ptr<TTcpClient> c = Client();
  if (c) c->CancelReceive();
  // A close while an Open still waits for its connect ends that Open.
  if (FConnecting) CancelOpen();
  JoinReader();
  {
    std::lock_guard lk(FClientLock);
    c = std::move(FClient);
    FClient.reset();
  }
  // A caller still inside Send holds its own reference: the client lives on
  // until it returns, and its calls fail on the closed descriptor.
  if (c) c->CloseSocket();
  c.reset();
  LineClosed();
  TellLinks(false);
  FSocketClosing = false;
  return true;
}

void TSocketPort::StartReader(std::shared_ptr<TTcpClient> AClient) {
  std::lock_guard lk(FReaderLock);
  if (FReader.joinable()) {
    if (FReader.get_id() == std::this_thread::get_id())
      FReader.detach();  // reopened from the reader itself, which ends right after
    else
      FReader.join();
  }
  FReader = std::thread([this, AClient, text = StartText, priority = Priority()] {
    ApplyThreadPriority(priority);
    ReaderLoop(AClient, text);
  });
}

void TSocketPort::JoinReader() {
  std::thread t;
  {
    std::lock_guard lk(FReaderLock);
    if (FReader.joinable() && FReader.get_id() != std::this_thread::get_id()) t = std::move(FReader);
  }
  if (t.joinable()) t.join();
}

void TSocketPort::ReaderLoop(std::shared_ptr<TTcpClient> AClient, std::string AStartText) {
  char buf[kReadBuffer];
  try {
    if (!AStartText.empty()) {
      // The wait for the greeting is cut short by a close: it is taken in
      // short steps, since only the receive below sees the cancel.
      bool greeted = false;
      for (auto end = Clock::now() + std::chrono::milliseconds(StartTextWaitMs);
           !greeted && !FSocketClosing && Clock::now() < end;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        greeted = AClient->WaitForData(static_cast<int>(std::clamp<long long>(left, 0, 50)));
      }
      if (greeted && !FSocketClosing) {
        // Each receive may take the cancel of a close; nothing more is sent
        // or awaited after it.
        if (AClient->ReceiveCancellable(buf, kReadBuffer) <= 0 || FSocketClosing ||
            AClient->SendLine(AStartText, "\r\n") < 0 || AClient->ReceiveCancellable(buf, kReadBuffer) <= 0) {
          ConnectionEnded(*AClient, false);
          return;
        }
      }
    }
    while (!FSocketClosing) {
      int n = AClient->ReceiveCancellable(buf, kReadBuffer);
      if (n > 0) {
        // A throwing handler ends the waiting request with the channel
        // error; the reader reads on.
        Shielded([&] { ReceiveData(std::string(buf, static_cast<size_t>(n))); });
        continue;
      }
      ConnectionEnded(*AClient, false);
      break;
    }
  } catch (...) {
    ConnectionEnded(*AClient, true);
  }
}

void TSocketPort::ConnectionEnded(const TTcpClient& AClient, bool AReaderFailed) {
  // Not when a close is under way (its cancel ended the receive) or the
  // socket is closed already (a handler on this thread closed the port).
  // When the reader itself failed, the request that waits must hear it all
  // the same, and the next one is told the channel is closed instead of
  // waiting out its time-out.
  Shielded([&] {
    if (!FSocketClosing && AClient.Active() && CloseSocketMode())
      ReceiveData(std::string());
    else if (AReaderFailed)
      NotifyChannelError();
  });
}

void TSocketPort::DoReceive(const std::string& AData) {
  FLastReceiveTick = TickCount();
  TPort::DoReceive(AData);
}

void TSocketPort::Send(const std::string& AData) {
  TMode m = FMode.load();
  if (m != TMode::Tcp && m != TMode::Udp) {
    TPort::Send(AData);
    return;
  }
  uint32_t pause = Settings().LinePause();
  if (pause > 0) {
    long long elapsed = std::llabs(TickCount() - FLastReceiveTick.load());
    if (elapsed < pause) std::this_thread::sleep_for(std::chrono::milliseconds(pause - elapsed));
  }
  // Not connected yet: the block cannot go out, and waiting here for the
  // connect would hold up the wait that keeps the windows live.
  if (FConnecting) throw std::runtime_error(kSocketClosed);
  std::shared_ptr<TTcpClient> c = Client();
  if (m == TMode::Tcp) {
    int n = -1;
    if (c) {
      c->TimeOut = AnswerTimeOutMs();
      n = c->SendBlock(AData.data(), static_cast<int>(AData.size()));
    }
    if (n != static_cast<int>(AData.size())) {
      // Reported even when a close is already under way on another thread:
      // the block did not go out.
      Close();
      throw std::runtime_error(kSocketClosed);
    }
    NotifySent(AData);
    return;
  }
  // UDP: one datagram to the named peer, one datagram back.
  if (!c || !c->Active()) return;
  c->TimeOut = AnswerTimeOutMs();
  sockaddr_in to{};
  try {
    to = MakeAddress(c->RemoteHost(), c->RemotePort());
  } catch (const std::exception&) {
    return;
  }
  char buf[kReadBuffer];
  // Answers that came after their request had given up are stale now.
  c->DiscardPending();
  if (c->SendDatagram(AData.data(), static_cast<int>(AData.size()), 0, to) < 0) return;
  socklen_t len = sizeof(sockaddr_in);
  int n = c->ReceiveDatagram(buf, kReadBuffer, 0, to, len);
  if (n <= 0) return;
  ReceiveData(std::string(buf, static_cast<size_t>(n)));
  NotifySent(AData);
}

void TSocketPort::SetHandle(THandle AHandle) {
  if (AHandle != INVALID_HANDLE_VALUE) {
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    if (getsockname(AHandle, reinterpret_cast<sockaddr*>(&ss), &len) != 0) {
      TPort::SetHandle(AHandle);
      FMode = TMode::Serial;
      return;
    }
    if (!CreateClient()) return;
    auto c = Client();
    int type = 0;
    socklen_t tl = sizeof type;
    getsockopt(AHandle, SOL_SOCKET, SO_TYPE, &type, &tl);
    c->SetSocketType(type == SOCK_DGRAM ? 1 : 0);
    c->Adopt(AHandle);
    FMode = type == SOCK_DGRAM ? TMode::Udp : TMode::Tcp;
    FSocketClosing = false;
    // A datagram socket is read by Send, which waits for each answer.
    if (FMode == TMode::Tcp) StartReader(c);
    return;
  }
  auto c = Client();
  if (!c) {
    TPort::SetHandle(AHandle);
    return;
  }
  if (c->Handle() == INVALID_HANDLE_VALUE) return;
  // Give the descriptor back: stop the reader, keep the socket open.
  FSocketClosing = true;
  c->CancelReceive();
  JoinReader();
  FSocketClosing = false;
  c->Release();
}

bool TSocketPort::GetActive() const {
  TMode m = FMode.load();
  if (m == TMode::Tcp || m == TMode::Udp) {
    auto c = Client();
    return c && c->Connected();
  }
  return TPort::GetActive();
}

}  // namespace zem
