#pragma once

// Binary section store: a small tree of numbered sections holding numbered,
// typed values, serialised to a "JBIN" stream with check values, and from
// there to a byte string or to upper-case hex text. The updater keeps its log
// column widths in it, as hex text in its settings file.
//
// Stream layout (integers 32-bit little-endian): "JBIN", then the root's
// section record:
//   nS, nV, nS section IDs, nV value IDs,
//   header check = kJBinHeaderKey ^ nS ^ nV ^ every ID,
//   D = sum over the values of (4 + size), the data block (per value: size
//   word and bytes), data check = bytes summed modulo 0x0FFFFFFF,
//   then the record of each subsection in the listed order.
// Empty (deleted) entries are not written.
//
// Reading never fails loudly: the result is the tree as far as it could be
// read. Every count and size read from a stream is checked against the data
// that is really there before anything is allocated or copied.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace zem {

// The fixed constant of the header check; writer and reader share it.
inline constexpr std::uint32_t kJBinHeaderKey = 0x4A58B15Eu;
// A section record may list at most this many IDs (sections + values) ...
inline constexpr std::int64_t kJBinMaxIds = 524288;
// ... and carry a data block of at most this many bytes.
inline constexpr std::int64_t kJBinMaxData = 134217728;
// Sections nested deeper than this in a stream are left empty: a crafted
// stream must not exhaust the stack of the reader.
inline constexpr int kJBinMaxDepth = 64;
// Modulus of the data check.
inline constexpr std::uint32_t kJBinDataModulus = 0x0FFFFFFFu;

class IJXBinarySection;
class IJXSectionValue;
using TBinSectionsArray = std::vector<std::shared_ptr<IJXBinarySection>>;
using TSecValuesArray = std::vector<std::shared_ptr<IJXSectionValue>>;

class IJXSectionValue {
 public:
  virtual ~IJXSectionValue() = default;

  virtual std::int32_t ID() const = 0;
  // The section holding the value; null once that section is gone.
  virtual std::shared_ptr<IJXBinarySection> GetSection() const = 0;
  virtual bool IsEmpty() const = 0;

  // Typed reads take the value's bytes little-endian; a stored size smaller
  // than the type's is filled with zero bytes, a larger one is cut.
  virtual bool AsBoolean() const = 0;
  virtual std::uint8_t AsByte() const = 0;
  virtual std::int32_t AsInteger() const = 0;
  // The bytes as they are stored (no code-page conversion).
  virtual std::string AsString() const = 0;
  // UTF-16LE code units; an odd last byte is ignored.
  virtual std::u16string AsWideString() const = 0;
  virtual std::int64_t AsInt64() const = 0;
  virtual float AsSingle() const = 0;
  virtual double AsDouble() const = 0;
  // x87 80-bit extended, 10 bytes.
  virtual long double AsExtended() const = 0;
  virtual std::uint32_t Size() const = 0;

  // A setter makes the size that of the type (strings: their byte length),
  // then copies the bytes.
  virtual void SetBoolean(bool v) = 0;
  virtual void SetByte(std::uint8_t v) = 0;
  virtual void SetInteger(std::int32_t v) = 0;
  virtual void SetString(const std::string& v) = 0;
  virtual void SetWideString(const std::u16string& v) = 0;
  virtual void SetInt64(std::int64_t v) = 0;
  virtual void SetSingle(float v) = 0;
  virtual void SetDouble(double v) = 0;
  virtual void SetExtended(long double v) = 0;
  virtual void SetBuffer(const void* source, std::size_t count) = 0;
  // The whole stored value.
  virtual std::string ReadBuffer() const = 0;
  // Size 0.
  virtual void Clear() = 0;
  // Removes this value from its section (nothing when the section is gone).
  virtual void Delete() = 0;
};

class IJXBinarySection {
 public:
  virtual ~IJXBinarySection() = default;

  virtual std::int32_t ID() const = 0;
  // The enclosing section; null for a root and once the parent is gone.
  virtual std::shared_ptr<IJXBinarySection> GetParent() const = 0;

