#include "radio/tz_FlexEEPROM.h"

#include <algorithm>
#include <array>
#include <utility>
#include <cmath>
#include <cstring>

namespace zem {

uint32_t FEElementSize(uint8_t itemType) {
  switch (itemType & 7) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 4;
    default: return 0;
  }
}

bool FEIsArrayType(uint8_t itemType) { return (itemType & 0x18) != 0; }

bool FEIsValidType(uint8_t t) {
  switch (t) {
    case feSection: case feByte: case feWord: case feLongWord:
    case feArray8Of1: case feArray8Of2: case feArray8Of4:
    case feArray16Of1: case feArray16Of2: case feArray16Of4:
    case feUnset:
      return true;
    default:
      return false;
  }
}

// ---- extended precision -------------------------------------------------

FEExtended FEExtended::FromLongDouble(long double value) {
  FEExtended e;
  uint16_t sign = std::signbit(value) ? 0x8000 : 0;
  uint16_t exponent = 0;
  uint64_t mantissa = 0;
  if (std::isnan(value)) {
    exponent = 0x7FFF;
    mantissa = 0xC000000000000000ull;
  } else if (std::isinf(value)) {
    exponent = 0x7FFF;
    mantissa = 0x8000000000000000ull;
  } else if (value != 0) {
    long double a = std::fabs(value);
    int exp2 = 0;
    long double m = std::frexp(a, &exp2);  // a = m * 2^exp2, m in [0.5, 1)
    int biased = exp2 - 1 + 16383;
    if (biased >= 0x7FFF) {
      exponent = 0x7FFF;
      mantissa = 0x8000000000000000ull;
    } else if (biased <= 0) {
      exponent = 0;
      mantissa = static_cast<uint64_t>(std::ldexp(a, 16382 + 63));
    } else {
      exponent = static_cast<uint16_t>(biased);
      mantissa = static_cast<uint64_t>(std::ldexp(m, 64));
    }
  }
  for (int i = 0; i < 8; ++i) e.Bytes[i] = static_cast<uint8_t>(mantissa >> (8 * i));
  uint16_t se = sign | exponent;
  e.Bytes[8] = static_cast<uint8_t>(se);
  e.Bytes[9] = static_cast<uint8_t>(se >> 8);
  return e;
}

long double FEExtended::ToLongDouble() const {
  uint64_t mantissa = 0;
  for (int i = 0; i < 8; ++i) mantissa |= static_cast<uint64_t>(Bytes[i]) << (8 * i);
  uint16_t se = static_cast<uint16_t>(Bytes[8] | (Bytes[9] << 8));
  bool negative = (se & 0x8000) != 0;
  int exponent = se & 0x7FFF;
  long double v;
  if (exponent == 0x7FFF) {
    v = (mantissa << 1) == 0 ? HUGE_VALL : std::nanl("");
  } else {
    int e = (exponent == 0 ? 1 : exponent) - 16383 - 63;
    v = std::ldexp(static_cast<long double>(mantissa), e);
  }
  return negative ? -v : v;
}

// ---- string stream -------------------------------------------------------

size_t FEStringStream::Read(void* buffer, size_t n) {
  if (pos_ >= data_.size()) return 0;
  size_t k = std::min<uint64_t>(n, data_.size() - pos_);
  std::memcpy(buffer, data_.data() + pos_, k);
  pos_ += k;
  return k;
}

size_t FEStringStream::Write(const void* data, size_t n) {
  if (pos_ + n > data_.size()) data_.resize(pos_ + n, '\0');
  std::memcpy(data_.data() + pos_, data, n);
  pos_ += n;
  return n;
}

void FEStringStream::SetSize(uint64_t size) {
  data_.resize(size, '\0');
  if (pos_ > size) pos_ = size;
}

namespace {

class TFESection;
class TFEParameter;

// What the reader noticed while reading an image: whether it read whole,
// and (when asked) what it left out, by path.
struct ReadState {
  bool whole = true;
  // Every section was read to its end, so the root's extent is where the
  // image ends.
  bool extentExact = true;
  FEPath path;  // of the section being read
  std::vector<FESkipped>* skipped = nullptr;
  // Sections read, with their image range (length word to check byte), for
  // naming a difference found only when the tree is written back.
  struct Range {
    FEPath path;
    uint64_t start, end;
  };
  std::vector<Range> sections;

  void Skip(FESkipped AWhat) {
    whole = false;
    if (skipped && std::find(skipped->begin(), skipped->end(), AWhat) == skipped->end())
      skipped->push_back(std::move(AWhat));
  }
  // The section being read, or its sub-section AId.
  void SkipSection() { Skip({path, false, 0}); }
  void SkipSubSection(uint8_t AId) {
    FEPath sub = path;
    sub.push_back(AId);
    Skip({sub, false, 0});
  }
  void SkipParameter(uint8_t AId) { Skip({path, true, AId}); }
  // An entry whose id a later entry of the section gives again.
  void SkipRepeated(uint8_t AId, bool ASection) {
    if (!ASection) return Skip({path, true, AId, 0, true});
    FEPath sub = path;
    sub.push_back(AId);
    Skip({sub, false, 0, 0, true});
  }
};

class TFEItem : public virtual IFEItem,
                public IFEParentLink,
                public std::enable_shared_from_this<TFEItem> {
 public:
  TFEItem(uint8_t id, TFESection* parent, uint8_t itemType)
      : id_(id), type_(itemType), parent_(parent) {}

  uint8_t GetId() const override { return id_; }
  std::shared_ptr<IFESection> GetParent() const override;
  std::shared_ptr<IFERootSection> GetRoot() const override;
  uint8_t GetItemType() const override { return type_; }
  void Detach() override;
  void ResetParent() override { parent_ = nullptr; }

  TFESection* ParentObject() const { return parent_; }

 protected:
  uint8_t id_;
  uint8_t type_;
  TFESection* parent_;  // not counted; cleared when the item leaves its parent
};

class TFEParameter final : public TFEItem, public IFEParam, public IValueBufWrite {
 public:
  TFEParameter(uint8_t id, uint8_t itemType, TFESection* parent)
      : TFEItem(id, parent, (itemType == 0 || !FEIsValidType(itemType)) ? uint8_t{feUnset} : itemType) {}
  ~TFEParameter() override { Clear(); }

