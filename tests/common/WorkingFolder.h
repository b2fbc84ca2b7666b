#pragma once

// Runs the rest of a scope in another working folder, and goes back to the
// old one at its end: a relative name is then seen to be taken from where
// it should be, not from wherever the test program runs.

#include <filesystem>
#include <string>

namespace zem::testing {

class WorkingFolder {
 public:
  explicit WorkingFolder(const std::string& folder) : FOld(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~WorkingFolder() { std::filesystem::current_path(FOld); }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
  std::filesystem::path FOld;
};

}  // namespace zem::testing
