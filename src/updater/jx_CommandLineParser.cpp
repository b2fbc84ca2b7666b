/*
 * Splits each command-line argument into switches with their comma-separated values and plain
 * words, and matches switch names against registered keys. TCLParser holds the arguments, the key
 * list and the prefix characters. Parse passes each argument to ParseArgument, which cuts it with
 * Token, looks the name up with Trim and SameName, and adds one TCLParsedCommand per switch or
 * word to a fresh TCLParserResult. Keys and prefixes must be set before Parse; each Parse call
 * builds a new result and leaves the parser unchanged.
 */
#include "updater/jx_CommandLineParser.h"

#include <stdexcept>
#include <utility>

namespace zem {

namespace {

class TCLParsedCommand final : public ICLParsedCommand {
 public:
  TCLParsedCommand(int id, std::string name, std::shared_ptr<ISimpleStringList> values, bool hasError)
      : id_(id), name_(std::move(name)), values_(std::move(values)), hasError_(hasError) {}
  int ID() const override { return id_; }
  // Unmatched switches and plain words carry ID -1, so they count as unknown.
  bool IsKnown() const override { return id_ >= 0; }
  std::string Name() const override { return name_; }
  std::shared_ptr<ISimpleStringList> Values() const override { return values_; }
  bool HasError() const override { return hasError_; }

 private:
  int id_;
  std::string name_;
  std::shared_ptr<ISimpleStringList> values_;
  bool hasError_;
};

class TCLParserResult final : public ICLParserResult {
 public:
  TCLParserResult() : commands_(NewSimpleInterfaceList()) {}
  void Add(std::shared_ptr<ICLParsedCommand> c) { commands_->Add(std::move(c)); }

  int Count() const override { return commands_->Count(); }
  std::shared_ptr<ICLParsedCommand> Item(int index) const override {
    return std::dynamic_pointer_cast<ICLParsedCommand>(commands_->Get(index));
  }
  // Linear search that returns the first command with that ID; later duplicates are never reached.
  // For id -1 it returns the first unknown command.
  int IndexOfID(int id) const override {
    for (int i = 0; i < Count(); ++i)
      if (auto c = Item(i); c && c->ID() == id) return i;
    return -1;
  }
  std::shared_ptr<ICLParsedCommand> CommandByID(int id) const override {
    const int i = IndexOfID(id);
    return i < 0 ? nullptr : Item(i);
  }

 private:
  std::shared_ptr<ISimpleIntfList> commands_;
};

// Blanks and control characters around a name do not count.
std::string Trim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

// Decodes UTF-8 into code points; a byte that does not start a valid
// sequence stands for itself, so that any byte string compares sensibly.
std::u32string Decode(const std::string& s) {
  std::u32string out;
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t extra = 0;
    char32_t cp = c;
    if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      cp = c & 0x07;
    }
    // There must be `extra` bytes after position i. For example, i=0, size 2, extra 1 gives 2>1,
    // which is enough.
    bool ok = extra > 0 && s.size() - i > extra;
    for (std::size_t k = 1; ok && k <= extra; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (ok) {
      out.push_back(cp);
      i += 1 + extra;
    } else {
      out.push_back(c);
      ++i;
    }
  }
  return out;
}

// Lower case for the letters a user may type in a switch name: Latin,
// Latin-1 and Cyrillic.
char32_t Fold(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 32;
  // Latin-1 capitals map to their small letters, e.g. 0xC9 to 0xE9. 0xD7 is skipped because 0xF7
  // is not its lower case.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  if (c >= 0x410 && c <= 0x42F) return c + 32;
  // 0x400–0x40F lower to 0x450–0x45F, so the offset is 80, not 32.
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  return c;
}

bool SameName(const std::string& a, const std::string& b, bool caseSensitive) {
  if (caseSensitive) return a == b;
  std::u32string x = Decode(a), y = Decode(b);
  // Unequal code-point counts cannot fold equal, since Fold maps one code point to one.
  if (x.size() != y.size()) return false;
  for (std::size_t i = 0; i < x.size(); ++i)
    if (Fold(x[i]) != Fold(y[i])) return false;
  return true;
}

class TCLParser final : public ICLParser {
 public:
  explicit TCLParser(std::vector<std::string> args) : args_(std::move(args)) {
    // Default switch prefixes; SetPrefixChars replaces the whole set.
    prefix_.set(static_cast<unsigned char>('-'));
    prefix_.set(static_cast<unsigned char>('/'));
  }

