/*
 * Reads and writes the modem start-up section of a configuration image held as hex text, two
 * digits per byte. Parse reads the variant count and, for each variant, its channel/SIM byte and a
 * running reference count; it then decodes every referenced frame into a record of its own,
 * appends it to FrameList and stores the record's index in the variant. Serialize checks the model
 * with CanSerialize and lays out the unmarked frames right after the header. It then writes the
 * header and the references from those new positions, then the frames and the check byte. Size
 * depends on both Variants and FrameList, so it is only meaningful once both are final.
 */
#include "controller/ModemInit.h"

#include <stdexcept>

#include "core/ImageFields.h"

namespace zem {

namespace {

using image_fields::IsWritableText;

// Reads the frame at image position f.
TModemInitFrameStore DecodeFrame(std::string_view image, int f) {
  // Position keeps the image position the frame was read from; Deleted starts at 0 so the record
  // takes part in sizing and layout.
  TModemInitFrameStore store;
  store.Position = f;
  store.Deleted = 0;
  TModemInitFrame& frame = store.Frame;
  // Byte offsets 0 to 7 follow the frame layout; the texts and their two length bytes come after
  // these eight bytes.
  frame.Disconnect = ReadImageByte(image, f);
  frame.PauseOn = ReadImageByte(image, f + 1);
  frame.Timeout = ReadImageWord(image, f + 2);
  frame.Pause = ReadImageWord(image, f + 4);
  frame.Repeats = ReadImageByte(image, f + 6);
  frame.Limit = ReadImageByte(image, f + 7);
  image_fields::ReadFrameTexts(image, f, frame.SendText, frame.AnswerText);
  return store;
}

}  // namespace

// ---- TModemInitFrameList ----

int TModemInitFrameList::AddCopy(const TModemInitFrameStore& store) {
  // The returned index is the record's list position; it stays valid until an earlier record is
  // removed with Delete.
  items_.push_back(std::make_unique<TModemInitFrameStore>(store));
  return Count() - 1;
}

void TModemInitFrameList::CopyFrom(const TModemInitFrameList& other) {
  // Without this guard Clear would empty the source before anything was copied.
  if (&other == this) return;
  Clear();
  for (const auto& item : other.items_) AddCopy(*item);
}

TModemInitFrameStore* TModemInitFrameList::GetFrame(int index) {
  // Negative or past-the-end indexes give nullptr, where Items throws instead.
  if (index < 0 || index >= Count()) return nullptr;
  return items_[static_cast<size_t>(index)].get();
}

const TModemInitFrameStore* TModemInitFrameList::GetFrame(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return items_[static_cast<size_t>(index)].get();
}

TModemInitFrameStore& TModemInitFrameList::Items(int index) {
  if (TModemInitFrameStore* store = GetFrame(index)) return *store;
  throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
}

const TModemInitFrameStore& TModemInitFrameList::Items(int index) const {
  if (const TModemInitFrameStore* store = GetFrame(index)) return *store;
  throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
}

void TModemInitFrameList::Delete(int index) {
  if (index < 0 || index >= Count())
    throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
  // Every later record moves down one place, so a variant index above index now names the next
  // record.
  items_.erase(items_.begin() + index);
}

int TModemInitFrameList::FrameSize(const TModemInitFrameStore& store) {
  // Texts hold two hex digits per byte, so size / 2 is the byte count. Example: SendText of 8
  // digits (4 bytes) and AnswerText of 4 digits (2 bytes) give 10 + 4 + 2 = 16.
  return 10 + static_cast<int>(store.Frame.SendText.size() / 2) +
         static_cast<int>(store.Frame.AnswerText.size() / 2);
}

int TModemInitFrameList::TotalSize() const {
  int total = 0;
  for (const auto& item : items_)
    if (item->Deleted == 0) total += FrameSize(*item);
  return total;
}

// Example: start 20 and records of sizes 16, (marked), 12 give positions 20, the marked one
// unchanged, then 36.
void TModemInitFrameList::AssignPositions(int start) {
  int position = start;
  for (const auto& item : items_) {
    if (item->Deleted != 0) continue;
    item->Position = position;
    position += FrameSize(*item);
  }
}

// ---- TModemInitialization ----

std::unique_ptr<TModemInitialization> TModemInitialization::CreateCopy(
    const TModemInitialization& source) {
  // The Position given here is overwritten by Assign.
  auto copy = std::make_unique<TModemInitialization>(0);
  copy->Assign(source);
  return copy;
}

void TModemInitialization::Assign(const TModemInitialization& source) {
  if (&source == this) return;
  Variants = source.Variants;  // vectors copy their index arrays
  Position = source.Position;
  // Each record is copied, so the two objects share no frame.
  FrameList.CopyFrom(source.FrameList);
}

void TModemInitialization::Clear() {
  Variants.clear();
  FrameList.Clear();
}

int TModemInitialization::ReferenceCount() const {
  int n = 0;
  // Counts references, not distinct frames: a frame named twice counts twice.
  for (const auto& variant : Variants) n += static_cast<int>(variant.Frames.size());
  return n;
}

int TModemInitialization::HeaderSize() const {
  // One count byte, two bytes per variant and a word per reference. Example: 2 variants with 3
  // references in all give 1 + 4 + 6 = 11.
  return 1 + 2 * static_cast<int>(Variants.size()) + 2 * ReferenceCount();
}

// The trailing 1 is the check byte.
int TModemInitialization::Size() const { return HeaderSize() + FrameList.TotalSize() + 1; }

TModemInitialization::TParseResult TModemInitialization::Parse(std::string_view image) {
  // Only Variants is reset; FrameList is appended to.
  Variants.clear();
  try {
    const int v = ReadImageByte(image, Position);
    // Resizing comes before the zero test, so NoVariants leaves Variants empty.
    Variants.resize(static_cast<size_t>(v));
    if (v == 0) return TParseResult::NoVariants;
    // r walks the reference words, which start right after the V two-byte variant entries and
    // continue across all variants.
    int r = Position + 1 + 2 * v;
    int c = 0;
    for (int i = 0; i < v; ++i) {
      TModemInitVariant& variant = Variants[static_cast<size_t>(i)];
      const int b = ReadImageByte(image, Position + 1 + 2 * i);
      variant.Channel = b & 0x0F;
      variant.SimCard = (b & 0xF0) >> 4;
      const int e = ReadImageByte(image, Position + 2 + 2 * i);
      // e is the running total of references through this variant, minus 1. Example: first variant
      // e = 1 gives n = 2 and c = 2; a second with e = 4 gives n = 3.
      const int n = (e == 0xFF) ? 0 : e + 1 - c;
      // An end byte smaller than the references already counted cannot be a valid count.
      if (n < 0) return TParseResult::Damaged;
      variant.Frames.assign(static_cast<size_t>(n), 0);
      for (int k = 0; k < n; ++k) {
        const int f = ReadImageWord(image, r);
        r += 2;
        // Every reference gets a record of its own, also when two name one
        // position.
        variant.Frames[static_cast<size_t>(k)] = FrameList.AddCopy(DecodeFrame(image, f));
      }
      c += n;
    }
    return TParseResult::Parsed;
  } catch (const EImageConvertError&) {
    return TParseResult::Damaged;
  }
}

bool TModemInitialization::CanSerialize(const std::string& image) const {
  // Count fields are single bytes and Position must not be negative.
  if (Position < 0 || Variants.size() > 255 || ReferenceCount() > 255) return false;
  for (const auto& variant : Variants) {
    if (variant.Channel < 0 || variant.Channel > 15 || variant.SimCard < 0 || variant.SimCard > 15)
      return false;
    for (int index : variant.Frames) {
      const TModemInitFrameStore* store = FrameList.GetFrame(index);
      // A reference must name an existing, unmarked record, because only those get a position.
      if (store == nullptr || store->Deleted != 0) return false;
    }
  }
  for (int i = 0; i < FrameList.Count(); ++i) {
    const TModemInitFrameStore& store = FrameList.Items(i);
    if (store.Deleted != 0) continue;
    if (!IsWritableText(store.Frame.SendText) || !IsWritableText(store.Frame.AnswerText)) return false;
  }
  // Positions are written as 16-bit words, so the section must end by 65536; the text needs two
  // hex digits per byte up to end.
  const long long end = static_cast<long long>(Position) + Size();  // one past the check byte
  if (end > 65536) return false;
  return static_cast<long long>(image.size()) >= 2 * end;
}

bool TModemInitialization::Serialize(std::string& image) {
  if (!CanSerialize(image)) return false;
  // Positions must be assigned before the header, because the reference words written below are
  // these new positions.
  FrameList.AssignPositions(Position + HeaderSize());

  const int v = static_cast<int>(Variants.size());
  WriteImageByte(image, Position, v);
  int r = Position + 1 + 2 * v;
  int c = 0;
  for (int i = 0; i < v; ++i) {
    const TModemInitVariant& variant = Variants[static_cast<size_t>(i)];
    const int n = static_cast<int>(variant.Frames.size());
    WriteImageByte(image, Position + 1 + 2 * i, variant.Channel | (variant.SimCard << 4));
    // The running count minus one; a cumulative count of 0 gives 0xFF.
    WriteImageByte(image, Position + 2 + 2 * i, static_cast<uint32_t>(n + c - 1));
    c += n;
    for (int index : variant.Frames) {
      // Items cannot throw here: CanSerialize has checked every index.
      WriteImageWord(image, r, FrameList.Items(index).Position);
      r += 2;
    }
  }

  // Frames go in list order at their assigned positions; marked records are skipped, as they were
  // in layout.
  for (int i = 0; i < FrameList.Count(); ++i) {
    const TModemInitFrameStore& store = FrameList.Items(i);
    if (store.Deleted != 0) continue;
    const TModemInitFrame& frame = store.Frame;
    const int f = store.Position;
    WriteImageByte(image, f, frame.Disconnect);
    WriteImageByte(image, f + 1, frame.PauseOn);
    WriteImageWord(image, f + 2, frame.Timeout);
    WriteImageWord(image, f + 4, frame.Pause);
    WriteImageByte(image, f + 6, frame.Repeats);
    WriteImageByte(image, f + 7, frame.Limit);
    image_fields::WriteFrameTexts(image, f, frame.SendText, frame.AnswerText);
  }

  // The result depends on WriteClosingCheck, which covers the Size bytes from Position.
  return image_fields::WriteClosingCheck(image, Position, Size());
}

}  // namespace zem
