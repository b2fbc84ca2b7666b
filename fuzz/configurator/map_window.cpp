// A "*.map" image as the window uses it: read into a configuration, what
// it skipped or gives twice named in the window's texts, every settings
// view read, the fields shown and applied back, the start-up
// variants read, set and written, and the image saved and read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "configurator/MainFormLogic.h"
#include "radio/rm_net_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view image(reinterpret_cast<const char*>(data), std::min(size, zem::kMapFileLimit));
  std::shared_ptr<zem::IRMConfig> config;
  std::string error;
  bool whole = true;
  if (!zem::ConfigFromImage(image, config, error, &whole)) return 0;
  if (!whole) {
    const zem::TSkippedParts parts = zem::SkippedImageParts(image);
    (void)zem::NotWholeText(parts);
    (void)zem::WritePartialQuestion(parts);
    (void)zem::PartialSaveText("f.map", "из файла", parts);
    (void)zem::PartialSaveQuestion("из файла", parts, true, 1, 2);
  }
  zem::IRMConfig& c = *config;
  (void)c.GetUart()->GetUartByte();
  (void)c.GetRMNET()->GetWord1();
  (void)c.GetPTP()->GetTail();
  (void)c.GetGPRS()->GetParams();
  (void)c.GetModemSettings()->GetRestartsPerDay();
  (void)c.GetCC1100PHY();
  (void)c.GetRMUART();
  (void)c.GetUser();

  zem::TMainFields fields = zem::ConfigToFields(c);
  zem::FieldsToConfig(fields, c);
  fields.FormatIndex = -1;
  fields.BaudIndex = -1;
  zem::FieldsToConfig(fields, c);

  for (int v = 0; v < 3; ++v) {
    auto variant = c.GetGPRSVariant(v);
    if (!variant) continue;
    const int steps = variant->GetFrameCount();
    for (int k = 0; k < steps && k < zem::kRMMaxVariantSteps; ++k) variant->SetFrame(k, variant->GetFrame(k));
  }
  c.WriteVariants();

  std::string saved;
  if (!c.SaveToString(saved)) return 0;
  std::shared_ptr<zem::IRMConfig> again;
  if (!zem::ConfigFromImage(saved, again, error)) std::abort();
  return 0;
}