  // The subsection with that ID; when absent and create is set, a new empty
  // one, else null. Section and value IDs are separate number spaces.
  virtual std::shared_ptr<IJXBinarySection> GetSection(std::int32_t id, bool create) = 0;
  virtual bool DeleteSection(std::int32_t id) = 0;
  virtual bool SectionExists(std::int32_t id) const = 0;
  virtual std::shared_ptr<IJXSectionValue> GetValue(std::int32_t id, bool create) = 0;
  virtual bool DeleteValue(std::int32_t id) = 0;
  virtual bool ValueExists(std::int32_t id) const = 0;

  // Get or create the value with that ID and store the typed data.
  virtual void WriteByte(std::int32_t id, std::uint8_t v) = 0;
  virtual void WriteBoolean(std::int32_t id, bool v) = 0;
  virtual void WriteInteger(std::int32_t id, std::int32_t v) = 0;
  virtual void WriteInt64(std::int32_t id, std::int64_t v) = 0;
  virtual void WriteString(std::int32_t id, const std::string& v) = 0;
  virtual void WriteWideString(std::int32_t id, const std::u16string& v) = 0;
  virtual void WriteSingle(std::int32_t id, float v) = 0;
  virtual void WriteDouble(std::int32_t id, double v) = 0;
  virtual void WriteExtended(std::int32_t id, long double v) = 0;
  virtual void WriteBuffer(std::int32_t id, const void* data, std::size_t count) = 0;

  // The typed content of the value, or the default when there is no such
  // value (nothing is created).
  virtual std::uint8_t ReadByte(std::int32_t id, std::uint8_t def) const = 0;
  virtual bool ReadBoolean(std::int32_t id, bool def) const = 0;
  virtual std::int32_t ReadInteger(std::int32_t id, std::int32_t def) const = 0;
  virtual std::int64_t ReadInt64(std::int32_t id, std::int64_t def) const = 0;
  virtual std::string ReadString(std::int32_t id, const std::string& def) const = 0;
  virtual std::u16string ReadWideString(std::int32_t id, const std::u16string& def) const = 0;
  virtual float ReadSingle(std::int32_t id, float def) const = 0;
  virtual double ReadDouble(std::int32_t id, double def) const = 0;
  virtual long double ReadExtended(std::int32_t id, long double def) const = 0;
  // 0 when absent.
  virtual std::uint32_t ValueSize(std::int32_t id) const = 0;
  // Copies the whole value into dest; False (dest untouched) when absent.
  virtual bool ReadBuffer(std::int32_t id, std::string& dest) const = 0;

  // IDs and entries of the non-empty entries, in storage order.
  virtual std::vector<std::int32_t> GetSectionIDs() const = 0;
  virtual std::vector<std::int32_t> GetValueIDs() const = 0;
  virtual TBinSectionsArray GetSections() const = 0;
  virtual TSecValuesArray GetValues() const = 0;
  // Largest ID among the non-empty entries, -1 when there is none.
  virtual std::int32_t MaxSectionID() const = 0;
  virtual std::int32_t MaxValueID() const = 0;
  virtual void ClearSections() = 0;
  virtual void ClearValues() = 0;
  virtual void Clear() = 0;
  // Removes this section from its parent; nothing for a root.
  virtual void Delete() = 0;
};

class IJXRootSection : public IJXBinarySection {
 public:
  virtual void SaveToStream(std::ostream& stream) const = 0;
  // The whole root stream as bytes.
  virtual std::string SaveToString() const = 0;
  // The root stream as upper-case hex, two digits a byte.
  virtual std::string SaveToHex() const = 0;
};

std::shared_ptr<IJXRootSection> NewBinaryRoot();
// Reads a root from the stream's present position; the position is left
// where reading stopped.
std::shared_ptr<IJXRootSection> BinaryRootFromStream(std::istream& stream);
// Reads a root from the stream and binds it: when the root is destroyed, the
// stream is emptied and the root written back into it. The shared pointer
// keeps the stream alive as long as the root needs it.
std::shared_ptr<IJXRootSection> BinaryRootFromStream(const std::shared_ptr<std::stringstream>& stream,
                                                     bool bind);
std::shared_ptr<IJXRootSection> BinaryRootFromString(const std::string& bytes);
// Hex digits (either case) two per byte; conversion stops at the first pair
// that is not two hex digits, and an odd last digit is ignored.
std::shared_ptr<IJXRootSection> BinaryRootFromHex(const std::string& hex);

}  // namespace zem
