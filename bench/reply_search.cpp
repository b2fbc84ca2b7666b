// The packet reply search over the largest receive buffer of noise, fed in
// 64-byte pieces as a slow line delivers it, against one pass over the same
// bytes. Prints the ratio of the medians (goal: at most 2: every byte is
// searched once, whatever the pieces).
// The ASCII reply search over the largest buffer of hex digits and "/"
// (every "/" a candidate start), whole and fed in 64-byte pieces, against
// one checksum pass over the same bytes (goal: at most 4: every byte is read
// a few times, not once per "/" nor once per piece).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "BenchTimes.h"
#include "core/Devices32.h"
#include "core/PacketFrame.h"

namespace {

using bench_times::Median;
using bench_times::Collector;

// Noise that costs the search the most: many start markers, escapes that
// stand for long zero runs, and no end marker.
std::string Noise() {
  std::mt19937 rng(1);
  std::string s;
  while (s.size() < zem::kReceiveBufferLimit) {
    switch (rng() % 4) {
      case 0: s += "\x1B\x01"; break;
      case 1: s += "\x1B"; s.push_back(static_cast<char>(0x80 | (rng() & 0x7F))); break;
      default: s.push_back(static_cast<char>(0x20 + rng() % 0x60)); break;
    }
  }
  s.resize(zem::kReceiveBufferLimit);
  return s;
}

const std::string kNoise = Noise();
bool Never(std::string_view) { return false; }

void BM_OnePass(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(zem::FindPacketReply(kNoise, Never));
}

// One search fed the text as it would arrive, 64 bytes at a time.
template <class Search, class Accept>
void FeedInPieces(const std::string& text, const Accept& accept) {
  Search search;
  for (size_t end = 64;; end += 64) {
    end = std::min(end, text.size());
    benchmark::DoNotOptimize(search.Find(std::string_view(text).substr(0, end), accept));
    if (end == text.size()) break;
  }
}

void BM_Pieces(benchmark::State& state) {
  for (auto _ : state) FeedInPieces<zem::PacketReplySearch>(kNoise, Never);
}

// Hex digits and many "/", one "!" with its check digits and a line feed at
// the end: each "/" begins a candidate that runs to that "!".
std::string Slashes() {
  std::mt19937 rng(2);
  std::string s;
  while (s.size() + 5 < zem::kReceiveBufferLimit) s.push_back(rng() % 4 == 0 ? '/' : "0123456789ABCDEF"[rng() % 16]);
  return s + "!00\r\n";
}

const std::string kSlashes = Slashes();
bool NeverAscii(const zem::AsciiMatch&) { return false; }

void BM_AsciiChecksumPass(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(zem::FrameChecksum(kSlashes, kSlashes.size() / 2));
}

void BM_AsciiSearch(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(zem::FindAsciiReply(kSlashes, NeverAscii));
}

void BM_AsciiPieces(benchmark::State& state) {
  for (auto _ : state) FeedInPieces<zem::AsciiReplySearch>(kSlashes, NeverAscii);
}

BENCHMARK(BM_OnePass)->Repetitions(7)->UseRealTime()->MinTime(0.1);
BENCHMARK(BM_Pieces)->Repetitions(7)->UseRealTime()->MinTime(0.1);
BENCHMARK(BM_AsciiChecksumPass)->Repetitions(7)->UseRealTime()->MinTime(0.1);
BENCHMARK(BM_AsciiSearch)->Repetitions(7)->UseRealTime()->MinTime(0.1);
BENCHMARK(BM_AsciiPieces)->Repetitions(7)->UseRealTime()->MinTime(0.1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Collector c;
  benchmark::RunSpecifiedBenchmarks(&c);
  const double one = Median(c.times["BM_OnePass"]);
  const double pieces = Median(c.times["BM_Pieces"]);
  if (one > 0 && pieces > 0)
    std::printf("search fed in 64-byte pieces / one pass (median): %.2f (goal <= 2)\n", pieces / one);
  const double checksum = Median(c.times["BM_AsciiChecksumPass"]);
  const double ascii = Median(c.times["BM_AsciiSearch"]);
  const double asciiPieces = Median(c.times["BM_AsciiPieces"]);
  if (checksum > 0 && ascii > 0 && asciiPieces > 0) {
    std::printf("ascii search over many \"/\" / one checksum pass (median): %.2f (goal <= 4)\n", ascii / checksum);
    std::printf("ascii search fed in 64-byte pieces / one checksum pass (median): %.2f (goal <= 4)\n",
                asciiPieces / checksum);
  }
  benchmark::Shutdown();
  return 0;
}