  void Clear() override {
    data_.clear();
    data_.shrink_to_fit();
    type_ = feUnset;
  }

  // An item of a type this program cannot interpret, kept as the bytes its
  // entry pointed at so that it goes back into an image unchanged.
  void SetRaw(uint8_t itemType, std::string bytes) {
    data_ = std::move(bytes);
    type_ = itemType;
  }
  bool IsRaw() const { return !FEIsValidType(type_); }

  bool IsArray() const override { return FEIsArrayType(type_); }
  bool IsEmpty() const override { return data_.empty() || type_ == feUnset; }

  template <class T>
  T Leading() const {
    T v{};
    if (data_.size() >= sizeof(T)) std::memcpy(&v, data_.data(), sizeof(T));
    return v;
  }
  uint64_t LeadingLE(size_t n) const {
    if (data_.size() < n) return 0;
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) v |= static_cast<uint64_t>(static_cast<uint8_t>(data_[i])) << (8 * i);
    return v;
  }

  int8_t GetShortInt() const override { return static_cast<int8_t>(LeadingLE(1)); }
  char GetChar() const override { return static_cast<char>(LeadingLE(1)); }
  uint8_t GetByte() const override { return static_cast<uint8_t>(LeadingLE(1)); }
  uint16_t GetWord() const override { return static_cast<uint16_t>(LeadingLE(2)); }
  uint32_t GetLongWord() const override { return static_cast<uint32_t>(LeadingLE(4)); }
  int32_t GetInteger() const override { return static_cast<int32_t>(LeadingLE(4)); }
  std::string GetString() const override { return data_; }
  std::u16string GetWideString() const override {
    std::u16string w(data_.size() / 2, u'\0');
    for (size_t i = 0; i < w.size(); ++i)
      w[i] = static_cast<char16_t>(static_cast<uint8_t>(data_[2 * i]) |
                                   (static_cast<uint8_t>(data_[2 * i + 1]) << 8));
    return w;
  }
  int64_t GetInt64() const override { return static_cast<int64_t>(LeadingLE(8)); }
  float GetSingle() const override { return Leading<float>(); }
  double GetDouble() const override { return Leading<double>(); }
  FEExtended GetExtended() const override {
    FEExtended e;
    if (data_.size() >= 10) std::memcpy(e.Bytes.data(), data_.data(), 10);
    return e;
  }
  uint32_t GetDataSize() const override { return static_cast<uint32_t>(data_.size()); }
  uint32_t GetArrayCount() const override {
    uint32_t es = FEElementSize(type_);
    return (IsArray() && es) ? static_cast<uint32_t>(data_.size()) / es : 0;
  }

  void Store(const void* bytes, size_t n, uint8_t itemType) {
    data_.assign(static_cast<const char*>(bytes), n);
    if (n == 0) data_.shrink_to_fit();
    type_ = itemType;
  }
  void StoreLE(uint64_t v, size_t n, uint8_t itemType) {
    char b[8];
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<char>(v >> (8 * i));
    Store(b, n, itemType);
  }

  void SetShortInt(int8_t v) override { StoreLE(static_cast<uint8_t>(v), 1, feByte); }
  void SetChar(char v) override { StoreLE(static_cast<uint8_t>(v), 1, feByte); }
  void SetByte(uint8_t v) override { StoreLE(v, 1, feByte); }
  void SetWord(uint16_t v) override { StoreLE(v, 2, feWord); }
  void SetInteger(int32_t v) override { StoreLE(static_cast<uint32_t>(v), 4, feLongWord); }
  void SetLongWord(uint32_t v) override { StoreLE(v, 4, feLongWord); }
  void SetString(std::string_view v) override {
    size_t n = std::min(v.size(), kFEMaxString);
    Store(v.data(), n, n < 256 ? feArray8Of1 : feArray16Of1);
  }
  void SetWideString(std::u16string_view v) override {
    size_t n = std::min(v.size(), kFEMaxWideString);
    std::string b(2 * n, '\0');
    for (size_t i = 0; i < n; ++i) {
      b[2 * i] = static_cast<char>(v[i] & 0xFF);
      b[2 * i + 1] = static_cast<char>(v[i] >> 8);
    }
    Store(b.data(), b.size(), n < 256 ? feArray8Of2 : feArray16Of2);
  }
  void SetInt64(int64_t v) override { StoreLE(static_cast<uint64_t>(v), 8, feArray8Of1); }
  void SetSingle(float v) override { Store(&v, sizeof v, feArray8Of1); }
  void SetDouble(double v) override { Store(&v, sizeof v, feArray8Of1); }
  void SetExtended(const FEExtended& v) override { Store(v.Bytes.data(), 10, feArray8Of1); }

  static bool ArrayType(uint32_t count, uint8_t sizeClass, uint8_t& itemType) {
    if (sizeClass < 1 || sizeClass > 3 || count > 0xFFFF) return false;
    itemType = static_cast<uint8_t>(sizeClass | (count < 256 ? 8 : 16));
    return true;
  }
  bool SetArray(const void* data, uint32_t count, uint8_t sizeClass) override {
    uint8_t t;
    if (!ArrayType(count, sizeClass, t)) return false;
    size_t n = static_cast<size_t>(count) * FEElementSize(t);
    if (n != 0 && data == nullptr) return false;
    Store(data, n, t);
    return true;
  }
  const std::string& Data() const override { return data_; }
  void ReadData(void* buffer) const override {
    if (!data_.empty()) std::memcpy(buffer, data_.data(), data_.size());
  }

