#pragma once

// Helpers for tests of the flexible EEPROM image: hand-made images and a
// readable dump of a tree.

#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/HexText.h"
#include "radio/tz_FlexEEPROM.h"

namespace zem {

// Readable test failures for the reader's list of what it left out.
inline void PrintTo(const FESkipped& s, std::ostream* out) {
  *out << "{path";
  for (uint8_t id : s.Section) *out << " " << int{id};
  if (s.Parameter) *out << ", parameter " << int{s.Id};
  if (s.Trailing) *out << ", " << s.Trailing << " bytes after the end";
  *out << "}";
}

}  // namespace zem

namespace zem::test {

// Bytes of hex text such as "0A 1B".
inline std::string Bytes(const std::string& hex) {
  std::string out;
  std::istringstream in(hex);
  std::string pair;
  while (in >> pair) out.push_back(static_cast<char>(std::stoi(pair, nullptr, 16)));
  return out;
}

// One directory entry.
inline std::string Entry(uint8_t id, uint8_t type, uint16_t field) {
  return std::string{static_cast<char>(id), static_cast<char>(type), static_cast<char>(field & 0xFF),
                     static_cast<char>(field >> 8)};
}

// A section: length word, parent position, count, entries, values, check
// byte. countOverride replaces the count byte.
inline std::string Header(uint16_t parent, const std::vector<std::string>& entries,
                          const std::string& values, int countOverride = -1) {
  std::string h;
  h.push_back(static_cast<char>(parent & 0xFF));
  h.push_back(static_cast<char>(parent >> 8));
  h.push_back(static_cast<char>(countOverride >= 0 ? countOverride : static_cast<int>(entries.size())));
  for (const auto& e : entries) h += e;
  h += values;
  uint8_t check = 0;
  for (unsigned char c : h) check ^= c;
  h.push_back(static_cast<char>(check));
  const size_t L = h.size();
  return std::string{static_cast<char>(L & 0xFF), static_cast<char>(L >> 8)} + h;
}

// A root whose section 0 holds the byte string "AB" as item 10 and, as item
// 11, an entry of type 4, which the reader skips (the writer never makes one).
inline std::string ImageWithSkippedItem() {
  return Header(0, {Entry(0, feSection, 10)}, "") +
         Header(0, {Entry(10, feArray8Of1, 23), Entry(11, 4, 0)}, std::string("\x02" "AB"));
}

// A root whose section 0 holds, as a module that knows more types would
// write it, the byte string "AB" (item 10), an item of type 4 with 8 value
// bytes (item 11), one of type 12 with a count of 2 and 16 bytes (item 12)
// and the byte 0x5A (item 13). Values lie in entry order, as the writer puts
// them.
inline std::string ImageWithUnknownTypes() {
  std::string eight = Bytes("01 02 03 04 05 06 07 08");
  std::string sixteen = Bytes("02") + eight + Bytes("F1 F2 F3 F4 F5 F6 F7 F8");
  // Section 0 at 10: header byte 0 at 12, four entries, values from 31.
  return Header(0, {Entry(0, feSection, 10)}, "") +
         Header(0, {Entry(10, feArray8Of1, 31), Entry(11, 4, 34), Entry(12, 12, 42), Entry(13, feByte, 0x5A)},
                std::string("\x02" "AB") + eight + sixteen);
}

// One line per item in id order: "id=b:HEX", "w:", "l:", "s:" (type 9),
// "tNN:" (other arrays), "unset", or "id={" ... "}" for a section.
inline std::string Dump(const IFESection& s) {
  std::string out;
  for (uint8_t id : s.GetItemIds()) {
    auto item = s.GetItem(id);
    out += std::to_string(id) + "=";
    const uint8_t t = item->GetItemType();
    if (t == feSection) {
      out += "{\n" + Dump(*std::dynamic_pointer_cast<IFESection>(item)) + "}\n";
      continue;
    }
    auto p = std::dynamic_pointer_cast<IFEParam>(item);
    switch (t) {
      case feUnset: out += "unset\n"; continue;
      case feByte: out += "b:"; break;
      case feWord: out += "w:"; break;
      case feLongWord: out += "l:"; break;
      case feArray8Of1: out += "s:"; break;
      default: out += "t" + std::to_string(t) + ":"; break;
    }
    out += BytesToHexUpper(p->Data()) + "\n";
  }
  return out;
}

}  // namespace zem::test
