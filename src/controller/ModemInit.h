#pragma once
// Modem start-up section of the RC configuration image: the scripts by which
// the controller brings up its modem. A script is a set of start-up variants,
// each naming its channel and SIM card and listing, in playing order, indexes
// into one shared frame list. The same list is the data model of the
// configurator's start-up template editor.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "core/ImageHex.h"
#include "platform/BuildConfig.h"

namespace zem {

// One exchange with the modem. Times are in steps of 50 ms.
struct TModemInitFrame {
  int32_t Disconnect = 0;  // image: 1 byte
  int32_t PauseOn = 0;     // image: 1 byte
  int32_t Timeout = 0;     // image: 2 bytes, little-endian
  int32_t Pause = 0;       // image: 2 bytes, little-endian
  int32_t Repeats = 0;     // image: 1 byte
  int32_t Limit = 0;       // image: 1 byte
  std::string SendText;    // hex digits, two per byte, at most 255 bytes
  std::string AnswerText;  // hex digits, two per byte, at most 255 bytes
  // The configurator's record carries a ninth number that nothing reads or
  // writes; the updater's record has none.
  [[no_unique_address]] std::conditional_t<kConfiguratorBuild, int32_t, std::monostate> Reserved{};

  bool operator==(const TModemInitFrame&) const = default;
};

// A frame as the list keeps it.
struct TModemInitFrameStore {
  TModemInitFrame Frame;
  int32_t Position = 0;  // image position; set on read and on layout
  int32_t Deleted = 0;   // non-zero: kept in the list, left out of the image

  bool operator==(const TModemInitFrameStore&) const = default;
};

struct TModemInitVariant {
  int32_t Channel = 0;  // 0 main, 1 additional (4 bits in the image)
  int32_t SimCard = 0;  // 0 current, 1, 2, 15 next (4 bits in the image)
  TIntArray Frames;     // indexes into the frame list, in playing order

  bool operator==(const TModemInitVariant&) const = default;
};

using TModemInitVariantArray = std::vector<TModemInitVariant>;

// Ordered list of owned frame records. Indexes are list positions from 0 and
// are what variants store, so frames are never reordered while variants refer
// to them. A record's address stays valid until it is deleted.
class TModemInitFrameList {
 public:
  TModemInitFrameList() = default;
  TModemInitFrameList(const TModemInitFrameList&) = delete;
  TModemInitFrameList& operator=(const TModemInitFrameList&) = delete;
  TModemInitFrameList(TModemInitFrameList&&) = default;
  TModemInitFrameList& operator=(TModemInitFrameList&&) = default;

  int Count() const { return static_cast<int>(items_.size()); }

  // Appends a new copy of store (texts, position and mark included) and
  // returns its index.
  int AddCopy(const TModemInitFrameStore& store);
  // Clears this list, then appends a copy of every record of other, in order,
  // marked ones included.
  void CopyFrom(const TModemInitFrameList& other);
  // The record at index, or nullptr when index is not in the list.
  TModemInitFrameStore* GetFrame(int index);
  const TModemInitFrameStore* GetFrame(int index) const;
  // The record at index; throws std::out_of_range when index is not in the list.
  TModemInitFrameStore& Items(int index);
  const TModemInitFrameStore& Items(int index) const;

  // Removes and frees the record at index (later indexes move down by one);
  // throws std::out_of_range when index is not in the list.
  void Delete(int index);
  void Clear() { items_.clear(); }

  // 10 + the byte counts of both texts.
  static int FrameSize(const TModemInitFrameStore& store);
  // Sum of FrameSize over the records that are not marked deleted.
  int TotalSize() const;
  // Gives each unmarked record, in order, the position start + the sizes of
  // the unmarked records before it. Marked records keep their position.
  void AssignPositions(int start);

  // The start-up template editor's delete: marks record index deleted (all
  // bits set) so that every other index stays valid; nothing when there is
  // no such record.
  template <bool B = kConfiguratorBuild>
    requires B
  void MarkDeleted(int index) {
    if (TModemInitFrameStore* store = GetFrame(index)) store->Deleted = -1;
  }

 private:
  std::vector<std::unique_ptr<TModemInitFrameStore>> items_;
};

// The section. Layout at Position P, V variants, N frame references in all:
//   P                 V
//   P + 1 + 2i        variant i: Channel in bits 0-3, SimCard in bits 4-7
//   P + 2 + 2i        references of variants 0..i together minus 1 (0xFF: none)
//   P + 1 + 2V + 2k   reference k: image position of the frame (word)
//   ...               frames: Disconnect, PauseOn, Timeout(2), Pause(2),
//                     Repeats, Limit, s, a, s send bytes, a answer bytes
//   P + S - 1         check byte: 255 - sum of the S - 1 bytes before it
class TModemInitialization {
 public:
  explicit TModemInitialization(int32_t position = 0) : Position(position) {}
  // Position 0, an empty list, then Assign from source.
  static std::unique_ptr<TModemInitialization> CreateCopy(const TModemInitialization& source);

  TModemInitialization(const TModemInitialization&) = delete;
  TModemInitialization& operator=(const TModemInitialization&) = delete;

  // Variants (with their own index arrays), Position and a copy of the frame list.
  void Assign(const TModemInitialization& source);
  // Empties Variants and FrameList; Position stays.
  void Clear();

  // What Parse found at Position.
  enum class TParseResult : uint8_t {
    Parsed,      // one variant or more, all read
    NoVariants,  // a well-formed section of no variants (its count byte 0)
    Damaged,     // a byte that is not hex, a count that comes out negative,
                 // or a section that runs past the end of the image
  };

  // Decodes the section at Position, appending one frame record per reference
  // to FrameList (give an object whose list is empty). With NoVariants the
  // frame list is not touched; with Damaged what was decoded up to the fault
  // stays. Never throws.
  TParseResult Parse(std::string_view image);

  // Lays out FrameList after the header and writes the whole section, check
  // byte included, over image at Position (the text keeps its length).
  // Writes nothing and returns false when the section cannot be expressed in
  // the format: more than 255 variants or 255 references in all, a reference
  // to no frame or to a deleted one, a channel or SIM card above 15, a text
  // that is not whole hex bytes or longer than 255 bytes, a section that would
  // reach position 65536, or an image too short to hold it.
  bool Serialize(std::string& image);

  // 1 + 2V + 2N.
  int HeaderSize() const;
  // HeaderSize + FrameList.TotalSize + 1: the section length, check byte included.
  int Size() const;

  int32_t Position = 0;
  TModemInitVariantArray Variants;
  TModemInitFrameList FrameList;

 private:
  int ReferenceCount() const;
  bool CanSerialize(const std::string& image) const;
};

}  // namespace zem
