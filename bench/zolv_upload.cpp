// Whole block runs of a firmware upload (256 "E1" requests of 128 bytes)
// against the simulated ZOLV device on a pseudo-terminal.
//
// Paced: the device times both directions at the line rate (it takes each
// request only after its wire time and lets each answer arrive whole when
// its last byte would), so every frame completes when it would on a real
// line.
// The floor is the wire time of every byte that crossed the line in the same
// run (10 bits a byte); "capacity_used" = floor / measured time (goal: at
// least 0.95).
//
// Unpaced: the bytes cross at once; "median_request_ms" is the median time
// of one request, all of it overhead ("overhead_vs_1ms" = median / 1 ms,
// goal: at most 1).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "core/PacketFrame.h"
#include "devsim/PtyTransport.h"
#include "devsim/ZolvDevice.h"
#include "updater/ZOLVUpdaterUnit.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string TestImageHex() {
  std::string image(zem::kFirmwareImageSize, '\0');
  uint32_t x = 12345;
  for (char& c : image) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 16);
  }
  return zem::BytesToHexUpper(image);
}

void BlockRun(benchmark::State& state, bool pace) {
  const uint32_t speed = static_cast<uint32_t>(state.range(0));
  zem::devsim::ZolvDevice device(speed, true);
  device.SetPaceLine(pace);
  zem::devsim::PtyTransport line(device);
  if (!line.Start()) {
    state.SkipWithError("openpty failed");
    return;
  }
  zem::TPort port;
  port.Settings().SetPortName(line.Path());
  port.Settings().SetBaudRate(static_cast<int32_t>(speed));
  if (port.Open() == zem::INVALID_HANDLE_VALUE) {
    state.SkipWithError("cannot open the line");
    return;
  }
  zem::TZOLVUpdater updater;
  updater.SetPort(&port);
  std::vector<Clock::time_point> starts;
  updater.OnDetailedInfo = [&](zem::TCustomDevice*, zem::TDeviceDetailMode m, const std::string&, int32_t) {
    if (m == zem::dmRepeat) starts.push_back(Clock::now());
  };
  const std::string hex = TestImageHex();
  updater.BeginUpdate(std::string(1, '\x01'));

  double measured = 0, floor = 0;
  std::vector<double> perRequest;
  for (auto _ : state) {
    starts.clear();
    const uint64_t in0 = device.BytesIn(), out0 = device.BytesOut();
    const auto t0 = Clock::now();
    updater.WriteMemory(0, hex, static_cast<uint32_t>(zem::kFirmwareImageSize));
    const auto t1 = Clock::now();
    if (updater.LastResult().Code != 0 || device.BlocksStored() != 256) {
      state.SkipWithError("the block run failed");
      break;
    }
    const uint64_t bytes = device.BytesIn() - in0 + device.BytesOut() - out0;
    measured += std::chrono::duration<double>(t1 - t0).count();
    floor += static_cast<double>(bytes) * 10.0 / speed;
    starts.push_back(t1);
    for (size_t i = 1; i < starts.size(); ++i) {
      perRequest.push_back(std::chrono::duration<double, std::milli>(starts[i] - starts[i - 1]).count());
    }
  }
  updater.SetPort(nullptr);
  port.Close();
  line.Stop();
  if (perRequest.empty()) return;
  std::nth_element(perRequest.begin(), perRequest.begin() + perRequest.size() / 2, perRequest.end());
  const double median = perRequest[perRequest.size() / 2];
  if (pace) {
    state.counters["capacity_used"] = floor / measured;
    state.counters["floor_s"] = floor / state.iterations();
  } else {
    state.counters["median_request_ms"] = median;
    state.counters["overhead_vs_1ms"] = median / 1.0;
  }
}

// Lost answers: the same unpaced block run, with 16 of its 256 requests
// never heard by the device, at a 300 ms time-out. The device's answers name
// their request (a sender number), so each lost answer should cost its
// time-out and the retry, nothing more. The floor is a clean run measured
// in the same benchmark plus one time-out per lost answer;
// "lost_vs_floor" = measured / floor (goal: at most 1.1).
void BM_BlockRunLostAnswers(benchmark::State& state) {
  constexpr int kTimeOutMs = 300;
  constexpr int kLost = 16;
  zem::devsim::ZolvDevice device(115200, true);
  zem::devsim::PtyTransport line(device);
  if (!line.Start()) {
    state.SkipWithError("openpty failed");
    return;
  }
  zem::TPort port;
  port.Settings().SetPortName(line.Path());
  port.Settings().SetBaudRate(115200);
  if (port.Open() == zem::INVALID_HANDLE_VALUE) {
    state.SkipWithError("cannot open the line");
    return;
  }
  zem::TZOLVUpdater updater;
  updater.SetPort(&port);
  updater.SetTimeOutMs(kTimeOutMs);
  updater.SetTransactions(3);
  const std::string hex = TestImageHex();
  updater.BeginUpdate(std::string(1, '\x01'));
  auto run = [&](bool lose) {
    zem::devsim::ZolvDevice::Faults f;
    // Every sixteenth request's first transmission, counted from the run's
    // first request (a retry is a request of its own).
    if (lose)
      for (int k = 0; k < kLost; ++k) f.unheard.insert(k * 17 + 5);
    device.SetFaults(f);
    const auto t0 = Clock::now();
    updater.WriteMemory(0, hex, static_cast<uint32_t>(zem::kFirmwareImageSize));
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    return updater.LastResult().Code == 0 ? s : -1.0;
  };
  double clean = 0, lost = 0;
  for (auto _ : state) {
    const double c = run(false);
    const double l = run(true);
    if (c < 0 || l < 0) {
      state.SkipWithError("the block run failed");
      break;
    }
    clean += c;
    lost += l;
  }
  updater.SetPort(nullptr);
  port.Close();
  line.Stop();
  if (state.iterations() == 0 || clean == 0) return;
  const double floor = clean + state.iterations() * kLost * kTimeOutMs / 1000.0;
  state.counters["lost_vs_floor"] = lost / floor;
  state.counters["clean_s"] = clean / state.iterations();
  state.counters["lost_s"] = lost / state.iterations();
}

void BM_BlockRunPaced(benchmark::State& state) { BlockRun(state, true); }
void BM_BlockRunUnpaced(benchmark::State& state) { BlockRun(state, false); }

BENCHMARK(BM_BlockRunPaced)->Arg(115200)->Arg(57600)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BlockRunUnpaced)->Arg(115200)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BlockRunLostAnswers)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
