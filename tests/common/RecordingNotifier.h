#pragma once

// A message box stand-in for the tests: records the text of every box and
// answers OK. Safe to use from any thread.

#include <mutex>
#include <string>
#include <vector>

#include "platform/UserInterface.h"

namespace zem::testing {

class RecordingNotifier : public UserNotifier {
 public:
  int MessageBox(const std::string& AText, const std::string&, unsigned) override {
    std::lock_guard<std::mutex> lock(mu_);
    texts_.push_back(AText);
    return IDOK;
  }
  std::vector<std::string> Texts() const {
    std::lock_guard<std::mutex> lock(mu_);
    return texts_;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mu_);
    texts_.clear();
  }

 private:
  mutable std::mutex mu_;
  std::vector<std::string> texts_;
};

}  // namespace zem::testing
