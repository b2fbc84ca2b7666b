#pragma once
// Routes section of the RC configuration image. A route tells the controller
// how to reach a device that does not sit directly on one of its channels:
// it has one or more variants, each naming a channel and a sub-channel and
// holding three lists of frames (indexes into one shared frame list).
//
// Layout at Position P, G routes:
//   P                 G
//   P + 1 + 2g        image position of route g's block (word)
//   route block at Q, R variants, T references in all:
//     Q                     R
//     Q + 1 + i             variant i: Channel in bits 0-5, SubChannel in 6-7
//     Q + 1 + R + 3i + j    references of the route up to the end of list j
//                           of variant i, minus 1 (0xFF: none)
//     Q + 1 + 4R + 2k       reference k: image position of the frame (word)
//   frames: bits byte, Word1, Word3, Byte5, Byte6, Byte7, s, a, s send bytes,
//           a answer bytes
//   P + S - 1         check byte: 255 - sum of the S - 1 bytes before it

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/ImageHex.h"

namespace zem {

struct TZemRouteFrame {
  int32_t Bits4to5 = 0;    // bits 4-5 of the first byte
  int32_t Bits0to3 = 0;    // bits 0-3 of the first byte
  int32_t Word1 = 0;
  int32_t Word3 = 0;
  int32_t Byte5 = 0;
  int32_t Byte7 = 0;
  int32_t Byte6 = 0;
  std::string SendText;    // hex digits, at most 255 bytes
  std::string AnswerText;  // hex digits, at most 255 bytes

  bool operator==(const TZemRouteFrame&) const = default;
};

// A frame as the list keeps it.
struct TFrameStore {
  TZemRouteFrame Frame;
  int32_t Id = 0;       // image position; set on read and on layout
  int32_t Deleted = 0;  // non-zero: kept in the list, left out of the image

  bool operator==(const TFrameStore&) const = default;
};

// One variant of a route.
struct TZemRoute {
  int32_t Channel = 0;     // 6 bits in the image
  int32_t SubChannel = 0;  // 2 bits in the image
  std::array<TIntArray, 3> Frames;

  bool operator==(const TZemRoute&) const = default;
};

using TZemRouteArray = std::vector<TZemRoute>;

struct TZemRouteWithVariants {
  TZemRouteArray Variants;
  int32_t Position = 0;  // image position of the route's block
  int32_t Size = 0;      // block length, set by RouteSize

  bool operator==(const TZemRouteWithVariants&) const = default;
};

using TZemRouteWithVariantsArray = std::vector<TZemRouteWithVariants>;

// Ordered list of owned frame records; indexes are list positions from 0.
class TZemRouteFrameList {
 public:
  TZemRouteFrameList() = default;
  TZemRouteFrameList(const TZemRouteFrameList&) = delete;
  TZemRouteFrameList& operator=(const TZemRouteFrameList&) = delete;

  int Count() const { return static_cast<int>(items_.size()); }
  int AddCopy(const TFrameStore& store);
  // The first unmarked record whose Id is AId, or nullptr.
  TFrameStore* FindById(int32_t AId);
  void CopyFrom(const TZemRouteFrameList& other);
  // The record at index, nullptr when index is not in the list.
  TFrameStore* GetFrame(int index);
  const TFrameStore* GetFrame(int index) const;
  void Delete(int index);  // throws std::out_of_range outside the list
  void Clear() { items_.clear(); }

  static int FrameSize(const TFrameStore& store);
  int TotalSize() const;
  void AssignPositions(int start);

 private:
  std::vector<std::unique_ptr<TFrameStore>> items_;
};

class TZemRoutes {
 public:
  explicit TZemRoutes(int32_t position = 0) : Position(position) {}
  static std::unique_ptr<TZemRoutes> CreateCopy(const TZemRoutes& source);
  TZemRoutes(const TZemRoutes&) = delete;
  TZemRoutes& operator=(const TZemRoutes&) = delete;

  void Assign(const TZemRoutes& source);
  void Clear();

  int RouteCount() const { return static_cast<int>(Routes.size()); }
  // 1 + 4R + 2T of route g, also stored in its Size.
  int RouteSize(int g);
  int HeaderSize();
  int Size();

  // Decodes the section at Position. False when the route count is 0, a byte
  // is not hex, a list length comes out negative, or anything the section
  // names lies past the end of image; what was decoded up to then stays.
  // Never throws.
  bool Parse(std::string_view image);
  // Lays out and writes the whole section at Position. Writes nothing and
  // returns false when the section cannot be expressed in the format: more
  // than 255 routes, variants in a route or references in a route; a
  // reference to no frame or to a deleted one; a field wider than its place;
  // a text that is not whole hex bytes or longer than 255 bytes; a section
  // reaching position 65536; an image text too short to hold it.
  bool Serialize(std::string& image);
  // Whether Serialize would write.
  bool CanSerialize(const std::string& image);

  int32_t Position = 0;
  TZemRouteWithVariantsArray Routes;
  TZemRouteFrameList FrameList;
};

}  // namespace zem
