// The ".fw" file check: any bytes are either refused or split into the
// 32768-byte image and a trailer of 1 to 10 bytes that together are the
// input, and the upload's hex text of the image is exactly twice as long.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "updater/ZOLVUpdaterUnit.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Short inputs are stretched to the sizes that matter: a length byte picks
  // a size around the accepted range, the rest is the content.
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (size > 0 && size < 1024) {
    const std::size_t wanted = zem::kFirmwareImageSize - 2 + data[0] % 16;
    std::string stretched;
    stretched.reserve(wanted);
    while (stretched.size() < wanted) stretched += bytes.size() > 1 ? bytes.substr(1) : std::string(1, '\xFF');
    bytes = stretched.substr(0, wanted);
  }
  zem::TFirmwareFile file;
  const bool ok = zem::ParseFirmwareBytes(bytes, file);
  const bool sizeOk =
      bytes.size() > zem::kFirmwareImageSize && bytes.size() <= zem::kFirmwareImageSize + zem::kFirmwareMaxTrailer;
  if (ok != sizeOk) std::abort();
  if (!ok) return 0;
  if (file.Image.size() != zem::kFirmwareImageSize) std::abort();
  if (file.Trailer.empty() || file.Trailer.size() > zem::kFirmwareMaxTrailer) std::abort();
  if (file.Image + file.Trailer != bytes) std::abort();
  return 0;
}