  void AddKey(int id, const std::string& name, int minValues, int maxValues, bool caseSensitive) override {
    keys_.push_back(TCLKey{id, name, minValues, maxValues, caseSensitive});
  }
  TCLPrefixChars GetPrefixChars() const override { return prefix_; }
  void SetPrefixChars(const TCLPrefixChars& chars) override { prefix_ = chars; }

  std::shared_ptr<ICLParserResult> Parse() const override {
    auto result = std::make_shared<TCLParserResult>();
    for (const auto& arg : args_) ParseArgument(arg, *result);
    return result;
  }

 private:
  // One token from pos: a quoted one runs to the next double quote (which is
  // consumed), an unquoted one up to the first stop character.
  static std::string Token(const std::string& text, std::size_t& pos, const std::string& stops) {
    if (pos < text.size() && text[pos] == '"') {
      const std::size_t start = pos + 1;
      const std::size_t close = text.find('"', start);
      // An unclosed quote takes the rest of the text.
      if (close == std::string::npos) {
        pos = text.size();
        return text.substr(start);
      }
      pos = close + 1;
      return text.substr(start, close - start);
    }
    const std::size_t start = pos;
    const std::size_t end = text.find_first_of(stops, start);
    pos = end == std::string::npos ? text.size() : end;
    return text.substr(start, pos - start);
  }

  // The argument boundary separates what blanks separated on a joined line;
  // inside one argument a blank is part of a name, value or word. Blanks
  // before a switch or word are still skipped.
  void ParseArgument(const std::string& text, TCLParserResult& result) const {
    std::size_t pos = 0;
    while (pos < text.size()) {
      const auto c = static_cast<unsigned char>(text[pos]);
      if (prefix_.test(c)) {
        ++pos;
        // The name ends at '='. A bare "-" yields an empty name and nothing is added. For "-=x",
        // the next round sees '=' and records "=x" as a word.
        std::string name = Token(text, pos, "=");
        if (name.empty()) continue;
        auto values = NewSimpleStringList();
        if (pos < text.size() && text[pos] == '=') {
          ++pos;
          // Values run to the end of the argument, so blanks after '=' belong to them. "a,b" gives
          // two values, "a," gives only "a", and ",," gives two empty ones.
          while (pos < text.size()) {
            values->Add(Token(text, pos, ","));
            if (pos < text.size() && text[pos] == ',') ++pos;
          }
        }
        // An unmatched name keeps min=max=0, so it is flagged as an error only when it has values.
        int id = -1, minValues = 0, maxValues = 0;
        const std::string trimmed = Trim(name);
        for (const auto& key : keys_) {
          // Both sides are trimmed, and the first key that matches wins.
          if (SameName(trimmed, Trim(key.Name), key.CaseSensitive)) {
            id = key.ID;
            minValues = key.MinValues;
            maxValues = key.MaxValues;
            break;
          }
        }
        const bool error = values->Count() < minValues || values->Count() > maxValues;
        // The stored name is the untrimmed one.
        result.Add(std::make_shared<TCLParsedCommand>(id, std::move(name), std::move(values), error));
      } else if (c == ' ') {
        ++pos;
      } else {
        // With no stop characters, a word takes the rest of the argument and is always unknown and
        // in error.
        std::string word = Token(text, pos, "");
        result.Add(std::make_shared<TCLParsedCommand>(-1, std::move(word), NewSimpleStringList(), true));
      }
    }
  }

  std::vector<std::string> args_;
  TCLKeys keys_;
  TCLPrefixChars prefix_;
};

}  // namespace

// The parser owns its copy of the arguments.
std::shared_ptr<ICLParser> CreateCommandLineParser(std::vector<std::string> arguments) {
  return std::make_shared<TCLParser>(std::move(arguments));
}

}  // namespace zem
