/*
 * Implements the string list and the interface list over one storage template that keeps a vector
 * and a separate count of entries in use. Appends grow the vector by ListGrowth only when the
 * count reaches its length, so Capacity is the vector's length and can exceed Count. Storage
 * shrinks only through Compact (used by Pack) and Reset (used by Clear). Indexing is checked
 * against the count, not the storage length, so any slot past Count is out of range.
 */
#include "updater/jx_Lists.h"

#include <stdexcept>
#include <utility>

namespace zem {

// Worked steps from empty: 0 → 4 → 8 → 12 (8 is not above 8), 12 → 28, 64 → 80, 80 → 100.
std::size_t ListGrowth(std::size_t length) {
  if (length > 64) return length + length / 4;
  if (length > 8) return length + 16;
  return length + 4;
}

namespace {

// Storage with a separate count of entries in use; the storage only grows by
// ListGrowth, so its length is what the lists report as Capacity.
template <typename T>
class CountedStorage {
 public:
  int Count() const { return count_; }
  int Capacity() const { return static_cast<int>(items_.size()); }

  const T& At(int index) const {
    Check(index);
    return items_[static_cast<std::size_t>(index)];
  }
  T& At(int index) {
    Check(index);
    return items_[static_cast<std::size_t>(index)];
  }

  int Append(T item) {
    // Storage grows only when every slot is in use. The new slots hold default values (empty
    // strings or null) until an append fills them.
    if (static_cast<std::size_t>(count_) == items_.size()) items_.resize(ListGrowth(items_.size()));
    items_[static_cast<std::size_t>(count_)] = std::move(item);
    // Returns the count before the increment, which is the new entry's index.
    return count_++;
  }

  // Keeps the entries for which keep() holds, in order; storage = count.
  template <typename Pred>
  void Compact(Pred keep) {
    // A fresh vector sized to the kept entries makes storage equal the count. For example, 5
    // entries with 2 nulls leave Count and Capacity at 3.
    std::vector<T> kept;
    kept.reserve(static_cast<std::size_t>(count_));
    for (int i = 0; i < count_; ++i)
      if (keep(items_[static_cast<std::size_t>(i)])) kept.push_back(std::move(items_[static_cast<std::size_t>(i)]));
    items_ = std::move(kept);
    count_ = static_cast<int>(items_.size());
  }

  void Reset() {
    items_.clear();
    // Releases the memory as well, so Capacity reports 0 after Clear.
    items_.shrink_to_fit();
    count_ = 0;
  }

 private:
  void Check(int index) const {
    // Bounds come from count_, so a slot that exists in storage but lies beyond Count still
    // throws.
    if (index < 0 || index >= count_) throw std::out_of_range("list index out of range");
  }

  std::vector<T> items_;
  int count_ = 0;
};

bool EqualIgnoringAsciiCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Only A–Z fold, by adding 32 to reach a–z. Bytes of 128 and above, such as UTF-8 letters,
    // must match exactly.
    auto fold = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; };
    if (fold(static_cast<unsigned char>(a[i])) != fold(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

class TSimpleStringList final : public ISimpleStringList {
 public:
  int Count() const override { return items_.Count(); }
  std::string Get(int index) const override { return items_.At(index); }
  void Put(int index, const std::string& text) override { items_.At(index) = text; }
  int Add(const std::string& text) override { return items_.Append(text); }

  void AddStrings(const std::vector<std::string>& strings, bool includeEmpty) override {
    for (const auto& s : strings)
      if (includeEmpty || !s.empty()) Add(s);
  }

  void AddList(const std::shared_ptr<ISimpleStringList>& list, bool includeEmpty) override {
    if (!list) return;
    // Take a snapshot first: the list may be this one.
    std::vector<std::string> copy;
    list->AssignTo(copy, includeEmpty);
    for (auto& s : copy) Add(s);
  }

  void AssignTo(std::vector<std::string>& target, bool includeEmpty) const override {
    for (int i = 0; i < items_.Count(); ++i) {
      const auto& s = items_.At(i);
      if (includeEmpty || !s.empty()) target.push_back(s);
    }
  }

  int IndexOf(const std::string& text, bool caseSensitive) const override {
    for (int i = 0; i < items_.Count(); ++i) {
      const auto& s = items_.At(i);
      // Returns the first match, so among duplicates the earliest index wins.
      if (caseSensitive ? s == text : EqualIgnoringAsciiCase(s, text)) return i;
    }
    return -1;
  }

  int Capacity() const override { return items_.Capacity(); }

 private:
  CountedStorage<std::string> items_;
};

class TSimpleInterfaceList final : public ISimpleIntfList {
 public:
  int Count() const override { return items_.Count(); }
  IInterfacePtr Get(int index) const override { return items_.At(index); }
  void Put(int index, IInterfacePtr item) override { items_.At(index) = std::move(item); }
  int Add(IInterfacePtr item) override { return items_.Append(std::move(item)); }

  int IndexOf(const IInterfacePtr& item) const override {
    for (int i = 0; i < items_.Count(); ++i)
      if (items_.At(i) == item) return i;
    return -1;
  }

  void Remove(const IInterfacePtr& item) override {
    // Only the first entry holding the object is cleared; later duplicates stay.
    int i = IndexOf(item);
    // The slot becomes null rather than being removed, so indices of later entries stay valid
    // until Pack.
    if (i >= 0) items_.At(i).reset();
  }

  void Pack() override {
    items_.Compact([](const IInterfacePtr& p) { return p != nullptr; });
  }

  void Clear() override { items_.Reset(); }
  int Capacity() const override { return items_.Capacity(); }

 private:
  CountedStorage<IInterfacePtr> items_;
};

}  // namespace

// Each call returns a new, empty list with no storage.
std::shared_ptr<ISimpleStringList> NewSimpleStringList() { return std::make_shared<TSimpleStringList>(); }
std::shared_ptr<ISimpleIntfList> NewSimpleInterfaceList() { return std::make_shared<TSimpleInterfaceList>(); }

}  // namespace zem
