/*
 * Converts text between UTF-8 and the CP1251 and CP866 single-byte pages, and counts or cuts UTF-8
 * by characters. On first use each page becomes a table through iconv: a byte-to-code-point array
 * and a sorted list of code point and byte pairs, which the conversions then look up. FromUtf8,
 * Utf8Length and Utf8Left all decode with NextChar, so a malformed byte counts as one character in
 * each. The Exact variants keep bytes the page leaves undefined instead of writing '?'.
 */
#include "platform/CodePage.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace zem {
namespace {

// No code point reaches this value, since all lie at or below 0x10FFFF. In FromUtf8 the value also
// comes from NextChar for malformed input; it is absent from every table and above 0xFF, so it
// becomes '?'.
constexpr char32_t kUndefined = 0xFFFFFFFF;

// One code page as a table: byte -> code point, and the sorted reverse map.
// Built once through iconv; afterwards conversions are plain lookups, so
// they are cheap and safe from any thread.
struct PageTable {
  std::array<char32_t, 256> toUnicode{};
  std::vector<std::pair<char32_t, uint8_t>> fromUnicode;
};

PageTable BuildTable(const char* name) {
  PageTable t;
  // Where iconv does not know the page, cd is (iconv_t)-1 and only the ASCII half is filled; bytes
  // 128 to 255 stay undefined.
  iconv_t cd = iconv_open("UTF-32LE", name);
  for (int b = 0; b < 256; ++b) {
    t.toUnicode[b] = b < 128 ? static_cast<char32_t>(b) : kUndefined;
    if (b < 128 || cd == reinterpret_cast<iconv_t>(-1)) continue;
    char in = static_cast<char>(b);
    unsigned char out[8] = {};
    char* inp = &in;
    char* outp = reinterpret_cast<char*>(out);
    size_t inLeft = 1, outLeft = sizeof out;
    // Resets the conversion state, so a byte that failed before leaves nothing behind for the next
    // one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // One byte must give exactly one UTF-32 unit: of 8 bytes of room, 4 left means 4 written. For
    // example, output bytes 10 04 00 00 assemble to U+0410.
    if (iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<size_t>(-1) && outLeft == 4)
      t.toUnicode[b] = out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<char32_t>(out[3]) << 24);
  }
  if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  for (int b = 0; b < 256; ++b)
    if (t.toUnicode[b] != kUndefined) t.fromUnicode.emplace_back(t.toUnicode[b], static_cast<uint8_t>(b));
  std::sort(t.fromUnicode.begin(), t.fromUnicode.end());
  return t;
}

// The first call builds both tables, since control passes both declarations; any page other than
// Cp1251 reads the CP866 table.
const PageTable& Table(CodePage page) {
  static const PageTable cp1251 = BuildTable("CP1251");
  static const PageTable cp866 = BuildTable("CP866");
  return page == CodePage::Cp1251 ? cp1251 : cp866;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes one character at `pos`; returns its code point (kUndefined for a
// malformed sequence) and advances `pos` past it (one byte when malformed).
char32_t NextChar(std::string_view s, size_t& pos) {
  const auto b0 = static_cast<unsigned char>(s[pos]);
  size_t len;
  char32_t c;
  if (b0 < 0x80) { ++pos; return b0; }
  if ((b0 & 0xE0) == 0xC0) { len = 2; c = b0 & 0x1F; }
  else if ((b0 & 0xF0) == 0xE0) { len = 3; c = b0 & 0x0F; }
  else if ((b0 & 0xF8) == 0xF0) { len = 4; c = b0 & 0x07; }
  else { ++pos; return kUndefined; }
  // Covers a sequence cut short by the end of the string.
  if (pos + len > s.size()) { ++pos; return kUndefined; }
  for (size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(s[pos + i]);
    if ((b & 0xC0) != 0x80) { ++pos; return kUndefined; }
    c = (c << 6) | (b & 0x3F);
  }
  static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
  // Rejects overlong forms and surrogates: C0 80 decodes to 0, below kMin[2] = 0x80, so only its
  // first byte is skipped.
  if (c < kMin[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) { ++pos; return kUndefined; }
  pos += len;
  return c;
}

// exact: a byte the page leaves undefined stands for itself (the code point
// of its number), both ways, instead of becoming '?'.
std::string ToUtf8(std::string_view bytes, CodePage page, bool exact) {
  const PageTable& t = Table(page);
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    const char32_t c = t.toUnicode[b];
    // An undefined byte b becomes U+00b in exact mode, and FromUtf8 turns that back into b because
    // toUnicode[b] is still undefined.
    AppendUtf8(out, c != kUndefined ? c : exact ? static_cast<char32_t>(b) : U'?');
  }
  return out;
}

std::string FromUtf8(std::string_view utf8, CodePage page, bool exact) {
  const PageTable& t = Table(page);
  std::string out;
  out.reserve(utf8.size());
  for (size_t pos = 0; pos < utf8.size();) {
    const char32_t c = NextChar(utf8, pos);
    if (c < 0x80) { out += static_cast<char>(c); continue; }
    // Searching with byte 0 lands on the first pair for c, the lowest byte where two bytes share a
    // code point.
    auto it = std::lower_bound(t.fromUnicode.begin(), t.fromUnicode.end(), std::make_pair(c, uint8_t{0}));
    if (it != t.fromUnicode.end() && it->first == c) out += static_cast<char>(it->second);
    else if (exact && c <= 0xFF && t.toUnicode[c] == kUndefined) out += static_cast<char>(c);
    else out += '?';
  }
  return out;
}

}  // namespace

std::string CodePageToUtf8(std::string_view bytes, CodePage page) { return ToUtf8(bytes, page, false); }
std::string Utf8ToCodePage(std::string_view utf8, CodePage page) { return FromUtf8(utf8, page, false); }
std::string CodePageToUtf8Exact(std::string_view bytes, CodePage page) { return ToUtf8(bytes, page, true); }
std::string Utf8ToCodePageExact(std::string_view utf8, CodePage page) { return FromUtf8(utf8, page, true); }

size_t Utf8Length(std::string_view utf8) {
  size_t n = 0;
  // Each malformed byte counts as one character.
  for (size_t pos = 0; pos < utf8.size(); ++n) NextChar(utf8, pos);
  return n;
}

std::string Utf8Left(std::string_view utf8, size_t count) {
  size_t pos = 0;
  for (size_t n = 0; n < count && pos < utf8.size(); ++n) NextChar(utf8, pos);
  // The cut falls only between characters; a count past the length returns the whole string.
  return std::string(utf8.substr(0, pos));
}

}  // namespace zem
