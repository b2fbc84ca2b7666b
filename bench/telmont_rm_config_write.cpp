// The cost of reading a radio module's configuration back after writing it:
// a clean write of a 410-byte image to the simulated module on a
// pseudo-terminal (unpaced, so the time is the requests' own overhead),
// through the whole WriteConfigurationImage, against a floor measured in the
// same run: the same write without any read-back (service mode, size, data).
//
// "write_vs_floor" = median write / median floor. The write sends 28
// requests (service mode, size, 26 data frames of 16); a read-back adds 15
// (size, 14 frames of 32, 31 or 30), about half as many again. "floor_requests" and
// "write_requests" are the module's requests per run of each.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "BenchTimes.h"
#include "core/Port.h"
#include "devsim/PtyTransport.h"
#include "devsim/RadioModule.h"
#include "radio/rm_net_impl.h"

namespace {

using bench_times::Median;
using ConfigClock = std::chrono::steady_clock;

constexpr uint16_t kImageSize = 410;

std::string ConfigImage(int seed) {
  std::string s(kImageSize, '\0');
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>(i * 31 + static_cast<size_t>(seed));
  return s;
}

void BM_ConfigWriteReadBack(benchmark::State& state) {
  zem::devsim::RadioModule module(5);
  zem::devsim::PtyTransport line(module);
  if (!line.Start()) {
    state.SkipWithError("openpty failed");
    return;
  }
  zem::TPort port;
  port.Settings().SetPortName(line.Path());
  if (port.Open() == zem::INVALID_HANDLE_VALUE) {
    state.SkipWithError("cannot open the line");
    return;
  }
  zem::TRM6150 rm;
  rm.SetPort(&port);
  rm.SetDeviceId(5);
  rm.PacketMode = 1;
  const std::string image = ConfigImage(3);
  const std::string old = ConfigImage(8);

  // One write from a module holding the old image: its seconds and the
  // module's requests; seconds < 0 when it failed or left other bytes.
  struct Run {
    double seconds;
    size_t requests;
  };
  auto run = [&](bool whole) -> Run {
    module.SetConfigImage(old);
    module.ClearRequests();
    const auto t0 = ConfigClock::now();
    bool ok;
    if (whole) {
      ok = rm.WriteConfigurationImage(image, kImageSize);
    } else {
      ok = rm.EnterServiceMode() && rm.WriteConfigSize(kImageSize) && rm.WriteConfigData(0, kImageSize, image);
    }
    const double s = std::chrono::duration<double>(ConfigClock::now() - t0).count();
    return {ok && module.ConfigImage() == image ? s : -1.0, module.Requests().size()};
  };

  std::vector<double> floors, writes;
  size_t floorRequests = 0, writeRequests = 0;
  for (auto _ : state) {
    // Each goes first every other time, so that neither always follows
    // the other.
    const bool floorFirst = floors.size() % 2 == 0;
    const Run first = run(!floorFirst);
    const Run second = run(floorFirst);
    const Run& f = floorFirst ? first : second;
    const Run& w = floorFirst ? second : first;
    if (f.seconds < 0 || w.seconds < 0) {
      state.SkipWithError("the write failed");
      break;
    }
    floors.push_back(f.seconds);
    writes.push_back(w.seconds);
    floorRequests = f.requests;
    writeRequests = w.requests;
  }
  rm.SetPort(nullptr);
  port.Close();
  line.Stop();
  if (floors.empty()) return;
  state.counters["write_vs_floor"] = Median(writes) / Median(floors);
  state.counters["floor_requests"] = static_cast<double>(floorRequests);
  state.counters["write_requests"] = static_cast<double>(writeRequests);
  state.counters["floor_ms"] = Median(floors) * 1000;
}

BENCHMARK(BM_ConfigWriteReadBack)->Iterations(60)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
