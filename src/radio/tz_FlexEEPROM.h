#pragma once

// The radio module keeps its configuration as a self-describing "flexible
// EEPROM" image: a tree of numbered sections that hold numbered, typed
// parameters. This unit is that tree in memory (sections, parameters, the
// root) plus the image reader and writer.
//
// Every object is handed out as a std::shared_ptr to one of the interfaces
// below. A section owns its items; an item's link to its parent never keeps
// the parent alive, and it is cleared whenever the item leaves the directory,
// so an item that outlives its former parent never reaches it.
//
// Nothing here is shared between threads.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zem {

// Item types. The type byte is also the type code of the image format.
// Bits 0-2 are the element size class (1 = 1 byte, 2 = 2 bytes, 3 = 4 bytes),
// bit 3 marks an array with an 8-bit count, bit 4 one with a 16-bit count.
enum : uint8_t {
  feSection = 0,
  feByte = 1,
  feWord = 2,
  feLongWord = 3,
  feArray8Of1 = 9,
  feArray8Of2 = 10,
  feArray8Of4 = 11,
  feArray16Of1 = 17,
  feArray16Of2 = 18,
  feArray16Of4 = 19,
  feUnset = 255,
};

// Element size in bytes of a type's size class (0 for none).
uint32_t FEElementSize(uint8_t itemType);
// The type has bit 3 or bit 4 set.
bool FEIsArrayType(uint8_t itemType);
// One of the type codes above.
bool FEIsValidType(uint8_t itemType);

// Sections nest at most this deep below the root; the writer refuses deeper
// trees and the reader drops deeper sections.
inline constexpr int kFEMaxDepth = 32;
// Longest byte string and wide string a parameter holds.
inline constexpr size_t kFEMaxString = 4096;
inline constexpr size_t kFEMaxWideString = 2048;
// The largest image the writer produces: positions and sizes in the image
// are 2-byte words.
inline constexpr size_t kFEMaxImage = 65535;

// A 10-byte extended-precision value, kept as its bytes so that they come
// back unchanged whatever the platform's long double is.
struct FEExtended {
  std::array<uint8_t, 10> Bytes{};
  static FEExtended FromLongDouble(long double value);
  long double ToLongDouble() const;
  bool operator==(const FEExtended&) const = default;
};

// GetRoot on an item whose topmost ancestor is not a root section.
class EIntfCastError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using FEIds = std::vector<uint8_t>;   // ids of a directory
using FEPath = std::vector<uint8_t>;  // ids, outermost first

// A seekable byte stream, as the image reader and writer need one.
class FEStream {
 public:
  virtual ~FEStream() = default;
  // Reads up to n bytes at the position; returns how many arrived.
  virtual size_t Read(void* buffer, size_t n) = 0;
  // Writes n bytes at the position (growing the stream); returns n.
  virtual size_t Write(const void* data, size_t n) = 0;
  virtual uint64_t Position() const = 0;
  // Any position is allowed; reading past the end gives nothing.
  virtual void Seek(uint64_t position) = 0;
  virtual uint64_t Size() const = 0;
  virtual void SetSize(uint64_t size) = 0;
};

// A stream over a byte string it holds.
class FEStringStream : public FEStream {
 public:
  FEStringStream() = default;
  explicit FEStringStream(std::string data) : data_(std::move(data)) {}
  size_t Read(void* buffer, size_t n) override;
  size_t Write(const void* data, size_t n) override;
  uint64_t Position() const override { return pos_; }
  void Seek(uint64_t position) override { pos_ = position; }
  uint64_t Size() const override { return data_.size(); }
  void SetSize(uint64_t size) override;
  const std::string& DataString() const { return data_; }

 private:
  std::string data_;
  uint64_t pos_ = 0;
};

class IFESection;
class IFERootSection;
class IFEParam;
class IFEItem;

using FEItemsArray = std::vector<std::shared_ptr<IFEItem>>;
using FESectionsArray = std::vector<std::shared_ptr<IFESection>>;
using FEParamsArray = std::vector<std::shared_ptr<IFEParam>>;

