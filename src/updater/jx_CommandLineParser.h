#pragma once

// General command-line parser: turns a program's arguments into a list of
// parsed commands. A switch starts with a prefix character ("-" or "/" by
// default), carries a name and, after "=", values separated by ",":
//   -Port=COM2  /BR=Auto  -x=1,2,3  -CloseIfOK
// Names are looked up among the registered keys; a name that matches no key,
// or a word without a prefix, becomes a command with ID -1.
//
// The arguments are parsed one by one as the system hands them over, never
// joined: an argument is one unit, so a value holding blanks (a path such as
// "/home/u/new firmware.fw") reaches the caller whole. Within an argument a
// token that begins with a double quote runs to the next double quote.

#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "updater/jx_Lists.h"

namespace zem {

struct TCLKey {
  int ID = 0;
  std::string Name;  // without its prefix
  int MinValues = 0;
  int MaxValues = 0;
  bool CaseSensitive = false;
};

using TCLKeys = std::vector<TCLKey>;
using TCLPrefixChars = std::bitset<256>;

class ICLParsedCommand : public IInterface {
 public:
  // The key's ID; -1 for a name that matched no key and for a bare word.
  virtual int ID() const = 0;
  virtual bool IsKnown() const = 0;
  // The name as written (for a bare word, the word).
  virtual std::string Name() const = 0;
  virtual std::shared_ptr<ISimpleStringList> Values() const = 0;
  // The number of values lies outside the key's range (an unknown name
  // allows none); always set for a bare word.
  virtual bool HasError() const = 0;
};

class ICLParserResult : public IInterface {
 public:
  virtual int Count() const = 0;
  // Index must lie in 0 .. Count-1; otherwise std::out_of_range.
  virtual std::shared_ptr<ICLParsedCommand> Item(int index) const = 0;
  // The first command with that ID, -1 / null when none.
  virtual int IndexOfID(int id) const = 0;
  virtual std::shared_ptr<ICLParsedCommand> CommandByID(int id) const = 0;
};

class ICLParser : public IInterface {
 public:
  // Keys are looked up in the order they were added; the first match wins.
  virtual void AddKey(int id, const std::string& name, int minValues, int maxValues, bool caseSensitive) = 0;
  virtual TCLPrefixChars GetPrefixChars() const = 0;
  virtual void SetPrefixChars(const TCLPrefixChars& chars) = 0;
  // Parses all arguments anew.
  virtual std::shared_ptr<ICLParserResult> Parse() const = 0;
};

// A parser over the given arguments (the program's arguments 1 to the last).
std::shared_ptr<ICLParser> CreateCommandLineParser(std::vector<std::string> arguments);

}  // namespace zem
