#include "platform/IniFile.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/AtomicFile.h"
#include "platform/RegularFile.h"

namespace zem {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kBom = "\xEF\xBB\xBF";

std::string_view StripCr(std::string_view s) {
  if (!s.empty() && s.back() == '\r') s.remove_suffix(1);
  return s;
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The section name of a header line "[name]", or false when the line is not
// one.
bool HeaderName(std::string_view raw, std::string_view& name) {
  std::string_view s = TrimBlanks(StripCr(raw));
  if (s.empty() || s.front() != '[') return false;
  const auto close = s.find(']');
  if (close == std::string_view::npos) return false;
  name = TrimBlanks(s.substr(1, close - 1));
  return true;
}

// Key and value of a "key=value" line; false for comments and other lines.
bool KeyValue(std::string_view raw, std::string_view& key, std::string_view& value) {
  std::string_view s = StripCr(raw);
  std::string_view t = TrimBlanks(s);
  if (t.empty() || t.front() == ';' || t.front() == '[') return false;
  const auto eq = s.find('=');
  if (eq == std::string_view::npos) return false;
  key = TrimBlanks(s.substr(0, eq));
  if (key.empty()) return false;
  value = s.substr(eq + 1);
  return true;
}

void CheckSection(std::string_view section) {
  if (section.empty() || section.find_first_of("\r\n]") != std::string_view::npos ||
      TrimBlanks(section) != section)
    throw std::invalid_argument("invalid INI section name");
}

void CheckKey(std::string_view key) {
  if (key.empty() || key.find_first_of("\r\n=") != std::string_view::npos || key.front() == '[' ||
      key.front() == ';' || TrimBlanks(key) != key)
    throw std::invalid_argument("invalid INI key name");
}

std::optional<int> ParseInt(std::string_view s) {
  const char* first = s.data();
  const char* last = s.data() + s.size();
  if (first != last && *first == '+') {
    ++first;
    if (first != last && (*first == '+' || *first == '-')) return std::nullopt;
  }
  int v = 0;
  auto [p, ec] = std::from_chars(first, last, v);
  if (first == last || ec != std::errc() || p != last) return std::nullopt;
  return v;
}

// Where path is a symbolic link to a file that is not there, that in words
// (naming what the link holds, as a listing shows it); else empty.
std::string DanglingLinkText(const std::string& path) {
  std::error_code ec;
  if (!fs::is_symlink(fs::symlink_status(path, ec))) return {};
  const fs::path target = fs::read_symlink(path, ec);
  if (ec) return {};
  return "это символическая ссылка на " + target.string() + ", а такого файла нет";
}

std::string HomeFolder() {
  if (const char* h = std::getenv("HOME"); h && *h) return h;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}

}  // namespace

IniFile::IniFile(std::string fileName) : fileName_(std::move(fileName)) { Load(); }

IniFile::IniFile(const SettingsLocation& location) : fileName_(location.File), readInstead_(location.ReadInstead) {
  Load();
}

bool IniFile::Load() {
  SetText("");
  loadError_.clear();
  readInsteadError_.clear();
  loadedFrom_.clear();
  std::string text;
  RegularFileError e = ReadRegularFile(fileName_, kMaxSettingsFile, text);
  const bool instead = e.Missing() && !readInstead_.empty();
  if (instead) {
    loadedFrom_ = readInstead_;
    e = ReadRegularFile(readInstead_, kMaxSettingsFile, text);
  }
  if (e.Ok()) {
    SetText(text);
    return true;
  }
  if (instead) {
    // The prepared file is never written, and the user's own file does not
    // exist: nothing is lost by starting empty and saving the user's
    // settings there. Refusing the save would lose them in every session.
    // Whatever stands in the prepared file's place was put there for
    // everyone to read, and the user's file, once made, hides it for good,
    // so every reason it could not be read is told: a folder, a loop of
    // links and a name too long too, and a link to a file that is not
    // there. Only no prepared file at all is the usual case.
    readInsteadError_ = e.Missing() ? DanglingLinkText(readInstead_) : e.Text();
    return true;
  }
  // No file can stand where a folder does either, nor under a name too long
  // for its folder or behind a loop of symbolic links: nothing is lost by
  // starting empty, and the save tells why it cannot be made.
  std::error_code ec;
  if (e.Missing() || e.Errno == ENAMETOOLONG || e.Errno == ELOOP || fs::is_directory(fileName_, ec)) return true;
  loadError_ = e.Text();
  return false;
}

std::string IniFile::SaveWithReason() const {
  // Load would refuse it, and a program that cannot read its settings file
  // never saves it again: its settings would stay lost.
  if (TextSize() > kMaxSettingsFile)
    return "Не удалось записать файл " + fileName_ + ": он стал бы больше " +
           std::to_string(kMaxSettingsFile >> 20) + " МБ, и программа не смогла бы его прочитать";
  // Written through symbolic links rather than replacing them; the folder
  // made is the one the links lead to (a folder on the way may be a link
  // to one not made yet), which the save writes.
  std::string name;
  if (std::string reason = SaveTarget(fileName_, name); !reason.empty()) return reason;
  const fs::path target(name);
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::error_code ec;
  if (!fs::exists(dir, ec)) {
    // A folder that cannot be made is told with its own reason: the save
    // would only find it missing.
    fs::create_directories(dir, ec);
    if (ec)
      return "Не удалось создать папку " + dir.string() + " для файла " + fileName_ + ": " + FileErrorText(ec.value());
  }
  return SaveFileAtomically(target.string(), Text(), fileName_);
}

std::string SettingsNotSavedText(const std::string& reason) {
  // The reason is a sentence of its own ("Не удалось создать файл ..."):
  // after the colon it goes on with a small letter.
  std::string rest = reason;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(rest[i]); };
  if (rest.size() >= 2 && byte(0) == 0xD0 && byte(1) >= 0x90 && byte(1) <= 0xAF) {
    // А..П (D0 90..9F) become а..п (D0 B0..BF), Р..Я (D0 A0..AF) р..я (D1 80..8F).
    if (byte(1) <= 0x9F) {
      rest[1] = static_cast<char>(byte(1) + 0x20);
    } else {
      rest[0] = static_cast<char>(0xD1);
      rest[1] = static_cast<char>(byte(1) - 0x20);
    }
  }
  return "Настройки не сохранены: " + rest;
}