  // ---- image ----
  void GetInlineInfo(bool& isInline, uint32_t& size) const override {
    isInline = type_ == feByte || type_ == feWord || type_ == feUnset;
    size = 0;
    if (isInline) return;
    if (IsRaw()) {
      size = static_cast<uint32_t>(data_.size());
    } else if (type_ == feLongWord) {
      size = 4;
    } else {
      size = static_cast<uint32_t>(data_.size()) + ((type_ & 0x10) ? 2 : 1);
    }
  }
  void WriteTo(uint8_t* buffer) const override {
    if (IsRaw()) {
      if (!data_.empty()) std::memcpy(buffer, data_.data(), data_.size());
      return;
    }
    if (type_ == feLongWord) {
      std::memset(buffer, 0, 4);
      std::memcpy(buffer, data_.data(), std::min<size_t>(4, data_.size()));
      return;
    }
    uint32_t es = std::max<uint32_t>(1, FEElementSize(type_));
    uint32_t count = static_cast<uint32_t>(data_.size()) / es;
    size_t k = 0;
    buffer[k++] = static_cast<uint8_t>(count);
    if (type_ & 0x10) buffer[k++] = static_cast<uint8_t>(count >> 8);
    if (!data_.empty()) std::memcpy(buffer + k, data_.data(), data_.size());
  }
  void WriteInline(uint8_t* entry) const override {
    if (type_ == feByte) {
      entry[2] = data_.empty() ? 0 : static_cast<uint8_t>(data_[0]);
      entry[3] = 0;
    } else if (type_ == feWord) {
      uint16_t v = GetWord();
      entry[2] = static_cast<uint8_t>(v);
      entry[3] = static_cast<uint8_t>(v >> 8);
    }
  }
  bool ReadFrom(uint8_t itemType, const uint8_t* header, uint8_t fieldLo, uint8_t fieldHi,
                uint32_t headerStart, uint32_t headerEnd, uint32_t& first,
                uint32_t& last) override {
    first = last = 0;
    const uint32_t F = fieldLo | (static_cast<uint32_t>(fieldHi) << 8);
    const uint32_t S = headerStart, E = headerEnd;
    switch (itemType) {
      case feByte:
        SetByte(fieldLo);
        return true;
      case feWord:
        SetWord(static_cast<uint16_t>(F));
        return true;
      case feUnset:
        Clear();
        return true;
      default:
        break;
    }
    if (!FEIsValidType(itemType) || itemType == feSection) {
      Clear();
      return false;
    }
    // The value (count included) must lie after header byte 0 and wholly
    // before the check byte at E - 1.
    const uint32_t n = itemType == feLongWord ? 4 : ((itemType & 0x10) ? 2 : 1);
    if (!(F > S && F + n < E)) {
      Clear();
      return false;
    }
    const uint8_t* v = header + (F - S);
    if (itemType == feLongWord) {
      Store(v, 4, feLongWord);
      first = F;
      last = F + 4;
      return true;
    }
    uint32_t count = v[0];
    if (n == 2) count |= static_cast<uint32_t>(v[1]) << 8;
    const uint64_t bytes = static_cast<uint64_t>(count) * FEElementSize(itemType);
    if (F + n + bytes > E - 1) {
      Clear();
      return false;
    }
    Store(v + n, static_cast<size_t>(bytes), itemType);
    first = F;
    last = F + n + static_cast<uint32_t>(bytes);
    return true;
  }

 private:
  std::string data_;
};

class TFESection : public TFEItem, public virtual IFESection, public ISectionBufWrite {
 public:
  TFESection(uint8_t id, TFESection* parent) : TFEItem(id, parent, feSection) {}
  ~TFESection() override { Clear(); }

  void Clear() override {
    for (auto& it : items_)
      if (it) it->ResetParent();
    items_.clear();
  }

  // ---- directory ----
  TFEItem* Slot(uint8_t id) const { return id < items_.size() ? items_[id].get() : nullptr; }
  std::shared_ptr<TFEItem> SlotRef(uint8_t id) const {
    return id < items_.size() ? items_[id] : nullptr;
  }
  static bool IsSection(const TFEItem* it) { return it && it->GetItemType() == feSection; }
  std::shared_ptr<TFESection> SubSection(uint8_t id) const {
    auto it = SlotRef(id);
    return IsSection(it.get()) ? std::static_pointer_cast<TFESection>(it) : nullptr;
  }
  std::shared_ptr<TFEParameter> Param(uint8_t id) const {
    auto it = SlotRef(id);
    return (it && !IsSection(it.get())) ? std::static_pointer_cast<TFEParameter>(it) : nullptr;
  }
  void Put(uint8_t id, std::shared_ptr<TFEItem> item) {
    if (items_.size() <= id) items_.resize(static_cast<size_t>(id) + 1);
    if (items_[id]) items_[id]->ResetParent();
    items_[id] = std::move(item);
  }

