// Pendrel's settings file: whatever numbers it holds for the window's place
// and size, the time-out, the speed and the log's column widths, the main
// window must come up, lay out its log at any width and close without a
// fault.
//
// Input: little-endian 32-bit numbers, in turn: the two column widths, the
// window's left, top, width and height, the time-out, the speed's index, and
// the widths the window is then resized to (missing ones read as 0).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "common/InputReader.h"
#include "common/AppRig.h"
#include "common/ScratchDir.h"
#include "platform/IniFile.h"
#include "updater/ActionLogger.h"
#include "updater/jx_BinaryIni.h"
#include "updater/app/MainFrm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64) return 0;
  zem::fuzz::StartApp();
  static zem::fuzz::ScratchDir dir;
  const std::string file = dir / "pendrel.settings";
  std::string_view in(reinterpret_cast<const char*>(data), size);
  {
    auto root = zem::NewBinaryRoot();
    auto widths = root->GetSection(zem::kLogSettingsSection, true);
    for (int i = 0; i < zem::kLogColumnCount; ++i) widths->WriteInteger(i, zem::fuzz::TakeInt32(in));
    zem::IniFile ini(file);
    ini.WriteString("common", "Logger settings", root->SaveToHex());
    for (const char* key : {"Left", "Top", "Width", "Height", "SE_Timeout.Value"}) {
      ini.WriteInteger("TForm1", key, zem::fuzz::TakeInt32(in));
    }
    ini.WriteInteger("common", "Baud rate", zem::fuzz::TakeInt32(in));
    ini.WriteString("common", "Port", "/dev/null");
    if (!ini.Save()) std::abort();
  }
  zem::TForm1Options options;
  options.SettingsFile = file;
  options.Notifier = std::make_shared<zem::fuzz::SilentNotifier>();
  options.Headless = true;
  {
    zem::TForm1 window(options);
    window.show();
    QCoreApplication::processEvents();
    while (!in.empty()) {
      window.resize(zem::fuzz::TakeInt32(in) & 0xFFFF, window.height());
      QCoreApplication::processEvents();
    }
  }
  return 0;
}
