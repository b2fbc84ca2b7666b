#pragma once

// Containers into which device classes decode what they read: a block holds
// the decoded values of one adapter (one poll reply, or one adapter's share
// of an archive record), a record holds the blocks of one archive record,
// and TCustomEprom is the base of every decoded configuration image.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/DateTime.h"
#include "core/Variant.h"

namespace zem {

struct TDataValue {
  Variant Value;
  std::string Caption;  // caption of the parameter that produced the value
};
using TDataValues = std::vector<TDataValue>;

class TDataBlock {
 public:
  TDataBlock() = default;
  virtual ~TDataBlock() = default;

  void SetValueCount(uint16_t count) { Values.resize(count); }

  std::string Text;         // not used by the core
  TDateTime DateTime = 0;   // the moment the values belong to
  int32_t Tag = 0;          // not used by the core
  TDataValues Values;       // one per parameter of the adapter
};

class TZemDataBlock : public TDataBlock {
 public:
  // 0 for a poll reply that carries data; in an archive record the
  // adapter's bit of the record's validity field (1 = set).
  uint8_t Status = 0;
  // 1 when the block's data are usable.
  int32_t Usable = 1;
};

// A record owns its blocks.
class TDataRecord {
 public:
  TDataRecord() = default;
  virtual ~TDataRecord() = default;
  TDataRecord(const TDataRecord&) = delete;
  TDataRecord& operator=(const TDataRecord&) = delete;

  static std::unique_ptr<TDataRecord> Create() { return std::make_unique<TDataRecord>(); }

  size_t BlockCount() const { return blocks_.size(); }
  // The block at index, nullptr for an empty entry or an index past the end.
  TDataBlock* GetDataBlock(uint16_t index) const;
  // Stores the block at index (the array grows to hold it) and hands the
  // block it replaces back to the caller.
  std::unique_ptr<TDataBlock> SetDataBlock(uint16_t index, std::unique_ptr<TDataBlock> block);
  // Frees every block, then leaves `count` empty entries.
  void Clear(uint16_t count);

  TDateTime DateTime = 0;  // the record's moment

 private:
  std::vector<std::unique_ptr<TDataBlock>> blocks_;
};

class TZemRecord : public TDataRecord {
 public:
  static std::unique_ptr<TZemRecord> Create() { return std::make_unique<TZemRecord>(); }

  uint8_t Status = 0;
  uint8_t ComputedCheck = 0;  // check byte computed over the record
  uint8_t StoredCheck = 0;    // check byte the record holds
  int32_t Number = 0;         // the record's number, set by the reader
};

// A device's configuration image, decoded into fields.
class TCustomEprom {
 public:
  TCustomEprom() = default;
  virtual ~TCustomEprom() = default;
  TCustomEprom(const TCustomEprom&) = delete;
  TCustomEprom& operator=(const TCustomEprom&) = delete;

  // Copies the serial and network numbers; subclasses call it first and
  // copy their own fields when the source is of their kind.
  virtual void Assign(const TCustomEprom& source);
  // The image size in bytes.
  virtual int32_t ImageSize() const = 0;

  uint16_t SerialNumber = 0;  // "Серийный номер"
  uint8_t NetworkNumber = 0;  // "Сетевой номер"
};

}  // namespace zem
