// INI file reader: any text must read back byte for byte, every key found
// must be readable, and writing a value must read back that value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "platform/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  zem::IniFile ini;
  ini.SetText(text);
  if (ini.Text() != text) std::abort();

  for (const auto& section : ini.ReadSections()) {
    if (!ini.SectionExists(section)) std::abort();
    for (const auto& key : ini.ReadSection(section)) {
      if (!ini.ValueExists(section, key)) std::abort();
      (void)ini.ReadInteger(section, key, 0);
      try {
        ini.WriteString(section, key, "v=1\\x");
      } catch (const std::invalid_argument&) {
        continue;  // a name as found in a file need not be one we would write
      }
      if (ini.ReadString(section, key, "") != "v=1\\x") std::abort();
    }
  }
  ini.WriteString("common", "Logger settings", text.substr(0, 64));
  (void)ini.Text();
  return 0;
}
