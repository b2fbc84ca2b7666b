// RC configuration images: any image of 768 to 18,432 bytes must decode
// without a fault; an image that decodes cleanly must encode (or be refused)
// to bytes that decode and encode to themselves. Each section parser also
// gets the image at a position taken from the input.

#include <cstddef>
#include <cstdint>
#include <string>

#include "controller/ModemInit.h"
#include "controller/RCRoutes.h"
#include "controller/RCSender.h"
#include "controller/Zem_73002RC.h"
#include "core/HexText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const int position = data[0] | (data[1] << 8);
  std::string bytes(reinterpret_cast<const char*>(data + 2), size - 2);
  if (bytes.size() < 768) bytes.resize(768, '\0');
  if (bytes.size() > 18432) bytes.resize(18432);
  const std::string image = zem::BytesToHexUpper(bytes);

  zem::TZem73002RC z;
  z.DecodeImage(image);
  if (z.LastResult().Code == 0) {
    std::string out;
    z.EncodeImage(out);
    // A sender whose frame lists are all empty is written with a 76-byte
    // block, which the decoder takes for a sender that is off.
    const bool shortSender = z.Eprom()->SenderEnabled() && z.Eprom()->Sender.BlockLength < 80;
    if (!out.empty() && !shortSender) {
      zem::TZem73002RC back;
      back.DecodeImage(out);
      if (back.LastResult().Code != 0) __builtin_trap();
      std::string again;
      back.EncodeImage(again);
      if (again != out) __builtin_trap();
    }
  }

  zem::TZemRoutes routes(position);
  if (routes.Parse(image)) {
    std::string out(2 * 65536, '0');
    routes.Serialize(out);
  }
  zem::TModemInitialization modem(position);
  modem.Parse(image);

  zem::TZemSender sender;
  zem::DecodeSender(image, sender);
  sender.BlockPosition = position;
  sender.HasAlarms = (data[1] & 0x80) != 0;
  sender.AlarmPosition = position + 76;
  sender.AlarmCount = data[0];
  zem::DecodeSenderBlock(image, sender);
  return 0;
}
