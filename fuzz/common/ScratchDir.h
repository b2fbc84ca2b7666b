#pragma once

// A folder of the target's own under the temporary folder (TMPDIR), removed
// with the process.

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace zem::fuzz {

class ScratchDir {
 public:
  ScratchDir() {
    std::error_code ec;
    std::string dir = (std::filesystem::temp_directory_path(ec) / "zemfuzz-XXXXXX").string();
    if (ec || !::mkdtemp(dir.data())) ::abort();
    path_ = dir;
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace zem::fuzz
