/*
 * Serves a device over a pseudo-terminal from one background thread. Start opens the pair in raw
 * mode and launches Run. Run waits on the master and the wake descriptor, passes the program's
 * bytes to the device when the speeds agree, ticks the device, and flushes FOut, which Send fills
 * from any thread under FOutLock. HangUp and Stop only set flags and wake the thread.
 */
#include "devsim/PtyTransport.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Serial.h"
#include "platform/SerialSpeed.h"

namespace zem::devsim {

using Clock = std::chrono::steady_clock;

PtyTransport::PtyTransport(Device& ADevice, PtyOptions AOptions) : FDevice(ADevice), FOptions(AOptions) {}

PtyTransport::~PtyTransport() { Stop(); }

bool PtyTransport::Start() {
  char name[256] = {};
  termios raw{};
  ::cfmakeraw(&raw);
  raw.c_cflag |= CREAD | CLOCAL;
  ::cfsetispeed(&raw, B9600);
  ::cfsetospeed(&raw, B9600);
  if (::openpty(&FMaster, &FSlave, name, &raw, nullptr) != 0) return false;
  ::fcntl(FMaster, F_SETFL, ::fcntl(FMaster, F_GETFL) | O_NONBLOCK);
  ::fcntl(FMaster, F_SETFD, FD_CLOEXEC);
  ::fcntl(FSlave, F_SETFD, FD_CLOEXEC);
  FPath = name;
  FThread = std::thread([this] { Run(); });
  return true;
}

void PtyTransport::Stop() {
  // Join before closing, so the thread never touches a closed descriptor; after a hang-up the
  // thread has already closed both and set them to -1, which the checks below skip.
  FStop.store(true);
  FWake.Wake();
  if (FThread.joinable()) FThread.join();
  if (FMaster >= 0) ::close(FMaster);
  if (FSlave >= 0) ::close(FSlave);
  FMaster = FSlave = -1;
}

void PtyTransport::Send(std::string_view ABytes) {
  {
    std::lock_guard lock(FOutLock);
    FOut.append(ABytes);
  }
  FWake.Wake();
}

void PtyTransport::HangUp() {
  FHangUp.store(true);
  FWake.Wake();
}

uint32_t PtyTransport::ProgramSpeed() const {
  // On Linux the master reports the slave's settings: what the program set,
  // an arbitrary rate included.
  if (FMaster < 0) return 0;
  return zem::LineSpeed(FMaster);
}

void PtyTransport::Flush(Clock::time_point ANow) {
  std::lock_guard lock(FOutLock);
  if (FOut.empty() || FMaster < 0) return;
  size_t n = FOut.size();
  if (FOptions.Pace) {
    const uint32_t speed = ProgramSpeed();
    if (speed > 0) {
      // Ten bits a byte: at 9600 bit/s one byte takes 10'000'000'000 / 9600 ≈ 1,041,666 ns.
      const auto perByte = std::chrono::nanoseconds(10'000'000'000LL / speed);
      // Clamping keeps idle time from banking credit: after a quiet spell FNextByte sits one byte
      // behind now, so the loop lets at most two bytes go at once and then one per perByte.
      if (FNextByte < ANow - perByte) FNextByte = ANow - perByte;
      n = 0;
      while (n < FOut.size() && FNextByte <= ANow) {
        FNextByte += perByte;
        ++n;
      }
    }
  }
  if (n == 0) return;
  ssize_t w = ::write(FMaster, FOut.data(), n);
  if (w > 0) FOut.erase(0, static_cast<size_t>(w));
}

void PtyTransport::Run() {
  auto nextTick = Clock::now() + std::chrono::milliseconds(10);
  char buf[4096];
  while (!FStop.load()) {
    if (FHangUp.load()) {
      // Closing every descriptor of the master (and our slave) hangs the
      // line up for the program.
      std::lock_guard lock(FOutLock);
      ::close(FMaster);
      ::close(FSlave);
      FMaster = FSlave = -1;
      FOut.clear();
      return;
    }
    bool pending;
    {
      std::lock_guard lock(FOutLock);
      pending = !FOut.empty();
    }
    timespec wait = TickWait(FDevice, nextTick);
    // While paced bytes wait, the thread wakes at least every millisecond so each byte leaves near
    // its slot; unpaced, POLLOUT on the master wakes it instead.
    if (pending && FOptions.Pace && (wait.tv_sec > 0 || wait.tv_nsec > 1'000'000)) wait = {0, 1'000'000};
    pollfd p[2] = {{FMaster, static_cast<short>(POLLIN | (pending && !FOptions.Pace ? POLLOUT : 0)), 0},
                   {FWake.Fd(), POLLIN, 0}};
    ::ppoll(p, 2, &wait, nullptr);
    if (p[1].revents) FWake.Drain();
    if (p[0].revents & POLLIN) {
      ssize_t n = ::read(FMaster, buf, sizeof buf);
      if (n > 0) {
        const uint32_t want = FDevice.DeviceSpeed();
        // A DeviceSpeed of 0 takes any speed; bytes sent at another rate are only counted in
        // FDropped and never reach the device.
        if (want == 0 || want == ProgramSpeed()) FDevice.Receive(std::string_view(buf, static_cast<size_t>(n)), *this);
        else FDropped.fetch_add(static_cast<size_t>(n));
      }
    }
    const auto now = Clock::now();
    const auto due = FDevice.NextDue();
    if (now >= nextTick || (due && now >= *due)) {
      FDevice.Tick(*this);
      // Only the regular tick moves nextTick, so a tick made early for NextDue does not push the
      // 10 ms tick back.
      if (now >= nextTick) nextTick = now + std::chrono::milliseconds(10);
    }
    if (!FHangUp.load()) Flush(Clock::now());
  }
}

}  // namespace zem::devsim
