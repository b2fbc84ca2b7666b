// INI file reader: any text must read back byte for byte, every key found
// must be readable, writing a value must read back that value, and a write
// bounded in size keeps to its bound.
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
  if (ini.TextSize() != ini.Text().size()) std::abort();
  // A bounded write keeps the text within its bound, or no larger than it
  // was, and leaves it as it was when it refuses.
  const size_t before = ini.TextSize();
  const std::string was = ini.Text();
  const size_t bound = size > 0 ? data[0] * 4u : 0;
  if (ini.WriteStringWithin("TermForm", "1", text, bound)) {
    if (ini.TextSize() > bound && ini.TextSize() > before) std::abort();
  } else if (ini.Text() != was) {
    std::abort();
  }
  return 0;
}