  std::shared_ptr<IFEItem> GetItem(uint8_t id) const override { return SlotRef(id); }
  std::shared_ptr<IFEItem> GetItemByPath(const FEPath& path) const override {
    if (path.empty()) return nullptr;
    std::shared_ptr<TFEItem> item = SlotRef(path[0]);
    for (size_t i = 1; i < path.size() && item; ++i) {
      // A parameter has no items below it: a longer path names nothing.
      if (!IsSection(item.get())) return nullptr;
      item = static_cast<TFESection*>(item.get())->SlotRef(path[i]);
    }
    return item;
  }
  std::shared_ptr<TFESection> FindSectionObj(uint8_t id, bool create) {
    if (auto s = SubSection(id)) return s;
    if (!create) return nullptr;
    auto s = std::make_shared<TFESection>(id, this);
    Put(id, s);
    return s;
  }
  std::shared_ptr<IFESection> FindSection(uint8_t id, bool create) override {
    return FindSectionObj(id, create);
  }
  std::shared_ptr<IFESection> FindSectionByPath(const FEPath& path, bool create) override {
    std::shared_ptr<TFESection> s = std::static_pointer_cast<TFESection>(shared_from_this());
    for (uint8_t id : path) {
      s = s->FindSectionObj(id, create);
      if (!s) return nullptr;
    }
    return s;
  }
  std::shared_ptr<TFEParameter> FindParameterObj(uint8_t id, bool create, uint8_t itemType) {
    if (auto p = Param(id)) return p;
    if (!create) return nullptr;
    auto p = std::make_shared<TFEParameter>(id, itemType, this);
    Put(id, p);
    return p;
  }
  std::shared_ptr<IFEParam> FindParameter(uint8_t id, bool create, uint8_t itemType) override {
    return FindParameterObj(id, create, itemType);
  }
  std::shared_ptr<IFEParam> FindParameterByPath(const FEPath& path, bool create,
                                                uint8_t itemType) override {
    if (path.empty()) return nullptr;
    std::shared_ptr<TFESection> s = std::static_pointer_cast<TFESection>(shared_from_this());
    for (size_t i = 0; i + 1 < path.size(); ++i) {
      s = s->FindSectionObj(path[i], create);
      if (!s) return nullptr;
    }
    return s->FindParameterObj(path.back(), create, itemType);
  }
  bool ItemExists(uint8_t id) const override { return Slot(id) != nullptr; }
  bool ItemExistsByPath(const FEPath& path) const override { return GetItemByPath(path) != nullptr; }
  bool SectionExists(uint8_t id) const override { return IsSection(Slot(id)); }
  bool SectionExistsByPath(const FEPath& path) override {
    return FindSectionByPath(path, false) != nullptr;
  }
  bool ParameterExists(uint8_t id) const override {
    const TFEItem* it = Slot(id);
    return it && !IsSection(it);
  }
  bool ParameterExistsByPath(const FEPath& path) override {
    return FindParameterByPath(path, false, feUnset) != nullptr;
  }
  void DeleteItem(uint8_t id) override {
    if (id >= items_.size() || !items_[id]) return;
    std::shared_ptr<TFEItem> gone = std::move(items_[id]);
    items_[id] = nullptr;
    gone->ResetParent();
  }
  void DeleteWhere(bool sections) {
    for (size_t i = 0; i < items_.size(); ++i)
      if (items_[i] && IsSection(items_[i].get()) == sections) DeleteItem(static_cast<uint8_t>(i));
  }
  void DeleteSections() override { DeleteWhere(true); }
  void DeleteParameters() override { DeleteWhere(false); }

  template <class Pred>
  FEIds IdsWhere(Pred pred) const {
    FEIds ids;
    for (size_t i = 0; i < items_.size(); ++i)
      if (items_[i] && pred(items_[i].get())) ids.push_back(static_cast<uint8_t>(i));
    return ids;
  }
  FEIds GetItemIds() const override { return IdsWhere([](const TFEItem*) { return true; }); }
  FEIds GetSectionIds() const override { return IdsWhere([](const TFEItem* i) { return IsSection(i); }); }
  FEIds GetParameterIds() const override {
    return IdsWhere([](const TFEItem* i) { return !IsSection(i); });
  }
  FEItemsArray GetItems() const override {
    FEItemsArray a;
    for (auto& it : items_)
      if (it) a.push_back(it);
    return a;
  }
  FESectionsArray GetSections() const override {
    FESectionsArray a;
    for (auto& it : items_)
      if (IsSection(it.get())) a.push_back(std::static_pointer_cast<TFESection>(it));
    return a;
  }
  FEParamsArray GetParameters() const override {
    FEParamsArray a;
    for (auto& it : items_)
      if (it && !IsSection(it.get())) a.push_back(std::static_pointer_cast<TFEParameter>(it));
    return a;
  }
  size_t GetDirectoryLength() const override { return items_.size(); }

  // ---- setters ----
  template <class F>
  bool SetVia(uint8_t id, uint8_t itemType, F&& set) {
    set(*FindParameterObj(id, true, itemType));
    return true;
  }
  bool SetChar(uint8_t id, char v) override { return SetVia(id, feByte, [&](TFEParameter& p) { p.SetChar(v); }); }
  bool SetShortInt(uint8_t id, int8_t v) override {
    return SetVia(id, feByte, [&](TFEParameter& p) { p.SetShortInt(v); });
  }
  bool SetByte(uint8_t id, uint8_t v) override { return SetVia(id, feByte, [&](TFEParameter& p) { p.SetByte(v); }); }
  bool SetWord(uint8_t id, uint16_t v) override { return SetVia(id, feWord, [&](TFEParameter& p) { p.SetWord(v); }); }
  bool SetLongWord(uint8_t id, uint32_t v) override {
    return SetVia(id, feLongWord, [&](TFEParameter& p) { p.SetLongWord(v); });
  }
  bool SetInteger(uint8_t id, int32_t v) override {
    return SetVia(id, feLongWord, [&](TFEParameter& p) { p.SetInteger(v); });
  }
  bool SetInt64(uint8_t id, int64_t v) override {
    return SetVia(id, feArray8Of1, [&](TFEParameter& p) { p.SetInt64(v); });
  }
  bool SetString(uint8_t id, std::string_view v) override {
    return SetVia(id, feArray8Of1, [&](TFEParameter& p) { p.SetString(v); });
  }
  bool SetWideString(uint8_t id, std::u16string_view v) override {
    return SetVia(id, feArray8Of2, [&](TFEParameter& p) { p.SetWideString(v); });
  }
  bool SetSingle(uint8_t id, float v) override {
    return SetVia(id, feArray8Of1, [&](TFEParameter& p) { p.SetSingle(v); });
  }
  bool SetDouble(uint8_t id, double v) override {
    return SetVia(id, feArray8Of1, [&](TFEParameter& p) { p.SetDouble(v); });
  }
  bool SetExtended(uint8_t id, const FEExtended& v) override {
    return SetVia(id, feArray8Of1, [&](TFEParameter& p) { p.SetExtended(v); });
  }
  bool SetArray(uint8_t id, const void* data, uint32_t count, uint8_t sizeClass) override {
    uint8_t t;
    if (!TFEParameter::ArrayType(count, sizeClass, t)) return false;
    if (count != 0 && data == nullptr) return false;
    return FindParameterObj(id, true, t)->SetArray(data, count, sizeClass);
  }

