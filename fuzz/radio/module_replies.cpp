// The radio module's readers behind a found reply, fed arbitrary results
// and data from the right module: version, configuration size and data,
// EEPROM reads and the whole configuration read.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "common/ReplyPort.h"
#include "radio/rm_net_impl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  zem::fuzz::ReplyPort port(std::string_view(reinterpret_cast<const char*>(data + 2), size - 2));
  zem::TRM6150 rm;
  rm.SetPort(&port);
  rm.SetTimeOutMs(1);
  rm.SetTransactions(1);
  rm.PacketMode = 1;
  rm.FunctionCode = data[0];
  rm.SetDeviceId(data[1]);
  zem::TRMVersion version;
  (void)rm.ReadVersion(version);
  uint16_t configSize = 0;
  (void)rm.ReadConfigSize(configSize);
  std::string bytes;
  (void)rm.ReadEEPROM(0x10, 40, bytes);
  (void)rm.ReadConfigData(0, 64, bytes);
  (void)rm.EnterServiceMode();
  if (!port.Exhausted()) {
    std::shared_ptr<zem::IRMConfig> config;
    (void)rm.ReadConfiguration(config);
  }
  rm.SetPort(nullptr);
  return 0;
}