std::string SettingsNotReadText(const std::string& fileName, const std::string& reason) {
  return "Файл настроек не прочитан и не будет перезаписан: " + fileName + ": " + reason;
}

std::string PreparedSettingsNotReadText(const std::string& prepared, const std::string& reason,
                                        const std::string& fileName) {
  return "Файл настроек не прочитан: " + prepared + ": " + reason +
         ". Программа начала с настроек по умолчанию и сохранит ваши настройки в " + fileName + ". Файл " +
         prepared + " читается вместо него, только пока " + fileName +
         " нет: чтобы программа снова взяла настройки из " + prepared + ", удалите " + fileName + ".";
}

size_t IniFile::TextSize() const {
  size_t size = bom_ ? kBom.size() : 0;
  for (const Line& line : lines_) size += line.raw.size();
  if (!lines_.empty()) size += lines_.size() - 1 + (finalBreak_ ? 1 : 0);
  return size;
}

std::string IniFile::Text() const {
  std::string out;
  if (bom_) out += kBom;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (i > 0) out += '\n';
    out += lines_[i].raw;
  }
  if (!lines_.empty() && finalBreak_) out += '\n';
  return out;
}

void IniFile::SetText(std::string_view text) {
  lines_.clear();
  bom_ = text.substr(0, kBom.size()) == kBom;
  if (bom_) text.remove_prefix(kBom.size());
  finalBreak_ = text.empty() || text.back() == '\n';
  std::size_t start = 0;
  while (start < text.size()) {
    const auto nl = text.find('\n', start);
    if (nl == std::string_view::npos) {
      lines_.push_back({std::string(text.substr(start))});
      break;
    }
    lines_.push_back({std::string(text.substr(start, nl - start))});
    start = nl + 1;
  }
  crlf_ = !lines_.empty() && !lines_.front().raw.empty() && lines_.front().raw.back() == '\r';
}

std::string IniFile::Eol() const { return crlf_ ? "\r" : ""; }

int IniFile::FindSection(std::string_view section) const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    std::string_view name;
    if (HeaderName(lines_[i].raw, name) && SameName(name, section)) return static_cast<int>(i);
  }
  return -1;
}

int IniFile::SectionEnd(int header) const {
  std::size_t i = static_cast<std::size_t>(header) + 1;
  std::string_view name;
  while (i < lines_.size() && !HeaderName(lines_[i].raw, name)) ++i;
  return static_cast<int>(i);
}

int IniFile::FindKey(int header, std::string_view key) const {
  const int end = SectionEnd(header);
  for (int i = header + 1; i < end; ++i) {
    std::string_view k, v;
    if (KeyValue(lines_[static_cast<std::size_t>(i)].raw, k, v) && SameName(k, key)) return i;
  }
  return -1;
}

bool IniFile::SectionExists(std::string_view section) const { return FindSection(section) >= 0; }

bool IniFile::ValueExists(std::string_view section, std::string_view key) const {
  const int h = FindSection(section);
  return h >= 0 && FindKey(h, key) >= 0;
}

