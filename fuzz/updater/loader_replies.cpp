// The updater's procedure fed arbitrary replies from the device: speed
// detection, the automatic sequence (detection, the move into the loader,
// the whole upload) and the single loader steps. The port the procedure
// opens is a real pseudo-terminal; the device's replies come from the fuzz
// input at once, so that no step waits out its time-out while there is
// input left. Nothing may crash, hang or read past a reply.
//
// Input: an option byte (bits 0-2 the speed tried, bit 3 the automatic
// sequence instead of the detection alone, bit 4 the single loader steps
// afterwards), then the replies (fuzz/common/ReplyPort.h). A zero byte is a
// reply of status 0 and nothing else, which the loader's commands take as
// success; the whole automatic sequence takes some 270 replies, one for each
// of the 256 blocks. The kept corpus starts from one that runs it to its end
// (fuzz/corpus/loader_replies/auto_upload: 57600 baud, the main program's
// work mode, a signature, then zero bytes), so that what mutates it reaches
// the upload and the steps after it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "common/ReplyPort.h"
#include "common/ScratchDir.h"
#include "devsim/Device.h"
#include "devsim/PtyTransport.h"
#include "updater/UpdateProcedure.h"

namespace {

// A device that never answers on the pseudo-terminal: the procedure only
// needs a port that opens.
class Silent : public zem::devsim::Device {
 public:
  void Receive(std::string_view, zem::devsim::Line&) override {}
};

// A firmware file for the upload.
std::string WriteFirmware(const zem::fuzz::ScratchDir& dir) {
  const std::string path = dir / "fw.fw";
  std::string bytes(zem::kFirmwareImageSize + 2, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

struct Rig {
  // The line must be up before the procedure's first open; without it every
  // step would end at the open and nothing behind it would be reached.
  Rig() {
    if (!line.Start()) std::abort();
  }
  Silent device;
  zem::devsim::PtyTransport line{device};
  zem::fuzz::ScratchDir dir;
  std::string firmware = WriteFirmware(dir);
};

Rig& Shared() {
  static Rig rig;
  return rig;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  Rig& rig = Shared();
  zem::fuzz::ReplyPort port(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  zem::TUpdateProcedure p;
  p.PauseMs = 0;
  zem::TUpdateControls c = p.Controls();
  c.PortName = rig.line.Path();
  c.FirmwareFile = rig.firmware;
  c.TimeOutMs = 1;
  c.BaudRateIndex = data[0] & 7;
  p.SetControls(c);
  p.Updater().ResetWaitMs = 0;
  p.Updater().ComputerName = "fuzz";
  p.Updater().SetPort(&port);
  const int speed = std::stoi(c.BaudRates[data[0] & 7]);
  if (data[0] & 8) {
    (void)p.AutoProgram(speed, speed);
  } else {
    (void)p.DetectSpeed(speed, speed);
  }
  if ((data[0] & 16) && !port.Exhausted()) {
    (void)p.ReadMainVersionStep();
    (void)p.ReadLoaderVersionStep();
    (void)p.EnterLoaderStep();
    (void)p.ExitLoaderStep();
  }
  p.Updater().SetPort(nullptr);
  return 0;
}
