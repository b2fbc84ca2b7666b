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

namespace {

volatile std::sig_atomic_t gStop = 0;
void OnSignal(int) { gStop = 1; }

const char kHelp[] =
    "usage: devsim [options] DEVICE [ARGS...]\n"
    "\n"
    "Plays a device on the master side of a new pseudo-terminal and prints the\n"
    "path of its slave side (the port a program opens) as the first line on\n"
    "standard output; runs until SIGINT or SIGTERM.\n"
    "\n"
    "options:\n"
    "  --help          this text\n"
    "  --pace          send at the line rate of the speed the program set\n"
    "  --speed N       the device listens only when the program's speed is N\n"
    "                  (default: any speed)\n"
    "  --tcp PORT      serve on TCP 127.0.0.1:PORT instead (0: any free port);\n"
    "                  the first line is then the port name, tcp:\\\\127.0.0.1:PORT\n"
    "  --udp PORT      the same over UDP (udp:\\\\127.0.0.1:PORT)\n"
    "  --modem ANSWER  front the device with a Hayes modem that answers a dial\n"
    "                  with ANSWER (\"CONNECT 9600\", \"BUSY\", ...)\n"
    "  --broker N      with --tcp: a connection broker that greets, takes\n"
    "                  \"OPEN %.07d\" and relays device number N to the device\n"
    "\n"
    "devices:\n"
    "  controller [--rc] [--id N]\n"
    "                  a 7300.2 controller (7300.2RC with --rc) answering as\n"
    "                  device id N (default 1), in either framing\n"
    "  scripted EXPECT=ANSWER ...\n"
    "                  a scripted peer: each pair is one step, in order; the\n"
    "                  texts take C escapes (\\r \\n \\xHH)\n"
    "  zolv [--speed N] [--loader] [--expect FILE]\n"
    "                  a ZOLV device whose main program listens at N (default\n"
    "                  57600); --loader starts it in its boot loader; after each\n"
    "                  update it prints how many blocks it received and, with\n"
    "                  --expect, whether its image equals FILE\n"
    "  radio [--address N] [--image FILE]\n"
    "                  a radio module at address N (default 1) whose\n"
    "                  configuration area holds FILE (default: an empty image)\n"
    "  demo            no line: runs one request through the engine against a\n"
    "                  scripted peer in this process and prints what happens\n";

// A line-framed device for the demo: a request is a text line, the reply is
// the first CR LF-terminated line that starts with the request's word.
class LineDevice : public zem::TDevice {
 protected:
  std::string BuildRequest(const std::string& ARequest) override { return ARequest + "\r\n"; }
  void CheckReply(std::string& ABuffer) override {
    const size_t end = ABuffer.find("\r\n");
    if (end == std::string::npos) return;
    SetResult(zem::rcOK);
  }
  std::string ExtractReply(const std::string& ABuffer) override {
    const size_t start = ABuffer.rfind("VER");
    const size_t end = ABuffer.find("\r\n");
    return start == std::string::npos || end < start ? ABuffer.substr(0, end) : ABuffer.substr(start, end - start);
  }
  void ReadBlock(uint32_t, uint8_t, uint8_t, std::string&) override {}
  void WriteBlock(uint32_t, const std::string&, uint8_t, uint8_t) override {}
};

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

}  // namespace