  // ---- getters ----
  template <class T, class G>
  bool TryGet(uint8_t id, size_t need, T& value, G&& get) const {
    auto p = Param(id);
    if (!p || p->GetDataSize() < need) return false;
    value = get(*p);
    return true;
  }
  bool TryGetChar(uint8_t id, char& v) const override { return TryGet(id, 1, v, [](auto& p) { return p.GetChar(); }); }
  bool TryGetShortInt(uint8_t id, int8_t& v) const override {
    return TryGet(id, 1, v, [](auto& p) { return p.GetShortInt(); });
  }
  bool TryGetByte(uint8_t id, uint8_t& v) const override {
    return TryGet(id, 1, v, [](auto& p) { return p.GetByte(); });
  }
  bool TryGetWord(uint8_t id, uint16_t& v) const override {
    return TryGet(id, 2, v, [](auto& p) { return p.GetWord(); });
  }
  bool TryGetLongWord(uint8_t id, uint32_t& v) const override {
    return TryGet(id, 4, v, [](auto& p) { return p.GetLongWord(); });
  }
  bool TryGetInteger(uint8_t id, int32_t& v) const override {
    return TryGet(id, 4, v, [](auto& p) { return p.GetInteger(); });
  }
  bool TryGetInt64(uint8_t id, int64_t& v) const override {
    return TryGet(id, 8, v, [](auto& p) { return p.GetInt64(); });
  }
  bool TryGetSingle(uint8_t id, float& v) const override {
    return TryGet(id, 4, v, [](auto& p) { return p.GetSingle(); });
  }
  bool TryGetDouble(uint8_t id, double& v) const override {
    return TryGet(id, 8, v, [](auto& p) { return p.GetDouble(); });
  }
  bool TryGetExtended(uint8_t id, FEExtended& v) const override {
    return TryGet(id, 10, v, [](auto& p) { return p.GetExtended(); });
  }
  bool TryGetString(uint8_t id, std::string& v) const override {
    v.clear();
    return TryGet(id, 0, v, [](auto& p) { return p.GetString(); });
  }
  bool TryGetWideString(uint8_t id, std::u16string& v) const override {
    v.clear();
    return TryGet(id, 0, v, [](auto& p) { return p.GetWideString(); });
  }

  template <class T, class Try>
  T GetOr(T def, Try&& tryGet) const {
    T v = def;
    return tryGet(v) ? v : def;
  }
  char GetChar(uint8_t id, char d) const override { return GetOr(d, [&](char& v) { return TryGetChar(id, v); }); }
  int8_t GetShortInt(uint8_t id, int8_t d) const override {
    return GetOr(d, [&](int8_t& v) { return TryGetShortInt(id, v); });
  }
  uint8_t GetByte(uint8_t id, uint8_t d) const override {
    return GetOr(d, [&](uint8_t& v) { return TryGetByte(id, v); });
  }
  uint16_t GetWord(uint8_t id, uint16_t d) const override {
    return GetOr(d, [&](uint16_t& v) { return TryGetWord(id, v); });
  }
  uint32_t GetLongWord(uint8_t id, uint32_t d) const override {
    return GetOr(d, [&](uint32_t& v) { return TryGetLongWord(id, v); });
  }
  int32_t GetInteger(uint8_t id, int32_t d) const override {
    return GetOr(d, [&](int32_t& v) { return TryGetInteger(id, v); });
  }
  int64_t GetInt64(uint8_t id, int64_t d) const override {
    return GetOr(d, [&](int64_t& v) { return TryGetInt64(id, v); });
  }
  float GetSingle(uint8_t id, float d) const override {
    return GetOr(d, [&](float& v) { return TryGetSingle(id, v); });
  }
  double GetDouble(uint8_t id, double d) const override {
    return GetOr(d, [&](double& v) { return TryGetDouble(id, v); });
  }
  FEExtended GetExtended(uint8_t id, const FEExtended& d) const override {
    return GetOr(d, [&](FEExtended& v) { return TryGetExtended(id, v); });
  }
  std::string GetString(uint8_t id, std::string_view d) const override {
    std::string v;
    return TryGetString(id, v) ? v : std::string(d);
  }
  std::u16string GetWideString(uint8_t id, std::u16string_view d) const override {
    std::u16string v;
    return TryGetWideString(id, v) ? v : std::u16string(d);
  }

  uint32_t GetValueSize(uint8_t id) const override {
    auto p = Param(id);
    return p ? p->GetDataSize() : 0;
  }
  bool IsArray(uint8_t id) const override {
    auto p = Param(id);
    return p && p->IsArray();
  }
  uint32_t GetArrayCount(uint8_t id) const override {
    auto p = Param(id);
    return p ? p->GetArrayCount() : 0;
  }
  bool ReadValue(uint8_t id, void* buffer) const override {
    auto p = Param(id);
    if (!p) return false;
    p->ReadData(buffer);
    return true;
  }

