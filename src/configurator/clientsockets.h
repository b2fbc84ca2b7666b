#pragma once

// A small blocking socket wrapper (TCP and UDP over IPv4) used by the socket
// port. Besides the usual open/connect/bind/send/receive it offers a receive
// that another thread can cancel: the reader thread sits in
// ReceiveCancellable while the owner calls CancelReceive and CloseSocket.
//
// Every read and the connect are bounded by TimeOut (milliseconds) except
// ReceiveCancellable, which waits until data, a close or a cancel. The
// connect can be cancelled from another thread too, and calls a hook
// between its wait steps (OnConnectWait).
//
// Failing socket calls do not throw: they return -1 and report the error
// number through OnError. Only a port text that is neither a service name
// nor an integer throws (std::invalid_argument / std::out_of_range).

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <shared_mutex>
#include <stdexcept>
#include <string>

namespace zem {

class ESocketError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum TSocketBlockMode { bmBlocking = 0, bmNonBlocking = 1 };

class TBaseSocket;
using TSocketNotifyEvent = std::function<void(TBaseSocket* Sender)>;
using TSocketErrorEvent = std::function<void(TBaseSocket* Sender, int SocketError)>;
using TSocketDataEvent = std::function<void(TBaseSocket* Sender, const char* Buf, int DataLen)>;

// Host lookup: "" gives "0.0.0.0"; a name that starts with a digit is
// returned unchanged when it is a valid IPv4 address text, else ""; any other
// name is looked up and the first IPv4 address is returned dotted, or "".
// When there is no address and Why is given, *Why tells why in words,
// naming the host.
std::string ResolveHost(const std::string& Name, std::string* Why = nullptr);
// Port lookup: "" gives 0; a known service name gives its port; anything
// else must be a whole decimal number 0..65535, else it throws
// std::invalid_argument (no number) or std::out_of_range, whose what() tells
// the user why in words.
int ResolvePort(const std::string& Text);
// IPv4 address of host and port; an unresolvable host gives INADDR_NONE
// (and *HostWhy, when given, the reason). Throws as ResolvePort.
sockaddr_in MakeAddress(const std::string& Host, const std::string& Port, std::string* HostWhy = nullptr);
// Why a socket call failed, in the user's language for the reasons a
// connection meets (refused, no answer, unreachable, forbidden, no free
// local port, reset, ...); the system's own text for any other error.
std::string SocketErrorText(int AErrno);

class TBaseSocket {
 public:
  TBaseSocket();
  virtual ~TBaseSocket();
  TBaseSocket(const TBaseSocket&) = delete;
  TBaseSocket& operator=(const TBaseSocket&) = delete;

  bool Active() const { return Handle_.load() != -1; }
  void SetActive(bool Value);
  int Handle() const { return Handle_.load(); }

  TSocketBlockMode BlockMode() const { return BlockMode_; }
  void SetBlockMode(TSocketBlockMode Value);
  // 0 stream, 1 datagram, 2..4 raw, reliably delivered, sequenced packets.
  uint8_t SocketType() const { return SocketType_; }
  void SetSocketType(uint8_t Value);
  uint16_t Protocol() const { return Protocol_; }
  void SetProtocol(uint16_t Value);
  int Family() const { return Family_; }

  uint32_t BytesReceived() const { return BytesReceived_.load(); }
  uint32_t BytesSent() const { return BytesSent_.load(); }

  // Bound of connect, ReceiveBlocking, ReceiveDatagram, PeekByte and of each
  // wait for room while sending, in milliseconds; negative = no bound.
  // Atomic: the owner may set it while the reader thread uses the socket.
  std::atomic<int> TimeOut{5000};

  TSocketNotifyEvent OnCreateHandle;
  TSocketNotifyEvent OnDestroyHandle;
  TSocketErrorEvent OnError;
  TSocketDataEvent OnReceive;
  TSocketDataEvent OnSend;

  virtual void OpenSocket();
  virtual void CloseSocket();

  // Sends the whole block (repeating partial sends). Returns Count or -1.
  int SendBlock(const void* Buf, int Count, int Flags = 0);
  int SendLine(const std::string& Text, const std::string& LineEnd = "\r\n");
  int SendDatagram(const void* Buf, int Count, int Flags, const sockaddr_in& Address);

  // One recv within TimeOut: byte count, 0 when the peer closed, -1 on error
  // or time-out.
  int ReceiveBlocking(void* Buf, int Count, int Flags = 0);
  // One recvfrom within TimeOut; AddressLength is in/out (capacity in, at
  // least 16; length of the sender's address out). The sender is not
  // returned to the caller.
  int ReceiveDatagram(void* Buf, int Count, int Flags, const sockaddr_in& Address,
                      socklen_t& AddressLength);
  // Collects exactly Count bytes within TimeOut in total (several recv
  // calls). Returns Count, 0 when the peer closed first, -1 on error or
  // time-out. When StopAtLineEnd is set it also ends after a '\n' and
  // returns the bytes read so far.
  int ReceiveExact(void* Buf, int Count, bool StopAtLineEnd = false);
  int PeekByte();
  // Drops whatever is waiting to be read, without waiting.
  void DiscardPending();

