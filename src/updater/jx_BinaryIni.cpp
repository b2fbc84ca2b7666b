/*
 * Keeps a tree of numbered sections and values and stores it as a binary image: the magic "JBIN",
 * then one record per section, depth first. A record holds the child counts, the child IDs and a
 * header check, then a data block with every value's size word and bytes plus a sum check, then
 * the records of the subsections. Sections own their children through shared pointers; each child
 * keeps only a weak pointer back to its section, which Delete and GetParent use. Values keep raw
 * little-endian bytes, and each typed getter or setter converts on the spot. A root bound to a
 * stringstream writes its image back into that stream when it is destroyed.
 */
#include "updater/jx_BinaryIni.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <istream>
#include <limits>
#include <ostream>
#include <utility>

#include "core/HexText.h"
#include "updater/jx_Lists.h"

namespace zem {

namespace {

// ---- little-endian helpers -------------------------------------------------

void PutU32(std::string& out, std::uint32_t v) {
  // Least significant byte first: 0x01020304 is written as 04 03 02 01.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::uint32_t GetU32(const char* p) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(p[i])) << (8 * i);
  return v;
}

// Bytes missing past the end read as zero, so a one-byte value 05 read four bytes wide gives 5.
// Bytes beyond width are ignored.
std::uint64_t GetLE(const std::string& bytes, std::size_t width) {
  std::uint64_t v = 0;
  const std::size_t n = std::min(width, bytes.size());
  for (std::size_t i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
  return v;
}

std::string PutLE(std::uint64_t v, std::size_t width) {
  std::string s(width, '\0');
  for (std::size_t i = 0; i < width; ++i) s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

// ---- x87 80-bit extended ---------------------------------------------------

std::string EncodeExtended(long double v) {
  // The result is ten bytes: a 64-bit mantissa whose top bit is the explicit integer bit, then 15
  // exponent bits and the sign bit. Example: 1.0 gives frexp m = 0.5 and e = 1, so the mantissa is
  // 2^63 and the biased exponent is 1 - 1 + 16383 = 16383.
  std::uint64_t mantissa = 0;
  std::uint32_t exponent = 0;
  const bool negative = std::signbit(v);
  if (std::isnan(v)) {
    exponent = 0x7FFF;
    // NaN keeps its sign and is stored with the top two mantissa bits set.
    mantissa = 0xC000000000000000ull;
  } else if (std::isinf(v)) {
    exponent = 0x7FFF;
    mantissa = 0x8000000000000000ull;
  } else if (v != 0) {
    int e = 0;
    long double m = std::frexp(std::fabs(v), &e);  // m in [0.5, 1)
    long double scaled = std::ldexp(m, 64);        // [2^63, 2^64)
    mantissa = static_cast<std::uint64_t>(scaled);
    std::int64_t biased = static_cast<std::int64_t>(e) - 1 + 16383;
    // Too large for the exponent range: stored as infinity with the same sign.
    if (biased >= 0x7FFF) {
      exponent = 0x7FFF;
      mantissa = 0x8000000000000000ull;
    } else if (biased <= 0) {
      const std::int64_t shift = 1 - biased;
      mantissa = shift >= 64 ? 0 : mantissa >> shift;
      exponent = 0;
    } else {
      exponent = static_cast<std::uint32_t>(biased);
    }
  }
  std::string s = PutLE(mantissa, 8);
  const std::uint32_t top = exponent | (negative ? 0x8000u : 0u);
  s.push_back(static_cast<char>(top & 0xFF));
  s.push_back(static_cast<char>((top >> 8) & 0xFF));
  return s;
}

long double DecodeExtended(const std::string& bytes) {
  // Input shorter than ten bytes is padded with zeros, so an empty value decodes as +0.
  std::string b = bytes.substr(0, 10);
  b.resize(10, '\0');
  const std::uint64_t mantissa = GetLE(b, 8);
  const std::uint32_t top = static_cast<unsigned char>(b[8]) | (static_cast<unsigned char>(b[9]) << 8);
  const bool negative = (top & 0x8000u) != 0;
  const int exponent = static_cast<int>(top & 0x7FFFu);
  long double v;
  if (exponent == 0x7FFF) {
    // When only the integer bit (or no bit) of the mantissa is set, the value is infinity; any
    // other bit makes it NaN.
    v = (mantissa << 1) == 0 ? std::numeric_limits<long double>::infinity()
                             : std::numeric_limits<long double>::quiet_NaN();
  } else {
    // Exponent 0 counts as 1, which undoes the denormal shift in EncodeExtended. For 1.0 this
    // gives e = 16383 - 16383 - 63 = -63, and 2^63 * 2^-63 = 1.
    const int e = (exponent == 0 ? 1 : exponent) - 16383 - 63;
    v = std::ldexp(static_cast<long double>(mantissa), e);
  }
  return negative ? -v : v;
}

// ---- stream reading, bounded by what the stream really holds ---------------

class Reader {
 public:
  explicit Reader(std::istream& s) : s_(s) {}

  bool U32(std::uint32_t& v) {
    char b[4];
    if (!Exact(b, 4)) return false;
    v = GetU32(b);
    return true;
  }

  // Reads n bytes in chunks, so that a size word that promises more than the
  // stream holds costs no more memory than the stream really delivers.
  bool Block(std::string& out, std::size_t n) {
    out.clear();
    constexpr std::size_t kChunk = 64 * 1024;
    while (out.size() < n) {
      const std::size_t take = std::min(kChunk, n - out.size());
      const std::size_t old = out.size();
      out.resize(old + take);
      s_.read(out.data() + old, static_cast<std::streamsize>(take));
      const auto got = static_cast<std::size_t>(std::max<std::streamsize>(s_.gcount(), 0));
      if (got < take) {
        out.resize(old + got);
        return false;
      }
    }
    return true;
  }

 private:
  bool Exact(char* dst, std::size_t n) {
    s_.read(dst, static_cast<std::streamsize>(n));
    return s_.gcount() == static_cast<std::streamsize>(n);
  }

  std::istream& s_;
};

class TJXBinarySection;

// A value's bytes have no stored type: whatever setter ran last decides what the bytes mean, and
// any getter can read them.
class TJXBinaryValue final : public IJXSectionValue, public std::enable_shared_from_this<TJXBinaryValue> {
 public:
  TJXBinaryValue(std::int32_t id, std::weak_ptr<TJXBinarySection> parent) : id_(id), parent_(std::move(parent)) {}

  std::int32_t ID() const override { return id_; }
  std::shared_ptr<IJXBinarySection> GetSection() const override;
  bool IsEmpty() const override { return data_.empty(); }

  // Only the first byte counts, so a value written with SetInteger(256) reads as false.
  bool AsBoolean() const override { return GetLE(data_, 1) != 0; }
  std::uint8_t AsByte() const override { return static_cast<std::uint8_t>(GetLE(data_, 1)); }
  std::int32_t AsInteger() const override {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(GetLE(data_, 4)));
  }
  std::string AsString() const override { return data_; }
  std::u16string AsWideString() const override {
    // An odd trailing byte is dropped: three bytes give one UTF-16 unit.
    std::u16string w(data_.size() / 2, u'\0');
    for (std::size_t i = 0; i < w.size(); ++i)
      w[i] = static_cast<char16_t>(static_cast<unsigned char>(data_[2 * i]) |
                                   (static_cast<unsigned char>(data_[2 * i + 1]) << 8));
    return w;
  }
  std::int64_t AsInt64() const override { return static_cast<std::int64_t>(GetLE(data_, 8)); }
  float AsSingle() const override {
    const auto bits = static_cast<std::uint32_t>(GetLE(data_, 4));
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }
  double AsDouble() const override {
    const std::uint64_t bits = GetLE(data_, 8);
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
  }
  long double AsExtended() const override { return DecodeExtended(data_); }
  std::uint32_t Size() const override { return static_cast<std::uint32_t>(data_.size()); }

  void SetBoolean(bool v) override { data_ = PutLE(v ? 1 : 0, 1); }
  void SetByte(std::uint8_t v) override { data_ = PutLE(v, 1); }
  void SetInteger(std::int32_t v) override { data_ = PutLE(static_cast<std::uint32_t>(v), 4); }
  void SetString(const std::string& v) override { data_ = v; }
  void SetWideString(const std::u16string& v) override {
    data_.clear();
    data_.reserve(v.size() * 2);
    for (char16_t c : v) {
      data_.push_back(static_cast<char>(c & 0xFF));
      data_.push_back(static_cast<char>((c >> 8) & 0xFF));
    }
  }
  void SetInt64(std::int64_t v) override { data_ = PutLE(static_cast<std::uint64_t>(v), 8); }
  void SetSingle(float v) override {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    data_ = PutLE(bits, 4);
  }
  void SetDouble(double v) override {
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    data_ = PutLE(bits, 8);
  }
  void SetExtended(long double v) override { data_ = EncodeExtended(v); }
  void SetBuffer(const void* source, std::size_t count) override {
    // With a count of 0 the source is never read, so a null source is accepted.
    data_.assign(count == 0 ? "" : static_cast<const char*>(source), count);
  }
  std::string ReadBuffer() const override { return data_; }
  void Clear() override { data_.clear(); }
  void Delete() override;

  // Size word and bytes, as in a data block.
  void WriteTo(std::string& out) const {
    PutU32(out, static_cast<std::uint32_t>(data_.size()));
    out += data_;
  }

  // Reads the size word at pos and the bytes after it; returns false (the
  // value untouched) when either would reach past the end of the block.
  bool ReadFrom(const std::string& block, std::size_t& pos) {
    // pos never exceeds block.size() here, because it only advances past bytes that fit, so the
    // unsigned subtraction cannot wrap. Example: a 10-byte block whose size word says 8 fails,
    // since 8 > 10 - 0 - 4.
    if (block.size() - pos < 4) return false;
    const std::uint32_t size = GetU32(block.data() + pos);
    if (size > block.size() - pos - 4) return false;
    data_.assign(block, pos + 4, size);
    pos += 4 + size;
    return true;
  }

 private:
  std::int32_t id_;
  std::weak_ptr<TJXBinarySection> parent_;
  std::string data_;
};

class TJXBinarySection final : public IJXRootSection, public std::enable_shared_from_this<TJXBinarySection> {
 public:
  TJXBinarySection(std::int32_t id, std::weak_ptr<TJXBinarySection> parent) : id_(id), parent_(std::move(parent)) {}

  // A bound root replaces the whole stream content with its current image and rewinds both
  // positions, so the stream can be loaded again from its start.
  ~TJXBinarySection() override {
    if (bound_) {
      bound_->str(std::string());
      bound_->clear();
      bound_->seekp(0);
      bound_->seekg(0);
      std::string bytes = SaveToString();
      bound_->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      bound_->seekg(0);
    }
  }

  void Bind(std::shared_ptr<std::stringstream> stream) { bound_ = std::move(stream); }

  std::int32_t ID() const override { return id_; }
  std::shared_ptr<IJXBinarySection> GetParent() const override { return parent_.lock(); }

  // With create false, a missing ID gives null. With create true, the new section fills the first
  // emptied slot, or else the list grows by ListGrowth.
  std::shared_ptr<IJXBinarySection> GetSection(std::int32_t id, bool create) override {
    return FindOrMake(sections_, id, create);
  }
  bool DeleteSection(std::int32_t id) override { return Erase(sections_, id); }
  bool SectionExists(std::int32_t id) const override { return Find(sections_, id) != nullptr; }

  std::shared_ptr<IJXSectionValue> GetValue(std::int32_t id, bool create) override {
    return FindOrMake(values_, id, create);
  }
  bool DeleteValue(std::int32_t id) override { return Erase(values_, id); }
  bool ValueExists(std::int32_t id) const override { return Find(values_, id) != nullptr; }

  void WriteByte(std::int32_t id, std::uint8_t v) override { Value(id).SetByte(v); }
  void WriteBoolean(std::int32_t id, bool v) override { Value(id).SetBoolean(v); }
  void WriteInteger(std::int32_t id, std::int32_t v) override { Value(id).SetInteger(v); }
  void WriteInt64(std::int32_t id, std::int64_t v) override { Value(id).SetInt64(v); }
  void WriteString(std::int32_t id, const std::string& v) override { Value(id).SetString(v); }
  void WriteWideString(std::int32_t id, const std::u16string& v) override { Value(id).SetWideString(v); }
  void WriteSingle(std::int32_t id, float v) override { Value(id).SetSingle(v); }
  void WriteDouble(std::int32_t id, double v) override { Value(id).SetDouble(v); }
  void WriteExtended(std::int32_t id, long double v) override { Value(id).SetExtended(v); }
  void WriteBuffer(std::int32_t id, const void* data, std::size_t count) override {
    Value(id).SetBuffer(data, count);
  }

  // Every Read* returns def only when the ID is absent. A present value that is too short for the
  // type reads its missing bytes as zeros.
  std::uint8_t ReadByte(std::int32_t id, std::uint8_t def) const override {
    auto v = Find(values_, id);
    return v ? v->AsByte() : def;
  }
  bool ReadBoolean(std::int32_t id, bool def) const override {
    auto v = Find(values_, id);
    return v ? v->AsBoolean() : def;
  }
  std::int32_t ReadInteger(std::int32_t id, std::int32_t def) const override {
    auto v = Find(values_, id);
    return v ? v->AsInteger() : def;
  }
  std::int64_t ReadInt64(std::int32_t id, std::int64_t def) const override {
    auto v = Find(values_, id);
    return v ? v->AsInt64() : def;
  }
  std::string ReadString(std::int32_t id, const std::string& def) const override {
    auto v = Find(values_, id);
    return v ? v->AsString() : def;
  }
  std::u16string ReadWideString(std::int32_t id, const std::u16string& def) const override {
    auto v = Find(values_, id);
    return v ? v->AsWideString() : def;
  }
  float ReadSingle(std::int32_t id, float def) const override {
    auto v = Find(values_, id);
    return v ? v->AsSingle() : def;
  }
  double ReadDouble(std::int32_t id, double def) const override {
    auto v = Find(values_, id);
    return v ? v->AsDouble() : def;
  }
  long double ReadExtended(std::int32_t id, long double def) const override {
    auto v = Find(values_, id);
    return v ? v->AsExtended() : def;
  }
  std::uint32_t ValueSize(std::int32_t id) const override {
    auto v = Find(values_, id);
    return v ? v->Size() : 0;
  }
  bool ReadBuffer(std::int32_t id, std::string& dest) const override {
    auto v = Find(values_, id);
    if (!v) return false;
    dest = v->ReadBuffer();
    return true;
  }

  std::vector<std::int32_t> GetSectionIDs() const override { return Ids(sections_); }
  std::vector<std::int32_t> GetValueIDs() const override { return Ids(values_); }
  TBinSectionsArray GetSections() const override { return NonEmpty<IJXBinarySection>(sections_); }
  TSecValuesArray GetValues() const override { return NonEmpty<IJXSectionValue>(values_); }
  // Returns -1 when there is no child at all, so callers can allocate MaxSectionID() + 1 as a
  // fresh ID.
  std::int32_t MaxSectionID() const override { return MaxId(sections_); }
  std::int32_t MaxValueID() const override { return MaxId(values_); }
  void ClearSections() override { sections_.clear(); }
  void ClearValues() override { values_.clear(); }
  void Clear() override {
    ClearSections();
    ClearValues();
  }
  // A root, or a section whose parent is gone, cannot remove itself: the call does nothing.
  void Delete() override {
    if (auto p = parent_.lock()) p->DeleteSection(id_);
  }

  void SaveToStream(std::ostream& stream) const override {
    const std::string bytes = SaveToString();
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string SaveToString() const override {
    std::string out = "JBIN";
    AppendRecord(out);
    return out;
  }
  std::string SaveToHex() const override {
    return BytesToHexUpper(SaveToString());
  }

  // Emptied slots are skipped first, so the counts, the IDs and the data block all describe the
  // same children. Example of the header check: no sections and one value with ID 5 give
  // kJBinHeaderKey ^ 0 ^ 1 ^ 5.
  void AppendRecord(std::string& out) const {
    std::vector<const TJXBinarySection*> subs;
    std::vector<const TJXBinaryValue*> vals;
    for (const auto& s : sections_)
      if (s) subs.push_back(s.get());
    for (const auto& v : values_)
      if (v) vals.push_back(v.get());

    std::uint32_t check =
        kJBinHeaderKey ^ static_cast<std::uint32_t>(subs.size()) ^ static_cast<std::uint32_t>(vals.size());
    PutU32(out, static_cast<std::uint32_t>(subs.size()));
    PutU32(out, static_cast<std::uint32_t>(vals.size()));
    for (auto* s : subs) {
      PutU32(out, static_cast<std::uint32_t>(s->id_));
      check ^= static_cast<std::uint32_t>(s->id_);
    }
    for (auto* v : vals) {
      PutU32(out, static_cast<std::uint32_t>(v->ID()));
      check ^= static_cast<std::uint32_t>(v->ID());
    }
    PutU32(out, check);

    std::string block;
    for (auto* v : vals) v->WriteTo(block);
    PutU32(out, static_cast<std::uint32_t>(block.size()));
    out += block;
    PutU32(out, DataCheck(block));

    // Subsection records follow this record's data block in ID-list order, the same order
    // LoadRecord reads them back in.
    for (auto* s : subs) s->AppendRecord(out);
  }

  // Loads this section's record. Each failure ends the load of this section
  // and of everything below it; the tree stays as far as it was read.
  void LoadRecord(Reader& r, int depth) {
    // Beyond the depth limit, the subtree is read and thrown away. The section stays as it was,
    // and the stream position is where a full load would have left it, so later siblings still
    // line up.
    if (depth > kJBinMaxDepth) {
      SkipRecords(r);
      return;
    }
    std::uint32_t nS = 0, nV = 0;
    std::string ids;
    if (!ReadHeader(r, nS, nV, ids)) return;

    // Children get a weak pointer to this section, which holds because every section is created by
    // make_shared.
    auto self = weak_from_this();
    sections_.clear();
    values_.clear();
    sections_.reserve(nS);
    values_.reserve(nV);
    for (std::uint32_t i = 0; i < nS; ++i)
      sections_.push_back(
          std::make_shared<TJXBinarySection>(static_cast<std::int32_t>(GetU32(ids.data() + 4 * i)), self));
    for (std::uint32_t i = 0; i < nV; ++i)
      values_.push_back(
          std::make_shared<TJXBinaryValue>(static_cast<std::int32_t>(GetU32(ids.data() + 4 * (nS + i))), self));

    std::string block;
    // Stop: the data size word is missing or out of range, and the children just made stay, all
    // empty and unloaded. BadCheck: the block is short or its sum does not match, and every child
    // just made is dropped.
    switch (ReadData(r, block)) {
      case DataRead::Stop: return;
      case DataRead::BadCheck: Clear(); return;
      case DataRead::Ok: break;
    }

    std::size_t pos = 0;
    // Values are filled in ID order from the block. After the first one whose size word does not
    // fit, the rest stay empty.
    for (auto& v : values_)
      if (!v->ReadFrom(block, pos)) break;

    // Subsections are loaded even when some values did not fit.
    for (auto& s : sections_) s->LoadRecord(r, depth + 1);
  }

  // Counts and IDs of a record, with its header check.
  static bool ReadHeader(Reader& r, std::uint32_t& nS, std::uint32_t& nV, std::string& ids) {
    if (!r.U32(nS) || !r.U32(nV)) return false;
    // Counts with the top bit set are refused. The 64-bit sum keeps nS + nV from wrapping before
    // it is compared with kJBinMaxIds.
    if (static_cast<std::int32_t>(nS) < 0 || static_cast<std::int32_t>(nV) < 0) return false;
    if (static_cast<std::int64_t>(nS) + nV > kJBinMaxIds) return false;
    if (!r.Block(ids, 4 * (static_cast<std::size_t>(nS) + nV))) return false;
    std::uint32_t stored = 0;
    if (!r.U32(stored)) return false;
    // The check XORs the key, both counts and every ID word; one flipped bit anywhere makes it
    // differ from the stored word.
    std::uint32_t check = kJBinHeaderKey ^ nS ^ nV;
    for (std::size_t i = 0; i < ids.size(); i += 4) check ^= GetU32(ids.data() + i);
    return check == stored;
  }

  enum class DataRead { Ok, Stop, BadCheck };

  // D, the data block and its check.
  static DataRead ReadData(Reader& r, std::string& block) {
    std::uint32_t d = 0;
    if (!r.U32(d)) return DataRead::Stop;
    // A size that is refused here stops the read before any block bytes are consumed. A block that
    // arrives short counts as a bad check instead.
    if (static_cast<std::int32_t>(d) < 0 || d > kJBinMaxData) return DataRead::Stop;
    const bool whole = r.Block(block, d);
    std::uint32_t stored = 0;
    if (!whole || !r.U32(stored) || stored != DataCheck(block)) return DataRead::BadCheck;
    return DataRead::Ok;
  }

  // Reads past a record and everything below it without keeping anything,
  // in a loop rather than by recursion, exactly as far as a load would read.
  static void SkipRecords(Reader& r) {
    // pending counts the records still to be read. Each record adds its subsection count and
    // removes itself: a record with two leaf children goes 1 → 2 → 1 → 0. It is 64-bit so large
    // counts cannot wrap.
    std::uint64_t pending = 1;
    while (pending > 0) {
      std::uint32_t nS = 0, nV = 0;
      std::string scratch;
      // A broken header or block ends the skip, leaving the stream wherever that read stopped.
      if (!ReadHeader(r, nS, nV, scratch)) return;
      if (ReadData(r, scratch) != DataRead::Ok) return;
      pending += nS;
      --pending;
    }
  }

 private:
  // Sum of the block's bytes, reduced by kJBinDataModulus after every byte so it never overflows.
  // An empty block sums to 0.
  static std::uint32_t DataCheck(const std::string& block) {
    std::uint32_t sum = 0;
    for (unsigned char c : block) sum = (sum + c) % kJBinDataModulus;
    return sum;
  }

  template <typename T>
  static std::shared_ptr<T> Find(const std::vector<std::shared_ptr<T>>& items, std::int32_t id) {
    // Linear search. If a loaded file holds the same ID twice, the first one wins.
    for (const auto& it : items)
      if (it && it->ID() == id) return it;
    return nullptr;
  }

  template <typename T>
  std::shared_ptr<T> FindOrMake(std::vector<std::shared_ptr<T>>& items, std::int32_t id, bool create) {
    // firstEmpty stays at items.size() when there is no null slot, and that is the signal to grow
    // the list.
    std::size_t firstEmpty = items.size();
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (!items[i]) {
        if (firstEmpty == items.size()) firstEmpty = i;
      } else if (items[i]->ID() == id) {
        return items[i];
      }
    }
    if (!create) return nullptr;
    if (firstEmpty == items.size()) items.resize(ListGrowth(items.size()));
    items[firstEmpty] = std::make_shared<T>(id, weak_from_this());
    return items[firstEmpty];
  }

  template <typename T>
  static bool Erase(std::vector<std::shared_ptr<T>>& items, std::int32_t id) {
    // The slot is nulled rather than removed, so later children keep their positions and
    // FindOrMake can reuse the slot.
    for (auto& it : items)
      if (it && it->ID() == id) {
        it.reset();
        return true;
      }
    return false;
  }

  template <typename T>
  static std::vector<std::int32_t> Ids(const std::vector<std::shared_ptr<T>>& items) {
    std::vector<std::int32_t> out;
    for (const auto& it : items)
      if (it) out.push_back(it->ID());
    return out;
  }

  template <typename I, typename T>
  static std::vector<std::shared_ptr<I>> NonEmpty(const std::vector<std::shared_ptr<T>>& items) {
    std::vector<std::shared_ptr<I>> out;
    for (const auto& it : items)
      if (it) out.push_back(it);
    return out;
  }

  template <typename T>
  static std::int32_t MaxId(const std::vector<std::shared_ptr<T>>& items) {
    std::int32_t m = -1;
    bool any = false;
    for (const auto& it : items)
      if (it && (!any || it->ID() > m)) {
        m = it->ID();
        any = true;
      }
    return any ? m : -1;
  }

  // Writers always create the value when it is missing, so the dereference has a target.
  TJXBinaryValue& Value(std::int32_t id) { return *FindOrMake(values_, id, true); }

  std::int32_t id_;
  std::weak_ptr<TJXBinarySection> parent_;
  std::vector<std::shared_ptr<TJXBinarySection>> sections_;
  std::vector<std::shared_ptr<TJXBinaryValue>> values_;
  std::shared_ptr<std::stringstream> bound_;
};

// Null once the owning section has been destroyed.
std::shared_ptr<IJXBinarySection> TJXBinaryValue::GetSection() const { return parent_.lock(); }

void TJXBinaryValue::Delete() {
  if (auto p = parent_.lock()) p->DeleteValue(id_);
}

// Without the four magic bytes the root stays empty with ID 0. The stream is not rewound, so the
// bytes already read stay consumed.
std::shared_ptr<TJXBinarySection> LoadRoot(std::istream& stream) {
  auto root = std::make_shared<TJXBinarySection>(0, std::weak_ptr<TJXBinarySection>());
  char magic[4];
  stream.read(magic, 4);
  if (stream.gcount() == 4 && std::memcmp(magic, "JBIN", 4) == 0) {
    Reader r(stream);
    root->LoadRecord(r, 0);
  }
  return root;
}

}  // namespace

std::shared_ptr<IJXRootSection> NewBinaryRoot() {
  return std::make_shared<TJXBinarySection>(0, std::weak_ptr<TJXBinarySection>());
}

std::shared_ptr<IJXRootSection> BinaryRootFromStream(std::istream& stream) { return LoadRoot(stream); }

// A null stream gives a fresh unbound root. With bind, later changes reach the stream only when
// the root is destroyed.
std::shared_ptr<IJXRootSection> BinaryRootFromStream(const std::shared_ptr<std::stringstream>& stream, bool bind) {
  if (!stream) return NewBinaryRoot();
  auto root = LoadRoot(*stream);
  if (bind) root->Bind(stream);
  return root;
}

std::shared_ptr<IJXRootSection> BinaryRootFromString(const std::string& bytes) {
  std::istringstream s(bytes);
  return LoadRoot(s);
}

// The hex text is converted to bytes by HexPairsToBytes and loaded as BinaryRootFromString would
// load them.
std::shared_ptr<IJXRootSection> BinaryRootFromHex(const std::string& hex) {
  return BinaryRootFromString(HexPairsToBytes(hex));
}

}  // namespace zem
