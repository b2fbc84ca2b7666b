// The radio module's image reader on arbitrary bytes: it must never crash or
// read outside the data, and whatever tree it reads must write out and read
// back to the same tree. An image it calls whole writes back to its own
// bytes, and one it does not names what it left out.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "radio/tz_FlexEEPROM.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::shared_ptr<zem::IFERootSection> first;
  std::vector<zem::FESkipped> skipped;
  const bool whole = zem::LoadFERootSectionChecked(input, first, &skipped);
  if (whole != skipped.empty()) std::abort();

  std::string image;
  const bool written = first->SaveToString(image);
  if (whole && (!written || image != input)) std::abort();
  if (!written) {
    // A tree read from a small image always fits the format again (damaged
    // sub-sections grow to 6 bytes at most 2.5-fold).
    if (size < 16384) std::abort();
    return 0;
  }
  std::shared_ptr<zem::IFERootSection> second;
  if (!zem::LoadFERootSectionChecked(image, second)) std::abort();
  std::string again;
  if (!second->SaveToString(again) || again != image) std::abort();
  return 0;
}
