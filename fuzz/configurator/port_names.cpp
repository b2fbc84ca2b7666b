// Port names as a settings file or the port dialog may hold them: socket
// names with their addresses and services, device paths and "COMn".
#include <cstddef>
#include <cstdint>
#include <string>

#include "configurator/SocketPort.h"
#include "platform/Serial.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string name(reinterpret_cast<const char*>(data), size);
  (void)zem::SerialDevicePath(name);
  zem::TSocketPort port;
  port.Settings().SetPortName(name);
  (void)port.IsSocketName();
  (void)port.ParseAddress(name);
  return 0;
}