std::vector<std::string> IniFile::ReadSections() const {
  std::vector<std::string> out;
  for (const auto& line : lines_) {
    std::string_view name;
    if (!HeaderName(line.raw, name)) continue;
    bool seen = false;
    for (const auto& s : out) seen = seen || SameName(s, name);
    if (!seen) out.emplace_back(name);
  }
  return out;
}

std::vector<std::string> IniFile::ReadSection(std::string_view section) const {
  std::vector<std::string> out;
  const int h = FindSection(section);
  if (h < 0) return out;
  const int end = SectionEnd(h);
  for (int i = h + 1; i < end; ++i) {
    std::string_view k, v;
    if (!KeyValue(lines_[static_cast<std::size_t>(i)].raw, k, v)) continue;
    bool seen = false;
    for (const auto& s : out) seen = seen || SameName(s, k);
    if (!seen) out.emplace_back(k);
  }
  return out;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
  const int h = FindSection(section);
  const int i = h < 0 ? -1 : FindKey(h, key);
  if (i < 0) return std::string(def);
  std::string_view k, v;
  KeyValue(lines_[static_cast<std::size_t>(i)].raw, k, v);
  return std::string(v);
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int def) const {
  if (!ValueExists(section, key)) return def;
  return ParseInt(ReadString(section, key, "")).value_or(def);
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  CheckSection(section);
  CheckKey(key);
  std::string v(value);
  for (char& c : v)
    if (c == '\r' || c == '\n') c = ' ';

  int h = FindSection(section);
  if (h < 0) {
    if (!lines_.empty() && !TrimBlanks(StripCr(lines_.back().raw)).empty()) lines_.push_back({Eol()});
    lines_.push_back({"[" + std::string(section) + "]" + Eol()});
    lines_.push_back({std::string(key) + "=" + v + Eol()});
    finalBreak_ = true;
    return;
  }
  if (const int i = FindKey(h, key); i >= 0) {
    auto& raw = lines_[static_cast<std::size_t>(i)].raw;
    const bool cr = !raw.empty() && raw.back() == '\r';
    raw = raw.substr(0, raw.find('=') + 1) + v + (cr ? "\r" : "");
    return;
  }
  // After the section's last line that is not blank.
  int at = SectionEnd(h);
  while (at > h + 1 && TrimBlanks(StripCr(lines_[static_cast<std::size_t>(at - 1)].raw)).empty()) --at;
  if (at == static_cast<int>(lines_.size())) finalBreak_ = true;
  lines_.insert(lines_.begin() + at, Line{std::string(key) + "=" + v + Eol()});
}

bool IniFile::WriteStringWithin(std::string_view section, std::string_view key, std::string_view value,
                                size_t maxSize) {
  const size_t before = TextSize();
  std::vector<Line> lines = lines_;
  const bool finalBreak = finalBreak_;
  WriteString(section, key, value);
  const size_t after = TextSize();
  if (after <= maxSize || after <= before) return true;
  lines_ = std::move(lines);
  finalBreak_ = finalBreak;
  return false;
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
  WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void IniFile::EraseSection(std::string_view section) {
  for (int h = FindSection(section); h >= 0; h = FindSection(section))
    lines_.erase(lines_.begin() + h, lines_.begin() + SectionEnd(h));
}

void IniFile::DeleteKey(std::string_view section, std::string_view key) {
  const int h = FindSection(section);
  const int i = h < 0 ? -1 : FindKey(h, key);
  if (i >= 0) lines_.erase(lines_.begin() + i);
}

namespace {

// The settings file beside the program, named after it.
fs::path BesideProgram(const std::string& programPath, const std::string& extension) {
  fs::path beside(programPath);
  beside.replace_extension(extension);
  return beside;
}

std::string RunningProgram() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("program") : exe.string();
}

}  // namespace

std::string IniFile::SettingsFilePath(const std::string& programPath, const std::string& extension) {
  const fs::path beside = BesideProgram(programPath, extension);
  const fs::path dir = beside.has_parent_path() ? beside.parent_path() : fs::path(".");
  if (::access(dir.c_str(), W_OK) == 0) return beside.string();
  std::string base;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/') base = x;
  else base = HomeFolder() + "/.config";
  return (fs::path(base) / beside.filename()).string();
}

std::string IniFile::SettingsFilePath(const std::string& extension) {
  return SettingsFilePath(RunningProgram(), extension);
}

SettingsLocation IniFile::SettingsLocationOf(const std::string& programPath, const std::string& extension) {
  std::string beside = BesideProgram(programPath, extension).string();
  std::string file = SettingsFilePath(programPath, extension);
  if (file == beside) return SettingsLocation(std::move(file));
  return SettingsLocation(std::move(file), std::move(beside));
}

SettingsLocation IniFile::SettingsLocationOf(const std::string& extension) {
  return SettingsLocationOf(RunningProgram(), extension);
}

}  // namespace zem