class IFEItem {
 public:
  virtual ~IFEItem() = default;
  virtual uint8_t GetId() const = 0;
  // The parent section; null for the root and for a detached item.
  virtual std::shared_ptr<IFESection> GetParent() const = 0;
  // The topmost ancestor as a root section; throws EIntfCastError when the
  // topmost item is not a root (a detached sub-section, for instance).
  virtual std::shared_ptr<IFERootSection> GetRoot() const = 0;
  virtual uint8_t GetItemType() const = 0;
  // Removes the item from its parent's directory (nothing when it has none).
  virtual void Detach() = 0;
  // A section deletes all its items; a parameter becomes unset.
  virtual void Clear() = 0;
};

// Used only by the owning section.
class IFEParentLink {
 public:
  virtual ~IFEParentLink() = default;
  virtual void ResetParent() = 0;
};

class IFEParam : public virtual IFEItem {
 public:
  virtual bool IsArray() const = 0;
  // No data or unset.
  virtual bool IsEmpty() const = 0;
  // Getters read the leading bytes and give 0 when fewer are stored.
  virtual int8_t GetShortInt() const = 0;
  virtual char GetChar() const = 0;
  virtual uint8_t GetByte() const = 0;
  virtual uint16_t GetWord() const = 0;
  virtual uint32_t GetLongWord() const = 0;
  virtual int32_t GetInteger() const = 0;
  virtual std::string GetString() const = 0;
  virtual std::u16string GetWideString() const = 0;
  virtual int64_t GetInt64() const = 0;
  virtual float GetSingle() const = 0;
  virtual double GetDouble() const = 0;
  virtual FEExtended GetExtended() const = 0;
  virtual uint32_t GetDataSize() const = 0;
  virtual uint32_t GetArrayCount() const = 0;
  virtual void SetShortInt(int8_t value) = 0;
  virtual void SetChar(char value) = 0;
  virtual void SetByte(uint8_t value) = 0;
  virtual void SetWord(uint16_t value) = 0;
  virtual void SetInteger(int32_t value) = 0;
  virtual void SetLongWord(uint32_t value) = 0;
  // At most kFEMaxString bytes are kept; type 9 under 256 bytes, else 17.
  virtual void SetString(std::string_view value) = 0;
  // At most kFEMaxWideString characters, UTF-16 little-endian; type 10
  // under 256 characters, else 18.
  virtual void SetWideString(std::u16string_view value) = 0;
  virtual void SetInt64(int64_t value) = 0;
  virtual void SetSingle(float value) = 0;
  virtual void SetDouble(double value) = 0;
  virtual void SetExtended(const FEExtended& value) = 0;
  // Count elements of the size class (1, 2 or 3 = 4 bytes) from data. The
  // type follows the size class and the count (8-bit count under 256
  // elements, else 16-bit); an invalid class or a count above 65535 is
  // refused (false, nothing changes).
  virtual bool SetArray(const void* data, uint32_t count, uint8_t sizeClass) = 0;
  // The stored bytes.
  virtual const std::string& Data() const = 0;
  // Copies GetDataSize() bytes into buffer.
  virtual void ReadData(void* buffer) const = 0;
};

class IFESection : public virtual IFEItem {
 public:
  virtual std::shared_ptr<IFEItem> GetItem(uint8_t id) const = 0;
  virtual std::shared_ptr<IFEItem> GetItemByPath(const FEPath& path) const = 0;
  // With create, a free id or one holding a parameter gets a new empty
  // section (the directory grows to id + 1).
  virtual std::shared_ptr<IFESection> FindSection(uint8_t id, bool create) = 0;
  virtual std::shared_ptr<IFESection> FindSectionByPath(const FEPath& path, bool create) = 0;
  // With create, a free id or one holding a section gets a new unset
  // parameter of itemType (0 is taken as 255); an existing parameter is
  // returned whatever its type.
  virtual std::shared_ptr<IFEParam> FindParameter(uint8_t id, bool create,
                                                  uint8_t itemType = feUnset) = 0;
  virtual std::shared_ptr<IFEParam> FindParameterByPath(const FEPath& path, bool create,
                                                        uint8_t itemType = feUnset) = 0;
  virtual bool ItemExists(uint8_t id) const = 0;
  virtual bool ItemExistsByPath(const FEPath& path) const = 0;
  virtual bool SectionExists(uint8_t id) const = 0;
  virtual bool SectionExistsByPath(const FEPath& path) = 0;
  virtual bool ParameterExists(uint8_t id) const = 0;
  virtual bool ParameterExistsByPath(const FEPath& path) = 0;
  // Frees the id (the directory keeps its length); ids beyond it are ignored.
  virtual void DeleteItem(uint8_t id) = 0;
  virtual void DeleteSections() = 0;
  virtual void DeleteParameters() = 0;
  virtual FEIds GetItemIds() const = 0;
  virtual FEIds GetSectionIds() const = 0;
  virtual FEIds GetParameterIds() const = 0;
  virtual FEItemsArray GetItems() const = 0;
  virtual FESectionsArray GetSections() const = 0;
  virtual FEParamsArray GetParameters() const = 0;
  // The number of directory slots (used and free).
  virtual size_t GetDirectoryLength() const = 0;

