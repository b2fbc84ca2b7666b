/*
 * Acts as a device that first reads a 12-byte request from each connection and then passes every
 * later byte, tick and due time to the device registered under the requested number. Connected
 * resets the per-connection state (request_ and relay_), while the device map, greeting and last
 * request stay from one connection to the next.
 */
#include "devsim/HandshakeBroker.h"

namespace zem::devsim {

namespace {
constexpr size_t kRequestSize = 12;  // "OPEN " and seven digits
}

void HandshakeBroker::AddDevice(int number, Device& device) {
  std::lock_guard lk(mu_);
  devices_[number] = &device;
}

void HandshakeBroker::SetGreeting(const std::string& greeting) {
  std::lock_guard lk(mu_);
  greeting_ = greeting;
}

std::string HandshakeBroker::LastRequest() const {
  std::lock_guard lk(mu_);
  return lastRequest_;
}

void HandshakeBroker::Connected(Line& line) {
  std::lock_guard lk(mu_);
  relay_ = nullptr;
  request_.clear();
  if (!greeting_.empty()) line.Send(greeting_);
}

void HandshakeBroker::Receive(std::string_view bytes, Line& line) {
  std::unique_lock lk(mu_);
  if (!relay_) {
    // Bytes past the twelfth in the same piece stay in bytes and are relayed right after CONNECT.
    size_t take = std::min(bytes.size(), kRequestSize - request_.size());
    request_.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
    if (request_.size() < kRequestSize) return;
    lastRequest_ = request_;
    Device* target = nullptr;
    // "OPEN 0000123" passes both checks, and stoi gives 123, which is then looked up in devices_.
    if (request_.compare(0, 5, "OPEN ") == 0 &&
        request_.find_first_not_of("0123456789", 5) == std::string::npos) {
      auto it = devices_.find(std::stoi(request_.substr(5)));
      if (it != devices_.end()) target = it->second;
    }
    // On refusal relay_ stays null, so later bytes are added to request_ again, which is already
    // full.
    if (!target) {
      line.Send("REFUSED\r\n");
      line.HangUp();
      return;
    }
    relay_ = target;
    line.Send("CONNECT\r\n");
    if (bytes.empty()) return;
  }
  Device* target = relay_;
  // The broker's mutex is released before the relayed device runs, so that device's work and sends
  // happen outside the broker's lock.
  lk.unlock();
  target->Receive(bytes, line);
}

void HandshakeBroker::Tick(Line& line) {
  std::unique_lock lk(mu_);
  Device* target = relay_;
  lk.unlock();
  if (target) target->Tick(line);
}

std::optional<std::chrono::steady_clock::time_point> HandshakeBroker::NextDue() const {
  std::unique_lock lk(mu_);
  Device* target = relay_;
  lk.unlock();
  return target ? target->NextDue() : std::nullopt;
}

}  // namespace zem::devsim
