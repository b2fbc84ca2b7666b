#pragma once

// A message box stand-in for the tests: records the text and flags of every
// box and answers OK, or what Answer says when it is set. Safe to use from
// any thread.

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/UserInterface.h"

namespace zem::testing {

class RecordingNotifier : public UserNotifier {
 public:
  int MessageBox(const std::string& AText, const std::string&, unsigned AFlags) override {
    std::function<int(const std::string&, unsigned)> answer;
    {
      std::lock_guard<std::mutex> lock(mu_);
      texts_.push_back(AText);
      flags_.push_back(AFlags);
      answer = Answer;
    }
    return answer ? answer(AText, AFlags) : IDOK;
  }
  std::vector<unsigned> Flags() const {
    std::lock_guard<std::mutex> lock(mu_);
    return flags_;
  }
  // Set before the boxes come; not changed while one is shown.
  std::function<int(const std::string&, unsigned)> Answer;
  std::vector<std::string> Texts() const {
    std::lock_guard<std::mutex> lock(mu_);
    return texts_;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mu_);
    texts_.clear();
    flags_.clear();
  }

 private:
  mutable std::mutex mu_;
  std::vector<std::string> texts_;
  std::vector<unsigned> flags_;
};

}  // namespace zem::testing