  // Setters create the parameter (replacing a sub-section of that id) and
  // store the value with the parameter's setter of the same name.
  virtual bool SetChar(uint8_t id, char value) = 0;
  virtual bool SetShortInt(uint8_t id, int8_t value) = 0;
  virtual bool SetByte(uint8_t id, uint8_t value) = 0;
  virtual bool SetWord(uint8_t id, uint16_t value) = 0;
  virtual bool SetLongWord(uint8_t id, uint32_t value) = 0;
  virtual bool SetInteger(uint8_t id, int32_t value) = 0;
  virtual bool SetInt64(uint8_t id, int64_t value) = 0;
  virtual bool SetString(uint8_t id, std::string_view value) = 0;
  virtual bool SetWideString(uint8_t id, std::u16string_view value) = 0;
  virtual bool SetSingle(uint8_t id, float value) = 0;
  virtual bool SetDouble(uint8_t id, double value) = 0;
  virtual bool SetExtended(uint8_t id, const FEExtended& value) = 0;
  // See IFEParam::SetArray; false (and nothing created) when refused.
  virtual bool SetArray(uint8_t id, const void* data, uint32_t count, uint8_t sizeClass) = 0;

  // Try-getters look only at the stored size, never the type; a failing one
  // leaves a non-string value untouched.
  virtual bool TryGetChar(uint8_t id, char& value) const = 0;
  virtual bool TryGetShortInt(uint8_t id, int8_t& value) const = 0;
  virtual bool TryGetByte(uint8_t id, uint8_t& value) const = 0;
  virtual bool TryGetWord(uint8_t id, uint16_t& value) const = 0;
  virtual bool TryGetLongWord(uint8_t id, uint32_t& value) const = 0;
  virtual bool TryGetInteger(uint8_t id, int32_t& value) const = 0;
  virtual bool TryGetInt64(uint8_t id, int64_t& value) const = 0;
  virtual bool TryGetString(uint8_t id, std::string& value) const = 0;
  virtual bool TryGetWideString(uint8_t id, std::u16string& value) const = 0;
  virtual bool TryGetSingle(uint8_t id, float& value) const = 0;
  virtual bool TryGetDouble(uint8_t id, double& value) const = 0;
  virtual bool TryGetExtended(uint8_t id, FEExtended& value) const = 0;

  virtual char GetChar(uint8_t id, char def) const = 0;
  virtual int8_t GetShortInt(uint8_t id, int8_t def) const = 0;
  virtual uint8_t GetByte(uint8_t id, uint8_t def) const = 0;
  virtual uint16_t GetWord(uint8_t id, uint16_t def) const = 0;
  virtual uint32_t GetLongWord(uint8_t id, uint32_t def) const = 0;
  virtual int32_t GetInteger(uint8_t id, int32_t def) const = 0;
  virtual int64_t GetInt64(uint8_t id, int64_t def) const = 0;
  virtual std::string GetString(uint8_t id, std::string_view def) const = 0;
  virtual std::u16string GetWideString(uint8_t id, std::u16string_view def) const = 0;
  virtual float GetSingle(uint8_t id, float def) const = 0;
  virtual double GetDouble(uint8_t id, double def) const = 0;
  virtual FEExtended GetExtended(uint8_t id, const FEExtended& def) const = 0;

  // The parameter's byte count, 0 when there is none.
  virtual uint32_t GetValueSize(uint8_t id) const = 0;
  virtual bool IsArray(uint8_t id) const = 0;
  virtual uint32_t GetArrayCount(uint8_t id) const = 0;
  // Copies the parameter's bytes into buffer; false when there is none.
  virtual bool ReadValue(uint8_t id, void* buffer) const = 0;
};

