// A modem's answers as a peer may send them, in arbitrary pieces, into the
// modem link's answer search; and command texts with their "^" controls.
#include <cstddef>
#include <cstdint>
#include <string>

#include "configurator/Modem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string_view line(reinterpret_cast<const char*>(data + 1), size - 1);
  (void)zem::ExpandControls(std::string(line));
  zem::TModem modem;
  unsigned seed = data[0];
  for (size_t pos = 0; pos < line.size();) {
    seed = seed * 1103515245u + 12345u;
    const size_t piece = 1 + (seed >> 16) % 23;
    modem.DataReceived(std::string(line.substr(pos, piece)));
    pos += piece;
    (void)modem.Result();
    (void)modem.LastAnswer();
  }
  (void)modem.ModemReceivedData();
  return 0;
}
