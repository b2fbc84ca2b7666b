#pragma once

// The configurator's port: a serial line or, when the port name says so, a
// TCP or UDP connection, decided anew at every Open.
//
// Port names: "tcp:\\host:port" or "udp:\\host:port" (prefix in any letter
// case); without a prefix, a name that begins with a digit or with "T", "t",
// "U", "u" is a TCP address (or keeps the kind of a client left from an
// earlier open); "host" alone means port 10001. Any other name, a name that
// begins with "/" included, is a serial line. With OpenHandshake on, the
// text after ":" is a device number asked for at a broker on port 5005
// ("OPEN %.07d", answered "CONNECT\r\n").
//
// In TCP mode a reader thread delivers every received chunk to the links;
// when the peer closes or resets, the reader closes the port (the TPortLinks
// get OnClose) and delivers an empty block, which a waiting request takes as
// the channel error. A failed send closes the port and throws
// std::runtime_error("Сокет закрыт"). In UDP mode no reader runs: Send sends
// one datagram to the named peer and delivers its answer (one datagram) to
// the links on the sending thread before it announces the sent block.
//
// The connect, the broker's greeting and answer and the datagram answer are
// bounded by the time-out of the devices attached to the port (the longest
// one; TimeOutMs when no device is attached): the connect by the time-outs
// the devices are set to, an answer by that of the request under way.
//
// The connect waits in steps and calls the request engine's wait hook
// (TCustomDevice::CallWaitHook) between them, so that a program's windows
// stay live while it waits; CancelOpen (from that hook or any thread) or a
// Close ends it at once. A send while the connect waits fails at once.
//
// The mode (serial, TCP, UDP) is fixed when the port opens; a changed name
// takes effect at the next Open.
//
// A socket that does not open leaves why in LastOpenError, in the socket's
// own words (TTcpClient::ConnectError; "не указан адрес" for an empty
// address).

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "configurator/clientsockets.h"
#include "core/Port.h"

namespace zem {

class TSocketPort : public TPort {
 public:
  enum class TMode { None, Serial, Tcp, Udp };

  TSocketPort() = default;
  ~TSocketPort() override;
  static std::unique_ptr<TSocketPort> Create() { return std::make_unique<TSocketPort>(); }

  // Sent once by the reader, followed by CR LF, when the peer greets first
  // (within StartTextWaitMs of the connect); empty = never.
  std::string StartText;
  int StartTextWaitMs = 1000;
  bool OpenHandshake = false;
  int DeviceNumber = 0;
  // The broker's port in handshake mode.
  std::string BrokerPort = "5005";
  // The bound of connect and answers when no device is attached.
  int TimeOutMs = 5000;

  bool IsSocketName() const;
  // Creates the client when there is none and parses the port name into it;
  // false (and no client) when the address is empty.
  bool CreateClient();
  // Fills the client's kind, RemoteHost, RemotePort and, with the
  // handshake, DeviceNumber. False only for an empty address without ":".
  bool ParseAddress(const std::string& AName);

  THandle Open() override;
  // Ends an Open under way (on any thread, or from the wait hook) at once;
  // that Open fails ("соединение отменено"). A cancel while no Open is under
  // way is dropped by the next Open.
  void CancelOpen();
  bool Close() override;
  void Send(const std::string& AData) override;
  void DoReceive(const std::string& AData) override;
  // A socket descriptor is adopted as a connected client (its kind read from
  // the descriptor) and read by the reader; the invalid handle gives it up
  // again without closing it. Anything else is the serial port's.
  void SetHandle(THandle AHandle) override;
  bool GetActive() const override;

  TMode Mode() const { return FMode.load(); }
  // The connected socket, -1 when none (the serial descriptor is Handle()).
  THandle SocketHandle() const;
  // The client of the current connection (shared, so that it outlives a
  // close that happens while the caller still uses it); null when none.
  std::shared_ptr<TTcpClient> Client() const;

 private:
  void ReaderLoop(std::shared_ptr<TTcpClient> AClient, std::string AStartText);
  // The reader ends without data: the peer closed or reset the connection,
  // or (AReaderFailed) the reader itself failed, so nothing more can arrive.
  // Closes the port and delivers the empty block that a waiting request
  // takes as the channel error.
  void ConnectionEnded(const TTcpClient& AClient, bool AReaderFailed);
  void StartReader(std::shared_ptr<TTcpClient> AClient);
  void JoinReader();
  bool Handshake(TTcpClient& AClient);
  bool CloseSocketMode();
  void TellLinks(bool AOpened);
  int AnswerTimeOutMs();
  int ConnectTimeOutMs();

  mutable std::mutex FClientLock;  // guards FClient
  std::shared_ptr<TTcpClient> FClient;
  std::atomic<TMode> FMode{TMode::None};
  std::atomic<bool> FSocketClosing{false};
  std::atomic<long long> FLastReceiveTick{0};
  std::mutex FReaderLock;  // guards FReader (start, join)
  std::thread FReader;
  std::atomic<bool> FAdopted{false};
  std::atomic<bool> FConnecting{false};     // an Open waits for its connect
  std::atomic<bool> FOpenCancelled{false};  // CancelOpen came during that Open
};

}  // namespace zem
