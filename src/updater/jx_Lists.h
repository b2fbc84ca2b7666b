#pragma once

// Small reference-counted lists passed through the updater's interfaces: a
// string list (the values of a parsed command) and a list of interface
// references (the children of a log entry, the commands of a parse result).
//
// Each list keeps its storage and a separate Count of the entries in use; the
// storage grows by the rule of ListGrowth, so that appends stay cheap without
// overshooting much.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace zem {

// Base of every reference-counted interface that can be held in an
// ISimpleIntfList. Holders cast back with std::dynamic_pointer_cast.
class IInterface {
 public:
  virtual ~IInterface() = default;
};

using IInterfacePtr = std::shared_ptr<IInterface>;

// New storage length for a list (or array) whose storage of `length` entries
// is full: a quarter more above 64 entries, 16 more above 8, else 4 more.
std::size_t ListGrowth(std::size_t length);

class ISimpleStringList : public IInterface {
 public:
  virtual int Count() const = 0;
  // Index must lie in 0 .. Count-1; otherwise std::out_of_range.
  virtual std::string Get(int index) const = 0;
  virtual void Put(int index, const std::string& text) = 0;
  // Appends and returns the new entry's index.
  virtual int Add(const std::string& text) = 0;
  // Appends every string, skipping empty ones unless includeEmpty is set.
  virtual void AddStrings(const std::vector<std::string>& strings, bool includeEmpty) = 0;
  // The same from another list; a null list adds nothing.
  virtual void AddList(const std::shared_ptr<ISimpleStringList>& list, bool includeEmpty) = 0;
  // Appends every entry to target (which is not cleared first).
  virtual void AssignTo(std::vector<std::string>& target, bool includeEmpty) const = 0;
  // Index of the first equal entry, -1 when none. Without caseSensitive the
  // letters A to Z compare without regard to case; all other bytes exactly.
  virtual int IndexOf(const std::string& text, bool caseSensitive) const = 0;
  // Length of the storage (entries that can be held before it grows).
  virtual int Capacity() const = 0;
};

class ISimpleIntfList : public IInterface {
 public:
  // Number of entries, null entries included.
  virtual int Count() const = 0;
  // Index must lie in 0 .. Count-1; otherwise std::out_of_range.
  virtual IInterfacePtr Get(int index) const = 0;
  virtual void Put(int index, IInterfacePtr item) = 0;
  virtual int Add(IInterfacePtr item) = 0;
  // Index of the first entry holding the same object, -1 when none.
  virtual int IndexOf(const IInterfacePtr& item) const = 0;
  // Sets the entry of that object to null; Count does not change.
  virtual void Remove(const IInterfacePtr& item) = 0;
  // Drops the null entries, keeping the order; storage shrinks to Count.
  virtual void Pack() = 0;
  // No entries and no storage.
  virtual void Clear() = 0;
  virtual int Capacity() const = 0;
};

std::shared_ptr<ISimpleStringList> NewSimpleStringList();
std::shared_ptr<ISimpleIntfList> NewSimpleInterfaceList();

}  // namespace zem