  // ---- image ----
  uint32_t WriteToBuffer(uint8_t* buffer, uint16_t parentPos, uint32_t pos) override {
    return Write(buffer, parentPos, pos, 0);
  }
  void LoadFromStream(FEStream& stream, uint16_t expectedParentPos, uint64_t base) override {
    ReadState state;
    Load(stream, expectedParentPos, base, 0, state);
  }

  uint32_t Write(uint8_t* buf, uint16_t parentPos, uint32_t pos, int depth);
  uint64_t Load(FEStream& stream, uint16_t expectedParentPos, uint64_t base, int depth,
                ReadState& state);
  bool KeepUnknownItems(const std::vector<uint8_t>& header, uint32_t S, uint32_t valueArea,
                        uint32_t checkPos, uint32_t processed, const std::vector<uint32_t>& unknown,
                        std::vector<bool>& taken, std::vector<std::pair<uint32_t, uint32_t>>& spans,
                        ReadState& state);

 private:
  std::vector<std::shared_ptr<TFEItem>> items_;
};

// Every check comes before the first byte is stored: a section that does not
// fit stores nothing, and a sub-section that does not fit fails its parent
// (and so the whole image) instead of leaving an entry that points nowhere.
uint32_t TFESection::Write(uint8_t* buf, uint16_t parentPos, uint32_t pos, int depth) {
  if (depth > kFEMaxDepth) return 0;
  std::vector<TFEItem*> used;
  for (auto& it : items_)
    if (it) used.push_back(it.get());
  if (used.size() > 255) return 0;  // the entry count is one byte

  uint64_t values = 0;
  for (TFEItem* it : used) {
    if (IsSection(it)) continue;
    bool isInline;
    uint32_t size;
    static_cast<TFEParameter*>(it)->GetInlineInfo(isInline, size);
    if (!isInline) values += size;
  }
  const uint64_t L = 3 + 4 * static_cast<uint64_t>(used.size()) + values + 1;
  uint64_t end = static_cast<uint64_t>(pos) + 2 + L;
  if (L > 0xFFFF || end > kFEMaxImage) return 0;

  uint8_t* h = buf + pos + 2;  // header byte 0
  buf[pos] = static_cast<uint8_t>(L);
  buf[pos + 1] = static_cast<uint8_t>(L >> 8);
  h[0] = static_cast<uint8_t>(parentPos);
  h[1] = static_cast<uint8_t>(parentPos >> 8);
  h[2] = static_cast<uint8_t>(used.size());
  uint32_t cursor = pos + 2 + 3 + 4 * static_cast<uint32_t>(used.size());  // value area
  for (size_t k = 0; k < used.size(); ++k) {
    uint8_t* e = h + 3 + 4 * k;
    TFEItem* it = used[k];
    e[0] = it->GetId();
    e[1] = it->GetItemType();
    e[2] = e[3] = 0;
    if (IsSection(it)) continue;
    auto* p = static_cast<TFEParameter*>(it);
    bool isInline;
    uint32_t size;
    p->GetInlineInfo(isInline, size);
    if (isInline) {
      p->WriteInline(e);
    } else {
      e[2] = static_cast<uint8_t>(cursor);
      e[3] = static_cast<uint8_t>(cursor >> 8);
      p->WriteTo(buf + cursor);
      cursor += size;
    }
  }
  for (size_t k = 0; k < used.size(); ++k) {
    if (!IsSection(used[k])) continue;
    uint32_t childEnd = static_cast<TFESection*>(used[k])->Write(
        buf, static_cast<uint16_t>(pos), static_cast<uint32_t>(end), depth + 1);
    if (childEnd == 0) return 0;
    uint8_t* e = h + 3 + 4 * k;
    e[2] = static_cast<uint8_t>(end);
    e[3] = static_cast<uint8_t>(end >> 8);
    end = childEnd;
  }
  uint8_t check = 0;
  for (uint64_t i = 0; i + 1 < L; ++i) check ^= h[i];
  h[L - 1] = check;
  return static_cast<uint32_t>(end);
}