class IFERootSection : public virtual IFESection {
 public:
  // Writes the image at the stream's position. False (and nothing written)
  // when the tree does not fit the format; a null stream does nothing.
  virtual bool SaveToStream(FEStream* stream) = 0;
  // The image; false (and an empty image) when the tree does not fit.
  virtual bool SaveToString(std::string& image) = 0;
};

// Image writer and reader of one section.
class ISectionBufWrite {
 public:
  virtual ~ISectionBufWrite() = default;
  // Writes the section, its values and its sub-sections with its HeaderLen at
  // pos (a buffer of kFEMaxImage bytes) and returns the end, or 0 when any
  // part of it does not fit the format (the buffer then holds nothing useful).
  virtual uint32_t WriteToBuffer(uint8_t* buffer, uint16_t parentPos, uint32_t pos) = 0;
  // Replaces the content by the section at the stream's position; base is
  // the stream position of image position 0.
  virtual void LoadFromStream(FEStream& stream, uint16_t expectedParentPos, uint64_t base) = 0;
};

// Image writer and reader of one parameter.
class IValueBufWrite {
 public:
  virtual ~IValueBufWrite() = default;
  // Inline for types 1, 2, 255; otherwise size is the bytes in the value area.
  virtual void GetInlineInfo(bool& isInline, uint32_t& size) const = 0;
  // The count (none for type 3) and the data bytes.
  virtual void WriteTo(uint8_t* buffer) const = 0;
  // The inline value into the entry's Field (entry bytes 2-3).
  virtual void WriteInline(uint8_t* entry) const = 0;
  // Reads the value from a section header (header byte 0 at image position
  // headerStart, the check byte at headerEnd - 1). True when the value was
  // taken (inline, unset, or its bytes lie wholly before the check byte, in
  // which case [first, last) is the image range they used); false, with the
  // parameter cleared, when it does not fit or the type is unknown.
  // The parameter takes the entry's item type.
  virtual bool ReadFrom(uint8_t itemType, const uint8_t* header, uint8_t fieldLo,
                        uint8_t fieldHi, uint32_t headerStart, uint32_t headerEnd,
                        uint32_t& first, uint32_t& last) = 0;
};

// A new, empty root section (id 0, no parent, no stream).
std::shared_ptr<IFERootSection> NewFERootSection();

// Items of a type this program cannot interpret (the module may know more
// types than the ones above) are kept as raw items when their entry points
// into the section's value area: the item keeps the entry's type, Data() is
// the bytes from that point to the next value, and the writer puts them back
// in their place, so an image goes through read and write unchanged. Such an
// entry that points elsewhere is dropped, as damage is.
//
// Builds a root from the image at the stream's position. Always gives a root:
// an unreadable image gives an empty or partial tree (see LoadFERootSectionChecked).
// With keepStream the root stays bound to the stream and writes itself back
// into it (emptied first) when destroyed; with ownsStream it then deletes it.
std::shared_ptr<IFERootSection> LoadFERootSection(FEStream* stream, bool keepStream = false,
                                                  bool ownsStream = false);
std::shared_ptr<IFERootSection> LoadFERootSection(std::string_view image);

// What reading an image left out, or took otherwise than the image has it:
// a section (its path), a parameter (the path of its section and its id), or
// the bytes after the root's end (their count in Trailing, Section empty).
// Repeated: the entry was read whole, but a later entry of its section gives
// the same id and takes its place.
struct FESkipped {
  FEPath Section;
  bool Parameter = false;
  uint8_t Id = 0;
  uint32_t Trailing = 0;
  bool Repeated = false;
  bool operator==(const FESkipped&) const = default;
};

// As LoadFERootSection over a string, and tells whether the image read whole:
// writing the tree back gives exactly the bytes that were read. Anything
// else loses something on its way back into an image: a section, entry or
// value that was not accepted; an entry whose id a later entry of the same
// section takes again (the later one replaces it); an inline field with
// bytes its type does not keep (the high byte of a type-1 value, any of a
// type-255 one); a section laid out otherwise than the writer lays it out
// (entries not in id order, spare or reordered value bytes, a gap before a
// sub-section); bytes after the root's end. skipped (when given) gets each
// of these once, roughly in the order met: the earlier entry of a repeated
// id, the section whose layout differs.
bool LoadFERootSectionChecked(std::string_view image, std::shared_ptr<IFERootSection>& root,
                              std::vector<FESkipped>* skipped = nullptr);

}  // namespace zem
