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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 28) return 0;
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