// Returns the image position after everything this section occupies, so that
// the parent can tell where the next sub-section may start.
//
// Besides what it cannot take, the reader names what it takes otherwise than
// the image holds it, so that only an image that writes back to its own bytes
// counts as whole: a later entry of an id replaces the earlier one, an inline
// field keeps only the bytes its type has, and the writer lays a section out
// one way only (entries in id order, values in entry order filling the value
// area, each sub-section right after the previous one).
uint64_t TFESection::Load(FEStream& stream, uint16_t expectedParentPos, uint64_t base, int depth,
                          ReadState& state) {
  Clear();
  const uint64_t start = stream.Position() - base;
  if (depth > kFEMaxDepth) {
    state.SkipSection();
    state.extentExact = false;
    return start;
  }
  uint8_t lenBytes[2];
  if (stream.Read(lenBytes, 2) != 2) {
    state.SkipSection();
    state.extentExact = false;
    return start;
  }
  const uint32_t L = lenBytes[0] | (lenBytes[1] << 8);
  if (L < 4) {
    state.SkipSection();
    state.extentExact = false;
    return start + 2;
  }
  const uint32_t S = static_cast<uint32_t>(start + 2);
  std::vector<uint8_t> header(L);
  const size_t got = stream.Read(header.data(), L);
  const uint64_t headerEnd = static_cast<uint64_t>(S) + L;
  // A section that fails claims only its length word, so that its siblings
  // after it are still read whatever its damaged length says.
  if (got != L) {
    state.SkipSection();
    state.extentExact = false;
    return S;
  }
  uint8_t check = 0;
  for (uint32_t i = 0; i + 1 < L; ++i) check ^= header[i];
  const uint16_t parentPos = static_cast<uint16_t>(header[0] | (header[1] << 8));
  const uint32_t count = header[2];
  // The entries must fit in the header before the check byte.
  if (check != header[L - 1] || parentPos != expectedParentPos || 3 + 4 * count > L - 1) {
    state.SkipSection();
    state.extentExact = false;
    return S;
  }
  state.sections.push_back({state.path, start, headerEnd});
  const uint32_t valueArea = S + 3 + 4 * count;
  const uint32_t checkPos = S + L - 1;
  std::vector<bool> taken(L, false);  // value bytes already claimed by an entry
  std::vector<uint32_t> unknown;      // entries of types this program cannot interpret
  // The value bytes each entry took ([first, last), empty for none).
  std::vector<std::pair<uint32_t, uint32_t>> spans(count, {0, 0});
  // Something of this section itself was named; a layout that differs too
  // adds nothing then.
  bool named = false;
  bool laidOutOtherwise = false;
  auto skipParameter = [&](uint8_t AId) {
    state.SkipParameter(AId);
    named = true;
  };
  uint64_t extent = headerEnd;
  uint32_t k = 0;
  for (; k < count; ++k) {
    const uint8_t* e = header.data() + 3 + 4 * k;
    const uint8_t id = e[0], type = e[1];
    const uint32_t field = e[2] | (e[3] << 8);
    if (!FEIsValidType(type)) {
      unknown.push_back(k);
      continue;
    }
    if (type == feSection) {
      // Sub-sections follow the header and each other; one that starts inside
      // the header or inside an earlier sibling ends this section here.
      if (field < extent) {
        // Nothing from here on is read.
        for (uint32_t j = k; j < count; ++j) {
          const uint8_t* left = header.data() + 3 + 4 * j;
          if (left[1] == feSection) state.SkipSubSection(left[0]);
          else state.SkipParameter(left[0]);
        }
        named = true;
        state.extentExact = false;
        break;
      }
      // A section nested deeper than the writer goes is dropped with its
      // entry: kept, even empty, the tree could never be written again.
      if (depth >= kFEMaxDepth) {
        state.SkipSubSection(id);
        named = true;
        state.extentExact = false;
        continue;
      }
      // The bytes between them would not be written back.
      if (field != extent) laidOutOtherwise = true;
      stream.Seek(base + field);
      auto sub = FindSectionObj(id, true);
      state.path.push_back(id);
      extent = std::max(extent, sub->Load(stream, static_cast<uint16_t>(S - 2), base, depth + 1, state));
      state.path.pop_back();
      continue;
    }
    auto p = FindParameterObj(id, true, type);
    uint32_t first, last;
    bool ok = p->ReadFrom(type, header.data(), e[2], e[3], S, static_cast<uint32_t>(headerEnd),
                          first, last);
    if (ok && first != last) {
      // A value lies in the value area and shares no byte with another one.
      bool clash = first < valueArea;
      for (uint32_t i = first; !clash && i < last; ++i) clash = taken[i - S];
      if (clash) {
        p->Clear();
        ok = false;
      } else {
        for (uint32_t i = first; i < last; ++i) taken[i - S] = true;
        spans[k] = {first, last};
      }
    }
    // The writer gives a byte a zero high byte and an unset parameter a
    // zero field: other bytes there would not come back.
    if (ok && ((type == feByte && e[3] != 0) || (type == feUnset && field != 0))) ok = false;
    if (!ok) skipParameter(id);
  }
  if (KeepUnknownItems(header, S, valueArea, checkPos, k, unknown, taken, spans, state)) named = true;
  if (k < count) return extent;  // the rest is named already

  // Of entries that share an id, the last one holds it: the earlier ones are
  // lost on the way back.
  std::array<int, 256> holder;
  holder.fill(-1);
  for (uint32_t j = 0; j < count; ++j) holder[header[3 + 4 * j]] = static_cast<int>(j);
  int lastId = -1;
  for (uint32_t j = 0; j < count; ++j) {
    const uint8_t id = header[3 + 4 * j];
    if (holder[id] != static_cast<int>(j)) {
      state.SkipRepeated(id, header[3 + 4 * j + 1] == feSection);
      named = true;
      continue;
    }
    if (id < lastId) laidOutOtherwise = true;
    lastId = id;
  }
  // Values fill the value area in entry order, with no byte to spare.
  uint32_t cursor = valueArea;
  for (const auto& [first, last] : spans) {
    if (first == last) continue;
    if (first != cursor) laidOutOtherwise = true;
    cursor = last;
  }
  if (cursor != checkPos) laidOutOtherwise = true;
  if (laidOutOtherwise && !named) state.SkipSection();
  return extent;
}

