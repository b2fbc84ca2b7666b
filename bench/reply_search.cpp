// The reply searches, as a device keeps them, over noise as large as each
// build's receive buffer (the updater's 5,000 bytes, the configurator's
// 15,000) and, to show the trend, half the smaller and four times the
// larger. At each size it prints
// what every byte costs, as a ratio against one decoding pass over the same
// bytes measured in the same run; a search that is linear costs the same
// per byte at every size (goal: the largest size's ratio at most twice the
// smallest's).
// - The packet search over noise that costs it the most, whole and fed in
//   64-byte pieces as a slow line delivers it; the floor is one decoding
//   pass.
// - The ASCII search over hex digits and many "/" (every "/" a candidate
//   start), whole and in 64-byte pieces; the floor is one checksum pass.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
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
const size_t kSizes[] = {kUpdaterBuffer / 2, kUpdaterBuffer, kConfiguratorBuffer, 4 * kConfiguratorBuffer};

// Noise that costs the packet search the most: many start markers, escapes
// that stand for long zero runs, and no end marker, so that every start
// marker stays a candidate to the end.
std::string PacketNoise(size_t size) {
  std::mt19937 rng(1);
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

std::string Slashes(size_t size) {
  std::mt19937 rng(2);
  std::string s;
  while (s.size() + 5 < size) s.push_back(rng() % 4 == 0 ? '/' : "0123456789ABCDEF"[rng() % 16]);
  return s + "!00\r\n";
}

// One pass that reads every byte as a packet decoder does (the escape
// state, the decoded length with zero runs counted, the check value) and
// keeps nothing: what a search costs per byte at the least.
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

struct Texts {
  std::vector<std::string> packet, ascii;
  Texts() {
    for (size_t n : kSizes) {
      packet.push_back(PacketNoise(n));
      ascii.push_back(Slashes(n));
    }
  }
};
const Texts kTexts;

// The measured kinds, by name: what each does with a text.
struct Kind {
  const char* name;
  bool ascii;
  void (*run)(const std::string&);
};
const Kind kKinds[] = {
    {"decode", false, [](const std::string& t) { benchmark::DoNotOptimize(DecodePass(t)); }},
    {"packet", false, [](const std::string& t) { Whole<zem::PacketReplySearch>(t, Never); }},
    {"packet_pieces", false, [](const std::string& t) { FeedInPieces<zem::PacketReplySearch>(t, Never); }},
    {"checksum", true, [](const std::string& t) { benchmark::DoNotOptimize(zem::FrameChecksum(t, t.size() / 2)); }},
    {"ascii", true, [](const std::string& t) { Whole<zem::AsciiReplySearch>(t, NeverAscii); }},
    {"ascii_pieces", true, [](const std::string& t) { FeedInPieces<zem::AsciiReplySearch>(t, NeverAscii); }},
};

std::string Name(const Kind& k, size_t size) { return std::string(k.name) + "/" + std::to_string(size); }

}  // namespace

int main(int argc, char** argv) {
  for (const Kind& k : kKinds) {
    for (size_t i = 0; i < std::size(kSizes); ++i) {
      const std::string& text = k.ascii ? kTexts.ascii[i] : kTexts.packet[i];
      benchmark::RegisterBenchmark(Name(k, kSizes[i]).c_str(),
                                   [&k, &text](benchmark::State& state) {
                                     for (auto _ : state) k.run(text);
                                   })
          ->Repetitions(5)
          ->MinTime(0.05);
    }
  }
  benchmark::Initialize(&argc, argv);
  Collector c(Collector::TClock::Cpu);
  benchmark::RunSpecifiedBenchmarks(&c);

  // Per byte, against the floor of the same text's kind at the same size.
  struct Row {
    const char* what;
    const char* kind;
    const char* floor;
    const char* goal;
  };
  const Row rows[] = {
      {"packet search / decoding pass", "packet", "decode", ""},
      {"packet search in 64-byte pieces / decoding pass", "packet_pieces", "decode", ""},
      {"ascii search over many \"/\" / checksum pass", "ascii", "checksum", ""},
      {"ascii search in 64-byte pieces / checksum pass", "ascii_pieces", "checksum", ""},
  };
  std::printf("\nper-byte cost against one pass over the same bytes (medians), by buffer size:\n");
  std::printf("%-52s", "");
  for (size_t n : kSizes) std::printf("%10zu", n);
  std::printf("   largest/smallest (goal <= 2)\n");
  for (const Row& r : rows) {
    std::vector<double> ratios;
    for (size_t n : kSizes) {
      const double t = Median(c.times[std::string(r.kind) + "/" + std::to_string(n)]);
      const double floor = Median(c.times[std::string(r.floor) + "/" + std::to_string(n)]);
      ratios.push_back(t > 0 && floor > 0 ? t / floor : 0);
    }
    std::printf("%-52s", r.what);
    for (double x : ratios) std::printf("%10.2f", x);
    if (ratios.front() > 0 && ratios.back() > 0) std::printf("%10.2f", ratios.back() / ratios.front());
    std::printf("\n");
  }
  benchmark::Shutdown();
  return 0;
}
