/*
 * Reads and writes the routes section of a configuration image held as hex text. Parse follows the
 * table of route block positions, reads each block's variants and three running end bytes per
 * variant, and splits that variant's references into its three frame lists. Each reference gets
 * its own FrameList record, and a record already decoded for the same position is copied instead
 * of being decoded again. Serialize checks the model with CanSerialize and then places the frames
 * after all route blocks. It rewrites each route's block position to lie directly after the
 * previous block, then writes the references, the frames and the check byte. A frame record's Id
 * serves as its image position, so layout overwrites it.
 */
#include "controller/RCRoutes.h"

#include <stdexcept>

#include "core/ImageFields.h"

namespace zem {

namespace {

using image_fields::Fits;
using image_fields::IsWritableText;

// Id keeps the image position, which FindById matches when the same position is named again.
TFrameStore DecodeFrame(std::string_view image, int f) {
  TFrameStore store;
  store.Id = f;
  TZemRouteFrame& frame = store.Frame;
  // Bits 6 and 7 of the first byte are not kept; Serialize writes them as 0.
  const int b = ReadImageByte(image, f);
  frame.Bits4to5 = (b & 0x30) >> 4;
  frame.Bits0to3 = b & 0x0F;
  frame.Word1 = ReadImageWord(image, f + 1);
  frame.Word3 = ReadImageWord(image, f + 3);
  frame.Byte5 = ReadImageByte(image, f + 5);
  frame.Byte6 = ReadImageByte(image, f + 6);
  frame.Byte7 = ReadImageByte(image, f + 7);
  image_fields::ReadFrameTexts(image, f, frame.SendText, frame.AnswerText);
  return store;
}

int ReferenceCount(const TZemRouteWithVariants& route) {
  int n = 0;
  for (const TZemRoute& v : route.Variants)
    for (const TIntArray& list : v.Frames) n += static_cast<int>(list.size());
  return n;
}

}  // namespace

// ---- TZemRouteFrameList ----

int TZemRouteFrameList::AddCopy(const TFrameStore& store) {
  items_.push_back(std::make_unique<TFrameStore>(store));
  return Count() - 1;
}

// Marked records are skipped, so a deleted frame is never reused by Parse.
TFrameStore* TZemRouteFrameList::FindById(int32_t AId) {
  for (const auto& item : items_)
    if (item->Deleted == 0 && item->Id == AId) return item.get();
  return nullptr;
}

void TZemRouteFrameList::CopyFrom(const TZemRouteFrameList& other) {
  if (&other == this) return;
  Clear();
  for (const auto& item : other.items_) AddCopy(*item);
}

TFrameStore* TZemRouteFrameList::GetFrame(int index) {
  if (index < 0 || index >= Count()) return nullptr;
  return items_[static_cast<size_t>(index)].get();
}

const TFrameStore* TZemRouteFrameList::GetFrame(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return items_[static_cast<size_t>(index)].get();
}

void TZemRouteFrameList::Delete(int index) {
  if (index < 0 || index >= Count())
    throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
  items_.erase(items_.begin() + index);
}

int TZemRouteFrameList::FrameSize(const TFrameStore& store) {
  return 10 + static_cast<int>(store.Frame.SendText.size() / 2) + static_cast<int>(store.Frame.AnswerText.size() / 2);
}

int TZemRouteFrameList::TotalSize() const {
  int total = 0;
  for (const auto& item : items_)
    if (item->Deleted == 0) total += FrameSize(*item);
  return total;
}

void TZemRouteFrameList::AssignPositions(int start) {
  int position = start;
  for (const auto& item : items_) {
    if (item->Deleted != 0) continue;
    // The new position replaces the Id from Parse, so FindById afterwards matches layout
    // positions.
    item->Id = position;
    position += FrameSize(*item);
  }
}

// ---- TZemRoutes ----

std::unique_ptr<TZemRoutes> TZemRoutes::CreateCopy(const TZemRoutes& source) {
  auto copy = std::make_unique<TZemRoutes>(0);
  copy->Assign(source);
  return copy;
}

void TZemRoutes::Assign(const TZemRoutes& source) {
  if (&source == this) return;
  Routes = source.Routes;  // vectors copy their variants and index lists
  Position = source.Position;
  FrameList.CopyFrom(source.FrameList);
}

void TZemRoutes::Clear() {
  Routes.clear();
  FrameList.Clear();
}

int TZemRoutes::RouteSize(int g) {
  // at throws std::out_of_range for a g outside Routes.
  TZemRouteWithVariants& route = Routes.at(static_cast<size_t>(g));
  // Each variant takes one channel byte and three end bytes, and each reference takes one word.
  // Example: 2 variants, 5 references give 1 + 8 + 10 = 19.
  route.Size = 1 + 4 * static_cast<int>(route.Variants.size()) + 2 * ReferenceCount(route);
  return route.Size;
}

// Besides summing, this refreshes every route's Size, which Serialize uses to place each block
// after the previous one.
int TZemRoutes::HeaderSize() {
  int size = 1 + 2 * RouteCount();
  for (int g = 0; g < RouteCount(); ++g) size += RouteSize(g);
  return size;
}

int TZemRoutes::Size() { return HeaderSize() + FrameList.TotalSize() + 1; }

bool TZemRoutes::Parse(std::string_view image) {
  // Unlike Routes, which is reassigned below, FrameList is emptied first, so earlier records never
  // mix with the new ones.
  FrameList.Clear();
  try {
    const int count = ReadImageByte(image, Position);
    Routes.assign(static_cast<size_t>(count), TZemRouteWithVariants{});
    // A count of 0 returns false with Routes left empty.
    if (count == 0) return false;
    for (int g = 0; g < count; ++g) {
      TZemRouteWithVariants& route = Routes[static_cast<size_t>(g)];
      // Block positions are taken as stored; they need not be consecutive.
      const int q = ReadImageWord(image, Position + 1 + 2 * g);
      route.Position = q;
      const int r = ReadImageByte(image, q);
      route.Variants.assign(static_cast<size_t>(r), TZemRoute{});
      int k = q + 1 + 4 * r;
      // The running count c starts again for each route, since end bytes count within one route.
      int c = 0;
      for (int i = 0; i < r; ++i) {
        TZemRoute& variant = route.Variants[static_cast<size_t>(i)];
        const int b = ReadImageByte(image, q + 1 + i);
        variant.Channel = b & 0x3F;
        variant.SubChannel = b >> 6;
        const int e0 = ReadImageByte(image, q + 1 + r + 3 * i);
        const int e1 = ReadImageByte(image, q + 2 + r + 3 * i);
        const int e2 = ReadImageByte(image, q + 3 + r + 3 * i);
        // Worked example with c = 0: e0 = 1, e1 = 1, e2 = 4 give l0 = 2, l1 = 1 + 1 - 2 = 0, t =
        // 5, l2 = 3. With c = 0 an end byte of 0xFF gives 256, which the checks turn into 0.
        int l0 = e0 + 1 - c;
        if (l0 == 256) l0 = 0;
        int l1 = e1 + 1 - l0 - c;
        if (l1 == 256) l1 = 0;
        int t = e2 + 1 - c;
        if (t == 256) t = 0;
        const int l2 = t - l0 - l1;
        // Stops without reading references; routes and records decoded so far stay.
        if (l0 < 0 || l1 < 0 || l2 < 0) return false;
        // c grows by the variant's whole reference count, matching Serialize, which counts across
        // variants of the route.
        c += t;
        variant.Frames[0].assign(static_cast<size_t>(l0), 0);
        variant.Frames[1].assign(static_cast<size_t>(l1), 0);
        variant.Frames[2].assign(static_cast<size_t>(l2), 0);
        for (int n = 0; n < t; ++n) {
          const int f = ReadImageWord(image, k);
          k += 2;
          // A position named again is not decoded again, but each reference
          // gets a record of its own.
          const TFrameStore* known = FrameList.FindById(f);
          // The copy keeps Id equal to f, and the conditional builds the record before AddCopy
          // appends it.
          const int index = FrameList.AddCopy(known ? TFrameStore(*known) : DecodeFrame(image, f));
          // References fill list 0, then 1, then 2. With l0 = 2, l1 = 0, references 0 and 1 go to
          // list 0 and 2 to 4 to list 2.
          if (n < l0) variant.Frames[0][static_cast<size_t>(n)] = index;
          else if (n < l0 + l1) variant.Frames[1][static_cast<size_t>(n - l0)] = index;
          else variant.Frames[2][static_cast<size_t>(n - l0 - l1)] = index;
        }
      }
    }
    return true;
  } catch (const EImageConvertError&) {
    return false;
  }
}

bool TZemRoutes::CanSerialize(const std::string& image) {
  // The route count is one byte, and Position must not be negative.
  if (Position < 0 || RouteCount() > 255) return false;
  for (const TZemRouteWithVariants& route : Routes) {
    if (route.Variants.size() > 255 || ReferenceCount(route) > 255) return false;
    for (const TZemRoute& v : route.Variants) {
      // Each field must fit the bits it gets in its image byte.
      if (!Fits(v.Channel, 0x3F) || !Fits(v.SubChannel, 3)) return false;
      for (const TIntArray& list : v.Frames)
        for (int index : list) {
          const TFrameStore* store = FrameList.GetFrame(index);
          if (store == nullptr || store->Deleted != 0) return false;
        }
    }
  }
  for (int i = 0; i < FrameList.Count(); ++i) {
    const TFrameStore& store = *FrameList.GetFrame(i);
    if (store.Deleted != 0) continue;
    const TZemRouteFrame& f = store.Frame;
    if (!Fits(f.Bits4to5, 3) || !Fits(f.Bits0to3, 15) || !Fits(f.Word1, 0xFFFF) || !Fits(f.Word3, 0xFFFF) ||
        !Fits(f.Byte5, 255) || !Fits(f.Byte6, 255) || !Fits(f.Byte7, 255))
      return false;
    if (!IsWritableText(f.SendText) || !IsWritableText(f.AnswerText)) return false;
  }
  // Positions are words and the image needs two hex digits per byte up to end.
  const long long end = static_cast<long long>(Position) + Size();
  if (end > 65536) return false;
  return static_cast<long long>(image.size()) >= 2 * end;
}

bool TZemRoutes::Serialize(std::string& image) {
  if (!CanSerialize(image)) return false;
  // HeaderSize here also refreshes every route's Size before the block positions below depend on
  // them.
  FrameList.AssignPositions(Position + HeaderSize());

  const int count = RouteCount();
  WriteImageByte(image, Position, count);
  for (int g = 0; g < count; ++g) {
    TZemRouteWithVariants& route = Routes[static_cast<size_t>(g)];
    // Blocks follow the pointer table back to back. Example: P = 100 with 2 routes puts block 0 at
    // 105; if its Size is 19, block 1 starts at 124.
    route.Position = g == 0 ? Position + 1 + 2 * count
                            : Routes[static_cast<size_t>(g - 1)].Position + Routes[static_cast<size_t>(g - 1)].Size;
    // Stores route g's Size for the next route's position.
    RouteSize(g);
    WriteImageWord(image, Position + 1 + 2 * g, route.Position);
    const int q = route.Position;
    const int r = static_cast<int>(route.Variants.size());
    WriteImageByte(image, q, r);
    int k = q + 1 + 4 * r;
    int c = 0;
    for (int i = 0; i < r; ++i) {
      const TZemRoute& v = route.Variants[static_cast<size_t>(i)];
      WriteImageByte(image, q + 1 + i, v.Channel | (v.SubChannel << 6));
      for (int j = 0; j < 3; ++j) {
        // c runs across the three lists and all variants of the route. Lists of sizes 2, 0, 3 with
        // c = 0 write 1, 1, 4, which Parse reads back as the same lengths.
        c += static_cast<int>(v.Frames[static_cast<size_t>(j)].size());
        // The running count minus one; a count of 0 gives 0xFF.
        WriteImageByte(image, q + 1 + r + 3 * i + j, static_cast<uint32_t>(c - 1));
      }
      // References go out list by list, the order in which Parse splits them.
      for (const TIntArray& list : v.Frames)
        for (int index : list) {
          // Id is the position AssignPositions gave this record.
          WriteImageWord(image, k, FrameList.GetFrame(index)->Id);
          k += 2;
        }
    }
  }

  for (int i = 0; i < FrameList.Count(); ++i) {
    const TFrameStore& store = *FrameList.GetFrame(i);
    if (store.Deleted != 0) continue;
    const TZemRouteFrame& frame = store.Frame;
    const int f = store.Id;
    // Rebuilds the first byte from its two fields; both fit, as CanSerialize checked.
    WriteImageByte(image, f, (frame.Bits4to5 << 4) | frame.Bits0to3);
    WriteImageWord(image, f + 1, frame.Word1);
    WriteImageWord(image, f + 3, frame.Word3);
    WriteImageByte(image, f + 5, frame.Byte5);
    WriteImageByte(image, f + 6, frame.Byte6);
    WriteImageByte(image, f + 7, frame.Byte7);
    image_fields::WriteFrameTexts(image, f, frame.SendText, frame.AnswerText);
  }

  // The check byte is written over the Size bytes from Position.
  return image_fields::WriteClosingCheck(image, Position, Size());
}

}  // namespace zem
