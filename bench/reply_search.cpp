// The reply searches, as a device keeps them, over buffers of each build's
// receive-buffer size (the updater's 5,000 bytes, the configurator's
// 15,000) and, to show the trend, half the smaller and four and sixteen
// times the larger. At every size the search runs over many different
// texts, 4 MB in all, so that neither the branch predictor nor the caches
// learn one text; what it prints is the cost per byte (CPU time over all
// the bytes searched) at each size, and, per kind of text, the largest
// size's cost per byte over the smallest's: a linear search costs the same
// per byte at every size (goal: at most 2).
// - The packet search over noise: many start markers, escapes that stand
//   for long zero runs, no end marker; whole and fed in 64-byte pieces as a
//   slow line delivers it.
// - The packet search over refused candidates: start markers whose packets
//   all reach one end marker with a sound check value and are refused.
// - The ASCII search over hex digits and many "/" (every "/" a candidate
//   start), whole and in 64-byte pieces.
// - One decoding pass over the noise, for scale.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "BenchTimes.h"
#include "core/PacketFrame.h"

namespace {

using bench_times::Collector;
using bench_times::Median;

constexpr size_t kUpdaterBuffer = 5000;
constexpr size_t kConfiguratorBuffer = 15000;
const size_t kSizes[] = {kUpdaterBuffer / 2, kUpdaterBuffer, kConfiguratorBuffer, 4 * kConfiguratorBuffer,
                         16 * kConfiguratorBuffer};
// The bytes searched at each size, in texts of that size.
constexpr size_t kBytesPerSize = 4 << 20;

// Noise that costs the packet search the most: many start markers, escapes
// that stand for long zero runs, and no end marker, so that every start
// marker stays a candidate to the end.
std::string PacketNoise(size_t size, std::mt19937& rng) {
  std::string s;
  while (s.size() < size) {
    switch (rng() % 4) {
      case 0: s += "\x1B\x01"; break;
      case 1: s += "\x1B"; s.push_back(static_cast<char>(0x80 | (rng() & 0x7F))); break;
      default: s.push_back(static_cast<char>(0x20 + rng() % 0x60)); break;
    }
  }
  s.resize(size);
  return s;
}

// Start markers each followed by two equal bytes (which leave the check
// value as it was), then a byte 0xFF and an end marker: every candidate's
// packet ends there with a sound check value, and none is taken.
std::string RefusedCandidates(size_t size, std::mt19937& rng) {
  std::string s;
  while (s.size() + 7 < size) {
    const char b = static_cast<char>(0x20 + rng() % 0x60);
    s += "\x1B\x01";
    s.push_back(b);
    s.push_back(b);
  }
  s += "\xFF\x1B";
  s.push_back('\0');
  return s;
}

std::string Slashes(size_t size, std::mt19937& rng) {
  std::string s;
  while (s.size() + 5 < size) s.push_back(rng() % 4 == 0 ? '/' : "0123456789ABCDEF"[rng() % 16]);
  return s + "!00\r\n";
}

// One pass that reads every byte as a packet decoder does (the escape
// state, the decoded length with zero runs counted, the check value) and
// keeps nothing.
long long DecodePass(std::string_view t) {
  bool escape = false;
  long long length = 0;
  uint8_t check = 0xFF;
  for (char c : t) {
    const auto b = static_cast<uint8_t>(c);
    if (!escape) {
      if (b == zem::kPacketEsc) escape = true;
      else ++length, check ^= b;
      continue;
    }
    escape = false;
    if (b == zem::kPacketEsc) ++length, check ^= b;
    else if (b != zem::kPacketStart && b != zem::kPacketEnd) length += b;
  }
  return length ^ check;
}

bool Never(std::string_view) { return false; }
bool NeverAscii(const zem::AsciiMatch&) { return false; }

// The search a device keeps for its life, started afresh on each text.
template <class Search>
Search& KeptSearch() {
  static Search search;
  search.Reset();
  return search;
}

template <class Search, class Accept>
void Whole(const std::string& text, const Accept& accept) {
  benchmark::DoNotOptimize(KeptSearch<Search>().Find(text, accept));
}

// The text as it would arrive, 64 bytes at a time.
template <class Search, class Accept>
void FeedInPieces(const std::string& text, const Accept& accept) {
  Search& search = KeptSearch<Search>();
  for (size_t end = 64;; end += 64) {
    end = std::min(end, text.size());
    benchmark::DoNotOptimize(search.Find(std::string_view(text).substr(0, end), accept));
    if (end == text.size()) break;
  }
}

enum Source { kNoise, kRefused, kSlashes };

// Different texts of every size, kBytesPerSize in all, by source.
struct Texts {
  std::vector<std::vector<std::string>> bySource[3];
  Texts() {
    std::mt19937 rng(1);
    std::string (*const make[3])(size_t, std::mt19937&) = {PacketNoise, RefusedCandidates, Slashes};
    for (int source = 0; source < 3; ++source) {
      for (size_t n : kSizes) {
        std::vector<std::string> texts(std::max<size_t>(1, kBytesPerSize / n));
        for (auto& t : texts) t = make[source](n, rng);
        bySource[source].push_back(std::move(texts));
      }
    }
  }
};
const Texts kTexts;

// The measured kinds, by name: what each does with a text.
struct Kind {
  const char* name;
  const char* what;
  Source source;
  void (*run)(const std::string&);
};
const Kind kKinds[] = {
    {"decode", "one decoding pass over the noise", kNoise,
     [](const std::string& t) { benchmark::DoNotOptimize(DecodePass(t)); }},
    {"packet", "packet search over noise", kNoise,
     [](const std::string& t) { Whole<zem::PacketReplySearch>(t, Never); }},
    {"packet_pieces", "packet search over noise, 64-byte pieces", kNoise,
     [](const std::string& t) { FeedInPieces<zem::PacketReplySearch>(t, Never); }},
    {"packet_refused", "packet search over refused candidates", kRefused,
     [](const std::string& t) { Whole<zem::PacketReplySearch>(t, Never); }},
    {"packet_refused_pieces", "packet search over refused candidates, 64-byte pieces", kRefused,
     [](const std::string& t) { FeedInPieces<zem::PacketReplySearch>(t, Never); }},
    {"ascii", "ascii search over many \"/\"", kSlashes,
     [](const std::string& t) { Whole<zem::AsciiReplySearch>(t, NeverAscii); }},
    {"ascii_pieces", "ascii search over many \"/\", 64-byte pieces", kSlashes,
     [](const std::string& t) { FeedInPieces<zem::AsciiReplySearch>(t, NeverAscii); }},
};

std::string Name(const Kind& k, size_t size) { return std::string(k.name) + "/" + std::to_string(size); }

}  // namespace

