#pragma once

// Меркурий meters that the 7300.2RC controller reads over a power-line
// carrier link, singly or in groups of four, and the two auxiliary PLC
// devices (commutator and timer). The meter address these classes show is a
// 16-bit word in the settings block, not the Address byte: SetAddress is the
// series base's (it stores the Address byte that goes into the image entry),
// while the caption it rebuilds shows the settings word.

#include <cstdint>
#include <string>

#include "adapters/SeriesAdapter.h"

namespace zem {

// A single PLC meter: settings word at settings bytes 0-1, meter address at
// 2-3 (both unsigned, least significant byte first).
class TMercuryPLCBase : public TAdapterClass<TMercuryPLCBase, TZem73002SeriesAdapter> {
 public:
  static constexpr int32_t kDefaultLeadingWord = 8193;

  explicit TMercuryPLCBase(TCustomEprom* AOwner);
  // Settings bytes 2-3.
  int32_t GetAddress() const override;

  // Settings bytes 0-1; the caption stays.
  void SetLeadingWord(int32_t AValue);
  // Settings bytes 2-3, then UpdateCaption.
  void SetMeterAddress(int32_t AValue);
};

class TMercury201PLC : public TAdapterClass<TMercury201PLC, TMercuryPLCBase> {
 public:
  explicit TMercury201PLC(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

class TMercury200PLC : public TAdapterClass<TMercury200PLC, TMercuryPLCBase> {
 public:
  explicit TMercury200PLC(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

class TMercury230PLC : public TAdapterClass<TMercury230PLC, TMercury200PLC> {
 public:
  explicit TMercury230PLC(TCustomEprom* AOwner);
};

// A group of four PLC meters: the 2-byte words from settings byte 4 on;
// GetAddress shows the first.
class TMercuryPLCGroupBase : public TAdapterClass<TMercuryPLCGroupBase, TZem73002SeriesAdapter> {
 public:
  explicit TMercuryPLCGroupBase(TCustomEprom* AOwner);
  int32_t GetAddress() const override { return GroupWord(0); }
  // Settings bytes 4+2i and 5+2i; 0 past the block.
  int32_t GroupWord(int AIndex) const;
};

class TMercury201PLCGroup : public TAdapterClass<TMercury201PLCGroup, TMercuryPLCGroupBase> {
 public:
  explicit TMercury201PLCGroup(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

class TMercury200PLCGroup : public TAdapterClass<TMercury200PLCGroup, TMercuryPLCGroupBase> {
 public:
  explicit TMercury200PLCGroup(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
};

class TMercury230PLCGroup : public TAdapterClass<TMercury230PLCGroup, TMercury200PLCGroup> {
 public:
  explicit TMercury230PLCGroup(TCustomEprom* AOwner);
};

// The commutator's address is the word at settings bytes 0-1.
class TPLCComutatorAdapter : public TAdapterClass<TPLCComutatorAdapter, TZem73002SeriesAdapter> {
 public:
  explicit TPLCComutatorAdapter(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
  int32_t GetAddress() const override { return Word(0); }
  // Settings bytes 2i and 2i+1; 0 past the block.
  int32_t Word(int AIndex) const;
};

// The timer: address word at settings bytes 0-1 and a 48-bit field, its low
// 32 bits at bytes 2-5 and its high 16 bits at bytes 6-7, each most
// significant byte first.
class TPLCTimerAdapter : public TAdapterClass<TPLCTimerAdapter, TZem73002SeriesAdapter> {
 public:
  static constexpr int64_t kDefaultField2 = (int64_t{1} << 48) - 1;

  explicit TPLCTimerAdapter(TCustomEprom* AOwner);
  std::string RequestGroups() const override;
  int32_t GetAddress() const override;
  // Bits 0-47 of the value; bits 48-63 are dropped. The caption stays.
  void SetField2(int64_t AValue);
};

}  // namespace zem
