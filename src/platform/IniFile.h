#pragma once

// A small INI file of our own, for the programs' settings files. It reads and
// writes a file exactly: sections and keys keep their spelling, values are
// taken as written after the first "=" (no unescaping, no trimming), and every
// line it does not change — comments, blank lines, odd lines, the byte order
// mark, the line endings — is written back as it was read. Sections and keys
// are looked up without regard to the case of A-Z; the first match wins.
//
// Settings files are UTF-8. Saving writes a temporary file beside the target
// and renames it over the target, so a failed save loses nothing.

#include <cstddef>
#include <string>
#include <optional>
#include <string_view>
#include <vector>

namespace zem {

// A settings file larger than this is not one of ours and is not read; it
// is never written either.
inline constexpr size_t kMaxSettingsFile = 16u << 20;

// Where a program's settings are read and saved: File is read and saved;
// while it does not exist yet, ReadInstead (when not empty) is read in its
// place, and the save then makes File. Both empty: no settings file.
struct SettingsLocation {
  SettingsLocation() = default;
  SettingsLocation(std::string file, std::string readInstead = {})
      : File(std::move(file)), ReadInstead(std::move(readInstead)) {}
  SettingsLocation(const char* file) : File(file) {}
  bool empty() const { return File.empty(); }
  std::string File;
  std::string ReadInstead;
};

// What the programs tell when their settings could not be saved, for a
// reason SaveWithReason gave: "Настройки не сохранены: <reason>".
std::string SettingsNotSavedText(const std::string& reason);
// What the programs tell when their settings file exists but could not be
// read (it is then never saved over), for the reason Load gave.
std::string SettingsNotReadText(const std::string& fileName, const std::string& reason);
// What the programs tell when the file prepared beside the program (read
// while the user's own file does not exist yet) could not be read: the
// program starts from its defaults, keeps the user's settings in their own
// file, and the prepared one is read again once that file is removed.
std::string PreparedSettingsNotReadText(const std::string& prepared, const std::string& reason,
                                        const std::string& fileName);

class IniFile {
 public:
  // An empty file that will be saved under fileName; nothing is read.
  IniFile() = default;
  explicit IniFile(std::string fileName);
  // The file of a settings location, read as Load says.
  explicit IniFile(const SettingsLocation& location);

  const std::string& FileName() const { return fileName_; }
  void SetFileName(std::string fileName) { fileName_ = std::move(fileName); }

  // Reads FileName(). A missing file gives an empty one and True, and so
  // does a name where no file can be (a folder of its path is a plain file,
  // the name is a folder, a name is too long for its folder or the path
  // leads round a loop of symbolic links): the save then tells why it cannot
  // be made. A file that exists but cannot be read, is not a plain file (a
  // FIFO would block the program) or is larger than kMaxSettingsFile gives
  // an empty one and False. Where FileName() is missing and the file was
  // given a file to read instead (SettingsLocation), that one is read in
  // its place; where that one cannot be read, for any reason but that
  // nothing is there (a folder, a loop of links, a name too long and a
  // symbolic link to a file that is not there are told too), Load gives an
  // empty one and True all the same, with the reason in ReadInsteadError():
  // FileName() holds nothing to keep, and the save makes it, so the user's
  // settings are kept (the prepared file is read again only while
  // FileName() does not exist).
  bool Load();
  // Why the last Load gave False, in words (UTF-8); empty after True.
  const std::string& LoadError() const { return loadError_; }
  // Why the file to read instead could not be read where the last Load
  // started empty in its place (and gave True), in words; else empty.
  const std::string& ReadInsteadError() const { return readInsteadError_; }
  // The file the last Load read or could not read: FileName(), or the one
  // read in its place.
  const std::string& LoadedFrom() const { return loadedFrom_.empty() ? fileName_ : loadedFrom_; }
  // Writes FileName() through a temporary file and a rename, making its
  // folder first where there is none (where the name, or a folder on its
  // way, is a symbolic link, the folder the links lead to, with its parents
  // as needed: the links stay and the file they lead to is written). Empty
  // on success, else the reason (UTF-8, naming the file or folder that could
  // not be written, and FileName() too where links led elsewhere, the common
  // causes in words whatever the locale); the old file is untouched when
  // anything fails. A text larger than kMaxSettingsFile is not written (the
  // file could not be read back).
  std::string SaveWithReason() const;
  // SaveWithReason() for callers that only need to know whether it worked.
  bool Save() const { return SaveWithReason().empty(); }

  // The whole file text, and replacing it.
  std::string Text() const;
  void SetText(std::string_view text);

  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;
  std::vector<std::string> ReadSections() const;
  // The keys of a section, in file order.
  std::vector<std::string> ReadSection(std::string_view section) const;

  std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
  // A decimal integer (optional sign) filling the whole value; else def.
  int ReadInteger(std::string_view section, std::string_view key, int def) const;
  // An integer value: not 0 = True; else def.
  bool ReadBool(std::string_view section, std::string_view key, bool def) const;

  // Section and key names must not be empty nor hold CR, LF or "]" (section)
  // or "=" (key), nor begin a key with "[" or ";": such names would read back
  // as something else, so they throw std::invalid_argument. A CR or LF in a
  // value is written as a blank, for the same reason.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  // WriteString where the text then stays within maxSize bytes, or grows no
  // larger than it was; otherwise the file is left as it was and False is
  // given.
  bool WriteStringWithin(std::string_view section, std::string_view key, std::string_view value, size_t maxSize);
  // The size of Text() in bytes.
  size_t TextSize() const;
  void WriteInteger(std::string_view section, std::string_view key, int value);
  // "1" or "0".
  void WriteBool(std::string_view section, std::string_view key, bool value);

  void EraseSection(std::string_view section);
  void DeleteKey(std::string_view section, std::string_view key);

  // Where a program's settings file lives: beside the program, named after it
  // with the given extension (".ini", ".settings"); when that folder cannot be
  // written, the same file name under $XDG_CONFIG_HOME (default ~/.config).
  static std::string SettingsFilePath(const std::string& programPath, const std::string& extension);
  // The same for the running program (/proc/self/exe).
  static std::string SettingsFilePath(const std::string& extension);
  // The settings location of a program: SettingsFilePath, and, where that
  // is not beside the program, the file beside it to read while the
  // user's own does not exist yet (one prepared there for everyone).
  static SettingsLocation SettingsLocationOf(const std::string& programPath, const std::string& extension);
  // The same for the running program (/proc/self/exe).
  static SettingsLocation SettingsLocationOf(const std::string& extension);

 private:
  struct Line {
    std::string raw;  // without its line break
  };

  // Line index of the header of the first matching section, or -1.
  int FindSection(std::string_view section) const;
  // One past the last line of the section whose header is at `header`.
  int SectionEnd(int header) const;
  // Line index of the first matching key in the section, or -1.
  int FindKey(int header, std::string_view key) const;
  std::string Eol() const;

  std::string fileName_;
  std::string readInstead_;
  std::string loadedFrom_;  // empty: fileName_
  std::string loadError_;
  std::string readInsteadError_;
  std::vector<Line> lines_;
  bool bom_ = false;
  bool crlf_ = false;
  bool finalBreak_ = true;
};

}  // namespace zem