int main(int argc, char** argv) {
  for (const Kind& k : kKinds) {
    for (size_t i = 0; i < std::size(kSizes); ++i) {
      const std::vector<std::string>& texts = kTexts.bySource[k.source][i];
      benchmark::RegisterBenchmark(Name(k, kSizes[i]).c_str(),
                                   [&k, &texts](benchmark::State& state) {
                                     for (auto _ : state)
                                       for (const std::string& t : texts) k.run(t);
                                   })
          ->Repetitions(5)
          ->Iterations(1)
          ->Unit(benchmark::kNanosecond);
    }
  }
  benchmark::Initialize(&argc, argv);
  Collector c(Collector::TClock::Cpu);
  benchmark::RunSpecifiedBenchmarks(&c);

  std::printf("\nCPU time per byte searched, ns (medians of 5 runs over %zu MB of different texts a size):\n",
              kBytesPerSize >> 20);
  std::printf("%-56s", "buffer size, bytes");
  for (size_t n : kSizes) std::printf("%9zu", n);
  std::printf("   largest/smallest (goal <= 2)\n");
  for (const Kind& k : kKinds) {
    std::vector<double> perByte;
    for (size_t i = 0; i < std::size(kSizes); ++i) {
      size_t bytes = 0;
      for (const std::string& t : kTexts.bySource[k.source][i]) bytes += t.size();
      const double t = Median(c.times[Name(k, kSizes[i])]);
      perByte.push_back(bytes > 0 ? t / static_cast<double>(bytes) : 0);
    }
    std::printf("%-56s", k.what);
    for (double x : perByte) std::printf("%9.2f", x);
    if (perByte.front() > 0) std::printf("%10.2f", perByte.back() / perByte.front());
    std::printf("\n");
  }
  std::printf("(the updater's receive buffer is %zu bytes, the configurator's %zu)\n", kUpdaterBuffer,
              kConfiguratorBuffer);
  benchmark::Shutdown();
  return 0;
}
