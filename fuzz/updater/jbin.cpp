// JBIN reader: any bytes (and any hex text) must load without reading outside
// the input, and whatever loads must save and load back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "updater/jx_BinaryIni.h"

namespace {

void Touch(const std::shared_ptr<zem::IJXBinarySection>& s) {
  for (const auto& v : s->GetValues()) {
    (void)v->AsInteger();
    (void)v->AsInt64();
    (void)v->AsExtended();
    (void)v->AsWideString();
    (void)v->AsDouble();
  }
  for (const auto& sub : s->GetSections()) Touch(sub);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  auto root = zem::BinaryRootFromString(input);
  Touch(root);
  const std::string saved = root->SaveToString();
  if (zem::BinaryRootFromString(saved)->SaveToString() != saved) std::abort();
  if (zem::BinaryRootFromHex(root->SaveToHex())->SaveToString() != saved) std::abort();

  (void)zem::BinaryRootFromHex(input)->SaveToHex();
  return 0;
}
