// Telmont's settings file: whatever numbers it holds for the port (speed,
// data bits, stop bits, parity, the DTR and RTS lines) and the device's
// time-out, the program must come up, open its port (a real
// pseudo-terminal) with them, and close, without a fault.
//
// Input: little-endian 32-bit numbers, in turn: BAUDRATE, DATABITS,
// STOPBITS, PARITY, DTRCTRL, RTSCTRL and TIME_OUT (missing ones read as 0).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/InputReader.h"
#include "common/AppRig.h"
#include "common/ScratchDir.h"
#include "configurator/app/UMain.h"
#include "devsim/Device.h"
#include "devsim/PtyTransport.h"
#include "platform/IniFile.h"

namespace {


// The other end of the port; it never answers.
class Quiet : public zem::devsim::Device {
 public:
  void Receive(std::string_view, zem::devsim::Line&) override {}
};

}  // namespace

// The seven numbers' bytes: a longer input says nothing more.
constexpr size_t kInputBytes = 7 * 4;

// The fuzzer is told the length, so that it neither makes longer inputs nor
// keeps them; a -max_len given on the command line wins.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  for (int i = 1; i < *argc; ++i)
    if (std::string_view((*argv)[i]).substr(0, 9) == "-max_len=") return 0;
  static std::vector<char*> args(*argv, *argv + *argc);
  static std::string maxLen = "-max_len=" + std::to_string(kInputBytes);
  args.insert(args.begin() + 1, maxLen.data());
  args.push_back(nullptr);
  *argc = static_cast<int>(args.size()) - 1;
  *argv = args.data();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kInputBytes) return 0;
  zem::fuzz::StartApp();
  static zem::fuzz::ScratchDir dir;
  static Quiet device;
  static zem::devsim::PtyTransport line(device);
  // Telmont opens its port as it comes up: the line must be there, or every
  // run would end at the open.
  static const bool started = line.Start();
  if (!started) std::abort();
  const std::string file = dir / "telmont.ini";
  std::string_view in(reinterpret_cast<const char*>(data), size);
  {
    zem::IniFile ini(file);
    ini.WriteString("PORT_SETTINGS", "PORT", line.Path());
    for (const char* key : {"BAUDRATE", "DATABITS", "STOPBITS", "PARITY", "DTRCTRL", "RTSCTRL"}) {
      ini.WriteInteger("PORT_SETTINGS", key, zem::fuzz::TakeInt32(in));
    }
    ini.WriteInteger("RM_SETTINGS", "TIME_OUT", zem::fuzz::TakeInt32(in));
    if (!ini.Save()) std::abort();
  }
  auto forms = zem::CreateTelmontForms(file, std::make_shared<zem::fuzz::SilentNotifier>());
  forms->Form1->show();
  QCoreApplication::processEvents();
  return 0;
}
