#pragma once

// Poll replies and archive record parts written out by hand in the tests:
// a record of zero bytes with some fields filled in, then the status byte.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace zem::adapter_checks {

struct Field {
  size_t Offset;      // byte offset in the record
  std::string Bytes;  // hex digits, in record order
};

// ABytes bytes of record, the fields written over them, and (unless
// AStatus is empty) the status byte after them.
inline std::string RecordWith(size_t ABytes, const std::vector<Field>& AFields,
                              const std::string& AStatus = "") {
  std::string hex(2 * ABytes, '0');
  for (const Field& f : AFields) hex.replace(2 * f.Offset, f.Bytes.size(), f.Bytes);
  hex.resize(2 * ABytes, '0');
  return hex + AStatus;
}

inline std::string ReplyWith(size_t ABytes, const std::vector<Field>& AFields) { return RecordWith(ABytes, AFields, "00"); }

}  // namespace zem::adapter_checks