  // Waits for data, a close by the peer or CancelReceive, without a
  // time-out. Returns the byte count, 0 when the peer closed, -1 on failure
  // or cancel. A cancel that comes while no receive waits is kept and ends
  // the next ReceiveCancellable at once.
  int ReceiveCancellable(void* Buf, int Count);
  // Callable from any thread.
  void CancelReceive();

  // Null pointers are not asked. TimeOut in ms, negative = no limit.
  bool SelectReady(bool* ReadReady, bool* WriteReady, bool* ExceptFlag, int TimeOutMs);
  bool WaitForData(int TimeOutMs);

 protected:
  virtual void DoReceive(const char* Buf, int& Count);
  virtual void DoSend(const char* Buf, int& Count);
  int CheckSocketResult(int Code);
  int CheckSocketResult(int Code, int Error);
  virtual void DoCreateHandle();
  virtual void DoDestroyHandle();
  virtual void DoHandleError(int Error);

  // Waits until the socket is ready for Events within Ms (negative = no
  // limit). Returns 1 ready, 0 time-out, -1 error (errno set).
  int WaitReady(int Fd, short Events, int Ms);
  // One system call on the descriptor under the shared handle lock: when
  // Events is not 0 it first waits, within TimeOut, until the socket is ready
  // for them; the call is retried on EINTR. Returns the call's result; on
  // failure Err holds the reason.
  template <class Call>
  ssize_t CallOnHandle(short Events, int& Err, Call&& C);

  int Family_ = AF_INET;
  // Held shared by every call that uses the descriptor and exclusively by
  // the close, so the descriptor is never closed (and its number reused)
  // under a call that still uses it.
  mutable std::shared_mutex HandleLock_;

 private:
  std::atomic<int> Handle_{-1};
  TSocketBlockMode BlockMode_ = bmBlocking;
  uint8_t SocketType_ = 0;
  uint16_t Protocol_ = 0;
  std::atomic<uint32_t> BytesReceived_{0};
  std::atomic<uint32_t> BytesSent_{0};
  int CancelEvent_ = -1;  // eventfd

  friend class TCustomIpClient;
};

class TIpSocket : public TBaseSocket {
 public:
  TIpSocket();

  const std::string& LocalHost() const { return LocalHost_; }
  const std::string& LocalPort() const { return LocalPort_; }
  const std::string& RemoteHost() const { return RemoteHost_; }
  const std::string& RemotePort() const { return RemotePort_; }
  void SetLocalHost(const std::string& Value);
  void SetLocalPort(const std::string& Value);
  void SetRemoteHost(const std::string& Value);
  void SetRemotePort(const std::string& Value);

  bool BindLocal();

 private:
  std::string LocalHost_, LocalPort_, RemoteHost_, RemotePort_;
};

class TCustomIpClient : public TIpSocket {
 public:
  TCustomIpClient();
  ~TCustomIpClient() override;
  bool Connected() const { return Connected_.load(); }
  TSocketNotifyEvent OnConnect;
  TSocketNotifyEvent OnDisconnect;
  // Called on the connecting thread between the connect's wait steps (at
  // most kConnectWaitStepMs apart), with no lock of the socket held, so that
  // it may close the socket or cancel the connect. The programs keep their
  // windows live there. Empty: the connect waits in one piece.
  std::function<void()> OnConnectWait;
  static constexpr int kConnectWaitStepMs = 100;
  // Ends a connect under way at once, from any thread or from OnConnectWait:
  // it fails with ECANCELED. The cancel holds until ResetConnectCancel, so
  // one that comes just before a connect begins ends that connect too.
  void CancelConnect();
  void ResetConnectCancel();

  void OpenSocket() override;
  void CloseSocket() override;
  // Opens the socket and connects it to RemoteHost:RemotePort. A port text
  // that is no port throws as ResolvePort.
  bool Connect();
  // Why the last Connect failed, in words (no host, a host the resolver
  // does not know, a port outside 1..65535, or SocketErrorText of the
  // system's reason); empty after one that succeeded. For the thread that
  // connects.
  const std::string& ConnectError() const { return ConnectError_; }

  // Adopts a descriptor opened elsewhere as open and connected; Release
  // gives it up again without closing it.
  void Adopt(int Fd);
  void Release();

 protected:
  virtual void DoConnect();
  virtual void DoDisconnect();

 private:
  // Waits for the non-blocking connect on Fd to finish; 0 connected, -1
  // failed with the reason in Err.
  int WaitConnected(int Fd, int& Err);

  std::atomic<bool> Connected_{false};
  std::string ConnectError_;
  int ConnectCancel_ = -1;  // eventfd, readable while a cancel holds
};

class TTcpClient : public TCustomIpClient {};

}  // namespace zem
