// The modem start-up section of an RC image: any image text must parse
// without a fault, and whatever parsed must either be refused by Serialize or
// write a section that reads back the same.

#include <cstddef>
#include <cstdint>
#include <string>

#include "controller/ModemInit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int position = data[0] % 8;
  const std::string image(reinterpret_cast<const char*>(data + 1), size - 1);

  zem::TModemInitialization section(position);
  if (section.Parse(image) != zem::TModemInitialization::TParseResult::Parsed) return 0;

  std::string out(2 * static_cast<size_t>(position + section.Size()), '0');
  if (!section.Serialize(out)) return 0;
  zem::TModemInitialization back(position);
  if (back.Parse(out) != zem::TModemInitialization::TParseResult::Parsed || back.Variants != section.Variants ||
      back.FrameList.Count() != section.FrameList.Count())
    __builtin_trap();
  for (int i = 0; i < back.FrameList.Count(); ++i)
    if (!(back.FrameList.Items(i).Frame == section.FrameList.Items(i).Frame)) __builtin_trap();
  return 0;
}
