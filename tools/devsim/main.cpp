// devsim: plays the devices on the other end of a line (see devsim --help).
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/Devices32.h"
#include "core/Port.h"
#include "devsim/CommandLine.h"
#include "devsim/ControllerDevice.h"
#include "devsim/HandshakeBroker.h"
#include "devsim/HayesModem.h"
#include "devsim/PtyTransport.h"
#include "devsim/RadioModule.h"
#include "devsim/ScriptedPeer.h"
#include "devsim/SocketTransport.h"
#include "devsim/ZolvDevice.h"
#include "platform/CodePage.h"

namespace {

// Set by the SIGINT and SIGTERM handler and polled every 50 ms by main's wait loops.
volatile std::sig_atomic_t gStop = 0;
void OnSignal(int) { gStop = 1; }

// A line-framed device for the demo: a request is a text line, the reply is
// the first CR LF-terminated line that starts with the request's word.
class LineDevice : public zem::TDevice {
 protected:
  std::string BuildRequest(const std::string& ARequest) override { return ARequest + "\r\n"; }
  // Any CR LF in the buffer completes the reply. Before that the result is left as it is.
  void CheckReply(std::string& ABuffer) override {
    const size_t end = ABuffer.find("\r\n");
    if (end == std::string::npos) return;
    SetResult(zem::rcOK);
  }
  // Takes the text from the last "VER" up to the first CR LF: "\x01\x7fVER 1.0\r\n" gives start 2,
  // end 9, so "VER 1.0". With no "VER", or a CR LF before it, the result is everything before the
  // CR LF.
  std::string ExtractReply(const std::string& ABuffer) override {
    const size_t start = ABuffer.rfind("VER");
    const size_t end = ABuffer.find("\r\n");
    return start == std::string::npos || end < start ? ABuffer.substr(0, end) : ABuffer.substr(start, end - start);
  }
  void ReadBlock(uint32_t, uint8_t, uint8_t, std::string&) override {}
  void WriteBlock(uint32_t, const std::string&, uint8_t, uint8_t) override {}
};

// Runs one transaction against a scripted peer on a pseudo-terminal and exits 0 only when the
// result is rcOK.
int RunDemo() {
  zem::devsim::ScriptedPeer peer(9600);
  // First attempt meets silence; the second gets noise and then the reply
  // in three pieces.
  peer.Expect("VER?\r\n");
  peer.Expect("VER?\r\n").Answer("\x01\x7f").AnswerSplit("VER 1.0\r\n", 3, std::chrono::milliseconds(20));
  zem::devsim::PtyTransport line(peer);
  if (!line.Start()) {
    std::perror("openpty");
    return 1;
  }
  zem::TPort port;
  port.Settings().SetPortName(line.Path());
  port.Settings().SetBaudRate(9600);
  LineDevice device;
  device.SetPort(&port);
  device.SetTimeOutMs(300);
  // The attempt suffix is printed only for n above zero, counted from one, so n = 1 prints
  // "(attempt 2)".
  device.OnDetailedInfo = [](zem::TCustomDevice*, zem::TDeviceDetailMode m, const std::string& s, int n) {
    static const char* const kModes[] = {"start", "repeat", "done", "failed"};
    std::printf("  %-7s %s%s\n", kModes[m], s.c_str(), n ? (" (attempt " + std::to_string(n + 1) + ")").c_str() : "");
  };
  device.OnSendPacket = [](zem::TCustomDevice*, const std::string& p, const std::string&) {
    std::printf("  sent    %zu bytes\n", p.size());
  };
  device.OnReceivePacket = [](zem::TCustomDevice*, const std::string& p, const std::string& d) {
    std::printf("  reply   %zu bytes, payload \"%s\"\n", p.size(), d.c_str());
  };
  std::printf("device on %s at 9600 baud\n", line.Path().c_str());
  if (port.Open() == zem::INVALID_HANDLE_VALUE) {
    std::printf("cannot open %s\n", line.Path().c_str());
    return 1;
  }
  device.BeginDetail("Чтение версии");
  device.Transact("VER?", 1, 3);
  device.EndDetail();
  const auto r = device.LastResult();
  std::printf("result %d \"%s\"\n", r.Code, r.Text.c_str());
  port.Close();
  device.SetPort(nullptr);
  return r.Code == zem::rcOK.Code ? 0 : 1;
}

// The whole file at path; false (told) when it cannot be read.
bool ReadFile(const std::string& path, std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    std::perror(path.c_str());
    return false;
  }
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
  const bool ok = !std::ferror(f);
  if (!ok) std::perror(path.c_str());
  std::fclose(f);
  return ok;
}

// A device's faults holding the line faults of the command line.
template <class DeviceFaults>
DeviceFaults WithLineFaults(const zem::devsim::Faults& line) {
  // Only the shared base part is copied from the command line. The device's own fault fields keep
  // their defaults.
  DeviceFaults f;
  static_cast<zem::devsim::Faults&>(f) = line;
  return f;
}