// An entry of a type this program cannot interpret is kept as a raw item
// when its Field points into the value area: its bytes run from there to the
// next value (or the check byte), which is how the writer lays values out, so
// a module's image goes back unchanged and a written image reads back the
// same. One whose Field points elsewhere, or at bytes another value holds,
// cannot be told apart from damage and is dropped. Entries from index
// `processed` on were not read and are ignored, as is one whose id a later
// entry takes again. True when something was dropped.
bool TFESection::KeepUnknownItems(const std::vector<uint8_t>& header, uint32_t S, uint32_t valueArea,
                                  uint32_t checkPos, uint32_t processed,
                                  const std::vector<uint32_t>& unknown, std::vector<bool>& taken,
                                  std::vector<std::pair<uint32_t, uint32_t>>& spans, ReadState& state) {
  if (unknown.empty()) return false;
  auto field = [&](uint32_t k) {
    return static_cast<uint32_t>(header[3 + 4 * k + 2] | (header[3 + 4 * k + 3] << 8));
  };
  auto inValueArea = [&](uint32_t f) { return f >= valueArea && f < checkPos; };
  // Where values start: every entry whose Field is a position in the value area.
  std::vector<uint32_t> starts;
  for (uint32_t k = 0; k < processed; ++k) {
    const uint8_t type = header[3 + 4 * k + 1];
    const bool positional = !FEIsValidType(type) ||
                            (type != feSection && type != feByte && type != feWord && type != feUnset);
    if (positional && inValueArea(field(k))) starts.push_back(field(k));
  }
  bool dropped = false;
  for (uint32_t k : unknown) {
    if (k >= processed) break;
    const uint8_t id = header[3 + 4 * k];
    bool replaced = false;
    for (uint32_t later = k + 1; later < processed && !replaced; ++later) replaced = header[3 + 4 * later] == id;
    if (replaced) continue;
    const uint32_t first = field(k);
    if (!inValueArea(first) || taken[first - S]) {
      state.SkipParameter(id);
      dropped = true;
      continue;
    }
    uint32_t last = checkPos;
    for (uint32_t f : starts)
      if (f > first && f < last) last = f;
    for (uint32_t i = first; i < last; ++i) taken[i - S] = true;
    spans[k] = {first, last};
    FindParameterObj(id, true, feUnset)
        ->SetRaw(header[3 + 4 * k + 1],
                 std::string(reinterpret_cast<const char*>(header.data()) + (first - S), last - first));
  }
  return dropped;
}

class TFERootSection final : public TFESection, public IFERootSection {
 public:
  TFERootSection() : TFESection(0, nullptr) {}
  ~TFERootSection() override {
    if (!stream_) return;
    // Write back only an image that fits: a tree that cannot be written
    // leaves the stream as it was.
    std::string image;
    if (SaveToString(image)) {
      stream_->SetSize(0);
      stream_->Seek(0);
      stream_->Write(image.data(), image.size());
    }
    if (ownsStream_) delete stream_;
  }

  void Bind(FEStream* stream, bool owns) {
    stream_ = stream;
    ownsStream_ = owns;
  }

  bool SaveToStream(FEStream* stream) override {
    if (!stream) return false;
    std::vector<uint8_t> buffer(kFEMaxImage, 0);
    uint32_t n = Write(buffer.data(), 0, 0, 0);
    if (n == 0) return false;
    stream->Write(buffer.data(), n);
    return true;
  }
  bool SaveToString(std::string& image) override {
    FEStringStream s;
    bool ok = SaveToStream(&s);
    image = s.DataString();
    return ok;
  }

 private:
  FEStream* stream_ = nullptr;
  bool ownsStream_ = false;
};

std::shared_ptr<IFESection> TFEItem::GetParent() const {
  if (!parent_) return nullptr;
  return std::dynamic_pointer_cast<IFESection>(parent_->weak_from_this().lock());
}

std::shared_ptr<IFERootSection> TFEItem::GetRoot() const {
  const TFEItem* top = this;
  while (top->ParentObject()) top = top->ParentObject();
  auto ref = const_cast<TFEItem*>(top)->weak_from_this().lock();
  auto root = std::dynamic_pointer_cast<IFERootSection>(ref);
  if (!root) throw EIntfCastError("Interface not supported");
  return root;
}

void TFEItem::Detach() {
  if (!parent_) return;
  auto keep = shared_from_this();  // the parent drops its reference below
  TFESection* p = parent_;
  p->DeleteItem(id_);
  parent_ = nullptr;
}

}  // namespace

std::shared_ptr<IFERootSection> NewFERootSection() { return std::make_shared<TFERootSection>(); }

std::shared_ptr<IFERootSection> LoadFERootSection(FEStream* stream, bool keepStream,
                                                  bool ownsStream) {
  auto root = std::make_shared<TFERootSection>();
  if (!stream) return root;
  if (keepStream) root->Bind(stream, ownsStream);
  root->LoadFromStream(*stream, 0, stream->Position());
  return root;
}

std::shared_ptr<IFERootSection> LoadFERootSection(std::string_view image) {
  std::shared_ptr<IFERootSection> root;
  LoadFERootSectionChecked(image, root);
  return root;
}

namespace {

// The section whose bytes hold the first difference between the image read
// and the image written back: the innermost one whose range holds it, else
// the last one that starts before it.
FEPath SectionAtFirstDifference(const ReadState& state, std::string_view read, std::string_view written) {
  const auto diff = std::mismatch(read.begin(), read.end(), written.begin(), written.end());
  const uint64_t at = static_cast<uint64_t>(diff.first - read.begin());
  const ReadState::Range* holder = nullptr;
  const ReadState::Range* before = nullptr;
  for (const auto& r : state.sections) {
    if (r.start > at) continue;
    if (!before || r.start >= before->start) before = &r;
    if (at < r.end && (!holder || r.start >= holder->start)) holder = &r;
  }
  const ReadState::Range* best = holder ? holder : before;
  return best ? best->path : FEPath{};
}

}  // namespace

bool LoadFERootSectionChecked(std::string_view image, std::shared_ptr<IFERootSection>& root,
                              std::vector<FESkipped>* skipped) {
  auto r = std::make_shared<TFERootSection>();
  FEStringStream stream{std::string(image)};
  ReadState state;
  if (skipped) skipped->clear();
  state.skipped = skipped;
  const uint64_t end = r->Load(stream, 0, 0, 0, state);
  // A save or a write gives the image up to the root's end only.
  if (state.extentExact && end < image.size())
    state.Skip({{}, false, 0, static_cast<uint32_t>(image.size() - end)});
  if (state.whole) {
    // Whole means what writing it back gives: should the checks above have
    // missed a difference, it is named all the same.
    std::string back;
    if (!r->SaveToString(back) || back != image) state.Skip({SectionAtFirstDifference(state, image, back)});
  }
  root = r;
  return state.whole;
}

}  // namespace zem