int main(int argc, char** argv) {
  using zem::devsim::OptionNumber;
  using zem::devsim::Unescape;
  std::string error;
  // A bad value of a device's option: told, exit status 2.
  auto fail = [&] {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  };
  zem::devsim::CommandLine cl;
  if (!zem::devsim::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), cl, error)) return fail();
  if (cl.help) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (cl.device.empty()) {
    std::fputs(kHelp, stderr);
    return 2;
  }
  zem::devsim::PtyOptions options;
  options.Pace = cl.pace;
  const uint32_t speed = cl.speed;
  const std::string& net = cl.net;
  const std::string& modemAnswer = cl.modemAnswer;
  const int netPort = cl.netPort, brokerNumber = cl.brokerNumber;
  const std::string& kind = cl.device;
  const std::vector<std::string>& args = cl.deviceArgs;
  size_t i = 0;
  long long n = 0;
  if (kind == "demo") return RunDemo();

  std::unique_ptr<zem::devsim::Device> device;
  if (kind == "scripted") {
    auto peer = std::make_unique<zem::devsim::ScriptedPeer>(speed);
    for (; i < args.size(); ++i) {
      const size_t eq = args[i].find('=');
      if (eq == std::string::npos) {
        std::fprintf(stderr, "devsim: scripted step without '=': %s\n", args[i].c_str());
        return 2;
      }
      peer->Expect(Unescape(args[i].substr(0, eq)));
      if (eq + 1 < args[i].size()) peer->Answer(Unescape(args[i].substr(eq + 1)));
    }
    device = std::move(peer);
  } else if (kind == "zolv") {
    uint32_t zolvSpeed = speed ? speed : 57600;
    bool loader = false;
    std::string expect;
    for (; i < args.size(); ++i) {
      if (args[i] == "--speed" && i + 1 < args.size()) {
        if (!OptionNumber("zolv --speed", args[++i], 0, UINT32_MAX, n, error)) return fail();
        zolvSpeed = static_cast<uint32_t>(n);
      } else if (args[i] == "--loader") loader = true;
      else if (args[i] == "--expect" && i + 1 < args.size()) expect = args[++i];
      else {
        std::fprintf(stderr, "devsim: unknown zolv option %s\n", args[i].c_str());
        return 2;
      }
    }
    auto zolv = std::make_unique<zem::devsim::ZolvDevice>(zolvSpeed, loader);
    zolv->OnReset = [z = zolv.get(), expect] {
      std::printf("received %d blocks", z->BlocksStored());
      if (!expect.empty()) std::printf("; image %s %s", z->ImageMatchesFile(expect) ? "matches" : "differs from", expect.c_str());
      std::printf("\n");
      std::fflush(stdout);
    };
    device = std::move(zolv);
  } else if (kind == "radio") {
    auto radio = std::make_unique<zem::devsim::RadioModule>();
    radio->SetSpeed(speed);
    radio->SetConfigImage(std::string("\x04\x00\x00\x00\x00\x00", 6));
    for (; i < args.size(); ++i) {
      if (args[i] == "--address" && i + 1 < args.size()) {
        if (!OptionNumber("radio --address", args[++i], 0, 255, n, error)) return fail();
        radio->SetAddress(static_cast<uint8_t>(n));
      } else if (args[i] == "--image" && i + 1 < args.size()) {
        std::FILE* f = std::fopen(args[++i].c_str(), "rb");
        if (!f) {
          std::perror(args[i].c_str());
          return 1;
        }
        std::string image;
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) image.append(buf, n);
        std::fclose(f);
        radio->SetConfigImage(image);
      } else {
        std::fprintf(stderr, "devsim: unknown radio option %s\n", args[i].c_str());
        return 2;
      }
    }
    device = std::move(radio);
  } else if (kind == "controller") {
    auto model = zem::devsim::ControllerDevice::Model::k73002;
    long long id = 1;
    for (; i < args.size(); ++i) {
      if (args[i] == "--rc") {
        model = zem::devsim::ControllerDevice::Model::k73002RC;
      } else if (args[i] == "--id" && i + 1 < args.size()) {
        if (!OptionNumber("controller --id", args[++i], 0, 255, id, error)) return fail();
      } else {
        std::fprintf(stderr, "devsim: unknown controller argument %s\n", args[i].c_str());
        return 2;
      }
    }
    device = std::make_unique<zem::devsim::ControllerDevice>(model, static_cast<uint8_t>(id));
  } else {
    std::fprintf(stderr, "devsim: unknown device %s (see devsim --help)\n", kind.c_str());
    return 2;
  }

  std::unique_ptr<zem::devsim::HayesModem> modem;
  std::unique_ptr<zem::devsim::HandshakeBroker> broker;
  zem::devsim::Device* front = device.get();
  if (!modemAnswer.empty()) {
    modem = std::make_unique<zem::devsim::HayesModem>(*front);
    modem->SetDialAnswer(modemAnswer);
    front = modem.get();
  }
  if (brokerNumber >= 0) {
    broker = std::make_unique<zem::devsim::HandshakeBroker>();
    broker->AddDevice(brokerNumber, *front);
    front = broker.get();
  }
  if (!net.empty()) {
    std::unique_ptr<zem::devsim::TcpTransport> tcp;
    std::unique_ptr<zem::devsim::UdpTransport> udp;
    try {
      if (net == "tcp") tcp = std::make_unique<zem::devsim::TcpTransport>(*front, static_cast<uint16_t>(netPort));
      else udp = std::make_unique<zem::devsim::UdpTransport>(*front, static_cast<uint16_t>(netPort));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 1;
    }
    std::printf("%s:\\\\127.0.0.1:%u\n", net.c_str(), static_cast<unsigned>(tcp ? tcp->Port() : udp->Port()));
    std::fflush(stdout);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    while (!gStop) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return 0;
  }

  zem::devsim::PtyTransport line(*front, options);
  if (!line.Start()) {
    std::perror("devsim: openpty");
    return 1;
  }
  std::printf("%s\n", line.Path().c_str());
  std::fflush(stdout);
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  while (!gStop) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  line.Stop();
  return 0;
}
