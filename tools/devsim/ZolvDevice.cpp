/*
 * Plays one ZOLV device behind a transport. Receive paces the input when line pacing is on,
 * reassembles frames through input_ and hands each frame addressed to id 1 or 0xFF to Handle.
 * Handle applies the command to the main-program or loader state, lets the faults change the
 * answer, frames it and sends it through held_, which may keep it back until Tick sends it. mu_
 * guards all state shared with the test-facing getters and setters. It is released around every
 * sleep, send and callback, so those can run on the transport thread while a test reads.
 */
#include "devsim/ZolvDevice.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "core/DeviceCodes.h"
#include "core/PacketFrame.h"

namespace zem::devsim {

namespace {

constexpr uint8_t kOwnId = 1;

}  // namespace

// Unwritten image bytes stay 0xFF, and there is one stored flag per 128-byte block (32768 / 128 =
// 256).
ZolvDevice::ZolvDevice(uint32_t mainSpeed, bool loaderRunning)
    : mainSpeed_(mainSpeed), loaderSpeed_(mainSpeed), loader_(loaderRunning) {
  image_.assign(kImageSize, '\xFF');
  stored_.assign(kImageSize / 128, false);
}

uint32_t ZolvDevice::DeviceSpeed() const {
  std::lock_guard lock(mu_);
  return loader_ ? loaderSpeed_ : mainSpeed_;
}

// arrived is taken before any pacing sleep, so Request::arrived shows when the bytes came in, not
// when pacing released them.
void ZolvDevice::Receive(std::string_view bytes, Line& line) {
  const auto arrived = std::chrono::steady_clock::now();
  bool pace = false;
  {
    std::lock_guard lock(mu_);
    pace = paceLine_;
    bytesIn_ += bytes.size();
  }
  if (const uint32_t speed = line.ProgramSpeed(); pace && speed > 0) {
    // The last byte of this piece arrives one wire time after the line was
    // last free; pieces that follow each other queue up.
    const auto now = std::chrono::steady_clock::now();
    // Ten bits a byte: 64 bytes at 9600 baud give 64 * 10^10 / 9600 ns, about 66.7 ms after the
    // later of now and the previous piece's end.
    lineFreeAt_ = std::max(lineFreeAt_, now) + std::chrono::nanoseconds(bytes.size() * 10'000'000'000ULL / speed);
    std::this_thread::sleep_until(lineFreeAt_);
  }
  std::vector<std::pair<Request, uint8_t>> frames;
  {
    std::lock_guard lock(mu_);
    // Frame layout after unstuffing: [0] target id, [1] sender id, [2] command, then params, then
    // one check byte, which params leave out.
    for (const FrameInput::Frame& f : input_.Take(bytes)) {
      std::string decoded;
      // device id, sender id, command, check byte at least
      if (UnstuffPacket(f.text, decoded) && decoded.size() >= 4) {
        const uint8_t device = static_cast<uint8_t>(decoded[0]);
        if (device == kOwnId || device == 0xFF) {
          Request r;
          r.loader = loader_;
          r.command = static_cast<uint8_t>(decoded[2]);
          r.params = decoded.substr(3, decoded.size() - 4);
          r.arrived = arrived;
          frames.emplace_back(r, static_cast<uint8_t>(decoded[1]));
        }
      }
    }
  }
  // Handle runs outside mu_ because it takes the lock itself and sleeps and sends with it
  // released.
  for (const auto& [r, sender] : frames) Handle(r, sender, line);
}

void ZolvDevice::Handle(const Request& r, uint8_t senderId, Line& line) {
  uint8_t status = 0;
  std::string data;
  bool answer = true;
  bool reset = false;
  uint32_t newLoaderSpeed = 0;
  size_t index = 0;
  {
    std::lock_guard lock(mu_);
    // The index lets the answer time be stored later. The lock is dropped in between and
    // ClearRequests may shrink the list, which is why the bound is checked before writing
    // answered.
    index = requests_.size();
    requests_.push_back(r);
    // When TakeRequest reports true, the request stays recorded but no state changes and nothing
    // is answered.
    if (TakeRequest(faults_, held_, line)) return;
    const std::string& p = r.params;
    const uint8_t c = r.command;
    if (c == zolv::kReadWorkMode) {
      data =
          faults_.modeData ? *faults_.modeData : std::string(1, static_cast<char>(loader_ ? kLoaderMode : mainMode_));
    } else if (!loader_) {
      if (c == zolv::kReadMainVersion) {
        data = mainVersion_;
      } else if (c == zolv::kSignature && p.size() == 1 && p[0] == zolv::kSignatureRead) {
        data = signature_;
      } else if (c == zolv::kSignature && !p.empty() && p[0] == zolv::kSignatureEnterLoader) {
        // Only an exact signature match starts the loader, at the main speed, with a fresh update.
        // Any other bytes give status 2.
        if (p.substr(1) == signature_) {
          loader_ = true;
          loaderSpeed_ = mainSpeed_;
          begun_ = ended_ = false;
        } else {
          status = 2;
        }
      } else {
        status = 1;
      }
    } else {
      switch (c) {
        case zolv::kReadLoaderVersion:
          data = std::string(1, '\x01') + loaderVersion_;
          break;
        case zolv::kHighSpeed:
          newLoaderSpeed = kHighSpeed;
          break;
        case zolv::kBeginUpdate:
          // The first param byte must equal the trailer length: "\x03ABC" stores trailer "ABC". It
          // also clears every stored flag, so blocks from an earlier update no longer count.
          if (p.empty() || static_cast<uint8_t>(p[0]) != p.size() - 1) {
            status = 2;
          } else {
            trailer_ = p.substr(1);
            std::fill(stored_.begin(), stored_.end(), false);
            begun_ = true;
            ended_ = false;
          }
          break;
        case zolv::kWriteBlock: {
          // The block number is little-endian: bytes 0x05 0x01 give 261, which is not below 256
          // and gets status 2. Count must equal the data length and be at most 128.
          const size_t n = p.size() >= 3 ? static_cast<uint8_t>(p[0]) + 256u * static_cast<uint8_t>(p[1]) : 0;
          const size_t count = p.size() >= 3 ? static_cast<uint8_t>(p[2]) : 0;
          if (!begun_ || p.size() < 3 || count != p.size() - 3 || count > 128 || n >= stored_.size()) {
            status = 2;
          } else if (static_cast<int>(n) == faults_.failBlock) {
            status = faults_.blockStatus;
          } else {
            image_.replace(n * 128, count, p.substr(3));
            stored_[n] = true;
          }
          break;
        }
        case zolv::kWriteProgrammingInfo:
          if (p.size() < 6) {
            status = 2;
          } else {
            // The first 6 bytes become 12 upper-case hex digits, and the rest is the station
            // record.
            stationTime_ = BytesToHexUpper(p.substr(0, 6));
            station_ = p.substr(6);
          }
          break;
        case zolv::kEndUpdate:
          if (begun_) ended_ = true;
          else status = 3;
          break;
        case zolv::kExitUpdateMode:
          answer = false;
          reset = true;
          loader_ = false;
          ++resets_;
          break;
        default:
          status = 1;
          break;
      }
    }
    // A per-command override replaces the status and cancels any speed change. State the command
    // already changed, such as loader_, stays changed.
    if (auto it = faults_.commandStatus.find(c); it != faults_.commandStatus.end()) {
      status = it->second;
      newLoaderSpeed = 0;
      if (status != 0) data.clear();
    }
    // An answer whose status is not the device's own leaves the speed alone.
    if (faults_.status) newLoaderSpeed = 0;
    ApplyStatus(faults_, status, data);
  }
  if (answer) {
    Outgoing out;
    bool pace = false;
    {
      std::lock_guard lock(mu_);
      out = FrameAnswer(faults_, [&](AnswerCopy copy) {
        std::string body;
        // The answer goes back to the request's sender from id 1. The stale copy uses sender - 1
        // and the foreign copy claims id 2.
        body.push_back(static_cast<char>(copy == AnswerCopy::kStale ? senderId - 1 : senderId));
        body.push_back(static_cast<char>(copy == AnswerCopy::kForeign ? kOwnId + 1 : kOwnId));
        body.push_back(static_cast<char>(status));
        body += data;
        if (copy != AnswerCopy::kBadCheck) return BuildPacketFrameZeroRuns(body);
        // Built by hand instead of with BuildPacketFrameZeroRuns so that the check byte can be
        // flipped with 0x40 before escaping.
        body.push_back(static_cast<char>(PacketCheckByte(body) ^ 0x40));
        return std::string("\x1B\x01", 2) + PacketEscape(body) + std::string("\x1B\x00", 2);
      });
      bytesOut_ += out.bytes.size();
      pace = paceLine_;
    }
    if (const uint32_t speed = line.ProgramSpeed(); pace && speed > 0) {
      lineFreeAt_ = std::max(lineFreeAt_, std::chrono::steady_clock::now()) +
                    std::chrono::nanoseconds(out.bytes.size() * 10'000'000'000ULL / speed);
      std::this_thread::sleep_until(lineFreeAt_);
    }
    // Sent outside mu_ so getters are not blocked while held_ and the line do their work.
    held_.Send(out, line);
    std::lock_guard lock(mu_);
    if (index < requests_.size()) requests_[index].answered = std::chrono::steady_clock::now();
  }
  // Applied only after the send, so the answer to "EA" still goes out at the old loader speed.
  if (newLoaderSpeed != 0) {
    // The answer still goes out at the old speed; then the loader listens
    // at the new one.
    std::lock_guard lock(mu_);
    loaderSpeed_ = newLoaderSpeed;
  }
  // Called with mu_ released: the callback may call getters such as BlocksStored, which lock the
  // non-recursive mu_.
  if (reset && OnReset) OnReset();
}

void ZolvDevice::SetFaults(const Faults& f) {
  std::lock_guard lock(mu_);
  faults_ = f;
}

void ZolvDevice::SetPaceLine(bool on) {
  std::lock_guard lock(mu_);
  paceLine_ = on;
}

uint64_t ZolvDevice::BytesIn() const {
  std::lock_guard lock(mu_);
  return bytesIn_;
}

uint64_t ZolvDevice::BytesOut() const {
  std::lock_guard lock(mu_);
  return bytesOut_;
}

void ZolvDevice::SetMainMode(uint8_t mode) {
  std::lock_guard lock(mu_);
  mainMode_ = mode;
}

void ZolvDevice::SetMainVersion(std::string text) {
  std::lock_guard lock(mu_);
  mainVersion_ = std::move(text);
}

void ZolvDevice::SetLoaderVersion(std::string text) {
  std::lock_guard lock(mu_);
  loaderVersion_ = std::move(text);
}

void ZolvDevice::SetSignature(std::string bytes) {
  std::lock_guard lock(mu_);
  signature_ = std::move(bytes);
}

void ZolvDevice::StartLoader(uint32_t speed) {
  std::lock_guard lock(mu_);
  loader_ = true;
  loaderSpeed_ = speed;
}

bool ZolvDevice::LoaderRunning() const {
  std::lock_guard lock(mu_);
  return loader_;
}

int ZolvDevice::BlocksStored() const {
  std::lock_guard lock(mu_);
  return static_cast<int>(std::count(stored_.begin(), stored_.end(), true));
}

std::string ZolvDevice::Image() const {
  std::lock_guard lock(mu_);
  return image_;
}

std::string ZolvDevice::Trailer() const {
  std::lock_guard lock(mu_);
  return trailer_;
}

std::string ZolvDevice::Station() const {
  std::lock_guard lock(mu_);
  return station_;
}

std::string ZolvDevice::StationTime() const {
  std::lock_guard lock(mu_);
  return stationTime_;
}

int ZolvDevice::Resets() const {
  std::lock_guard lock(mu_);
  return resets_;
}

bool ZolvDevice::UpdateEnded() const {
  std::lock_guard lock(mu_);
  return ended_;
}

bool ZolvDevice::ImageMatchesFile(const std::string& path) const {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The file must hold more than the image. What follows the first 32768 bytes is compared with
  // the trailer.
  if (file.size() <= kImageSize) return false;
  std::lock_guard lock(mu_);
  // Every block must have come since the last "E0": what an earlier upload
  // left behind says nothing about this one.
  if (std::find(stored_.begin(), stored_.end(), false) != stored_.end()) return false;
  return file.compare(0, kImageSize, image_) == 0 && file.substr(kImageSize) == trailer_;
}

std::vector<ZolvDevice::Request> ZolvDevice::Requests() const {
  std::lock_guard lock(mu_);
  return requests_;
}

void ZolvDevice::ClearRequests() {
  std::lock_guard lock(mu_);
  requests_.clear();
}

// Both delegate to held_, which has its own lock, so mu_ is not taken here.
void ZolvDevice::Tick(Line& line) { held_.SendDue(line); }

std::optional<std::chrono::steady_clock::time_point> ZolvDevice::NextDue() const { return held_.NextDue(); }

}  // namespace zem::devsim
