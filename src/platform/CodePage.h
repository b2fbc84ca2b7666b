#pragma once

// Conversion between the library's UTF-8 texts and the one-byte code pages
// that devices, images and files use: Windows-1251 for device and file
// texts, CP866 for the controller's OEM texts. Lengths and cuts "in
// characters" count characters (code points), never UTF-8 bytes.

#include <cstddef>
#include <string>
#include <string_view>

namespace zem {

enum class CodePage { Cp1251, Cp866 };

// Bytes of the code page to UTF-8. A byte that the code page leaves
// undefined becomes '?'. Zero bytes are kept.
std::string CodePageToUtf8(std::string_view bytes, CodePage page);

// UTF-8 to bytes of the code page. A character the code page cannot hold,
// and every byte of a malformed UTF-8 sequence, becomes '?'.
std::string Utf8ToCodePage(std::string_view utf8, CodePage page);

// The same conversions for bytes that a person sees and edits as text and
// that must come back as they were (the terminal's send buffer): a byte the
// code page leaves undefined becomes the code point of its own number
// (Windows-1251's 0x98 is U+0098, as Windows reads it), and that code point
// becomes the byte again. Every other byte and character converts as above.
std::string CodePageToUtf8Exact(std::string_view bytes, CodePage page);
std::string Utf8ToCodePageExact(std::string_view utf8, CodePage page);

inline std::string Cp1251ToUtf8(std::string_view bytes) { return CodePageToUtf8(bytes, CodePage::Cp1251); }
inline std::string Utf8ToCp1251(std::string_view utf8) { return Utf8ToCodePage(utf8, CodePage::Cp1251); }
inline std::string Cp866ToUtf8(std::string_view bytes) { return CodePageToUtf8(bytes, CodePage::Cp866); }
inline std::string Utf8ToCp866(std::string_view utf8) { return Utf8ToCodePage(utf8, CodePage::Cp866); }

// Number of characters of a UTF-8 text (a malformed byte counts as one).
size_t Utf8Length(std::string_view utf8);

// The first `count` characters of a UTF-8 text, never cutting a character.
std::string Utf8Left(std::string_view utf8, size_t count);

}  // namespace zem