// The device the command line names, set up as it asks; null (told) when
// a file it names cannot be read.
std::unique_ptr<zem::devsim::Device> MakeDevice(const zem::devsim::CommandLine& cl) {
  using namespace zem::devsim;
  if (cl.device == "scripted") {
    auto peer = std::make_unique<ScriptedPeer>(cl.speed);
    for (const ScriptedStep& step : cl.scripted) {
      peer->Expect(step.expect);
      if (!step.answer.empty()) peer->Answer(step.answer);
    }
    return peer;
  }
  if (cl.device == "zolv") {
    auto zolv = std::make_unique<ZolvDevice>(cl.zolv.speed, cl.zolv.loader);
    zolv->SetFaults(WithLineFaults<ZolvDevice::Faults>(cl.faults));
    // Runs on the transport thread after each "E3". z stays valid because main owns the device
    // until it returns, and the flush lets a process reading stdout see the line at once.
    zolv->OnReset = [z = zolv.get(), expect = cl.zolv.expect] {
      std::printf("received %d blocks", z->BlocksStored());
      if (!expect.empty())
        std::printf("; image %s %s", z->ImageMatchesFile(expect) ? "matches" : "differs from", expect.c_str());
      std::printf("\n");
      std::fflush(stdout);
    };
    return zolv;
  }
  if (cl.device == "radio") {
    auto radio = std::make_unique<RadioModule>(cl.radio.address);
    radio->SetSpeed(cl.speed);
    std::string image;
    if (cl.radio.image.empty()) image.assign("\x04\x00\x00\x00\x00\x00", 6);  // an empty configuration area
    else if (!ReadFile(cl.radio.image, image)) return nullptr;
    radio->SetConfigImage(image);
    // The module keeps its text in its own code page, as the program reads it.
    if (!cl.radio.version.empty()) radio->SetVersion(zem::Utf8ToCp866(cl.radio.version));
    auto faults = WithLineFaults<RadioModule::Faults>(cl.faults);
    // Overrides the fault default only when the command line set it.
    if (cl.radio.refuseEEPROMReads) faults.refuseEEPROMReads = cl.radio.refuseEEPROMReads;
    radio->SetFaults(faults);
    return radio;
  }
  // Any other device name reaches this point and gets a controller. "demo" is handled before
  // MakeDevice.
  auto controller = std::make_unique<ControllerDevice>(
      cl.controller.rc ? ControllerDevice::Model::k73002RC : ControllerDevice::Model::k73002, cl.controller.id);
  controller->SetFaults(WithLineFaults<ControllerDevice::Faults>(cl.faults));
  return controller;
}

}  // namespace

// Exit codes: 2 for a bad command line or no device, 1 for a setup failure, 0 after a signal or a
// successful demo.
int main(int argc, char** argv) {
  zem::devsim::CommandLine cl;
  std::string error;
  if (!zem::devsim::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), cl, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  if (cl.help) {
    std::fputs(zem::devsim::kHelpText, stdout);
    return 0;
  }
  if (cl.device.empty()) {
    std::fputs(zem::devsim::kHelpText, stderr);
    return 2;
  }
  if (cl.device == "demo") return RunDemo();
  std::unique_ptr<zem::devsim::Device> device = MakeDevice(cl);
  if (!device) return 1;

  // Each wrapper becomes the new front. The broker wraps the modem when both are set, and the
  // transport always feeds the outermost one. The wrappers hold references, so all three live
  // until main returns.
  std::unique_ptr<zem::devsim::HayesModem> modem;
  std::unique_ptr<zem::devsim::HandshakeBroker> broker;
  zem::devsim::Device* front = device.get();
  if (!cl.modemAnswer.empty()) {
    modem = std::make_unique<zem::devsim::HayesModem>(*front);
    modem->SetDialAnswer(cl.modemAnswer);
    front = modem.get();
  }
  if (cl.brokerNumber >= 0) {
    broker = std::make_unique<zem::devsim::HandshakeBroker>();
    broker->AddDevice(cl.brokerNumber, *front);
    front = broker.get();
  }
  if (!cl.net.empty()) {
    // Declared after the devices, so the transport is destroyed and its thread stopped before the
    // objects it feeds go away.
    std::unique_ptr<zem::devsim::TcpTransport> tcp;
    std::unique_ptr<zem::devsim::UdpTransport> udp;
    try {
      if (cl.net == "tcp") tcp = std::make_unique<zem::devsim::TcpTransport>(*front, static_cast<uint16_t>(cl.netPort));
      else udp = std::make_unique<zem::devsim::UdpTransport>(*front, static_cast<uint16_t>(cl.netPort));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 1;
    }
    std::printf("%s:\\\\127.0.0.1:%u\n", cl.net.c_str(), static_cast<unsigned>(tcp ? tcp->Port() : udp->Port()));
    std::fflush(stdout);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    while (!gStop) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return 0;
  }

  zem::devsim::PtyOptions options;
  options.Pace = cl.pace;
  zem::devsim::PtyTransport line(*front, options);
  if (!line.Start()) {
    std::perror("devsim: openpty");
    return 1;
  }
  // The pseudo-terminal path goes to stdout, flushed, for the program under test to open.
  std::printf("%s\n", line.Path().c_str());
  std::fflush(stdout);
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  while (!gStop) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  line.Stop();
  return 0;
}
