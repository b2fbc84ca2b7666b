#pragma once

// A ZOLV device from the simulator on a pseudo-terminal, firmware files in a
// temporary folder, and a compact dump of the action log.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/RecordingNotifier.h"
#include "common/TempDir.h"
#include "devsim/PtyTransport.h"
#include "devsim/ZolvDevice.h"
#include "platform/UserInterface.h"
#include "updater/ActionLogger.h"

namespace zem::testing {

struct ZolvLine {
  devsim::ZolvDevice device;
  devsim::PtyTransport line;
  ZolvLine(uint32_t mainSpeed, bool loader) : device(mainSpeed, loader), line(device) {
    EXPECT_TRUE(line.Start());
  }
  ~ZolvLine() { line.Stop(); }
  const std::string& Path() const { return line.Path(); }
  // The device hears every request from now on and answers none.
  void Silence() {
    devsim::ZolvDevice::Faults silent;
    silent.silent = devsim::Faults::kAlways;
    device.SetFaults(silent);
  }
};

// A file of `size` bytes of a fixed pattern that differs per seed, in dir.
inline std::string WriteFirmware(const TempDir& dir, size_t size, unsigned seed = 1,
                                 const std::string& name = "fw.fw") {
  std::string data(size, '\0');
  uint32_t x = 2463534242u ^ seed;
  for (char& c : data) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  const std::string path = dir / name;
  std::ofstream(path, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
  return path;
}

inline LogNodePtr LogChild(const std::shared_ptr<ISimpleIntfList>& list, int i) {
  return std::dynamic_pointer_cast<ILogNode>(list->Get(i));
}

// The log as indented "caption [word]" lines; with notes also " (note)"
// (durations vary, so callers that keep them pick the entries).
inline void DumpLog(const std::shared_ptr<ISimpleIntfList>& list, int depth, std::vector<std::string>& out,
                    bool notes = false) {
  if (!list) return;
  for (int i = 0; i < list->Count(); ++i) {
    auto n = LogChild(list, i);
    std::string line(static_cast<size_t>(depth) * 2, ' ');
    line += n->Caption();
    if (!n->Text2().empty()) line += " [" + n->Text2() + "]";
    if (notes && !n->Text3().empty()) line += " (" + n->Text3() + ")";
    out.push_back(line);
    DumpLog(n->Children(), depth + 1, out, notes);
  }
}

inline std::vector<std::string> DumpLog(const std::shared_ptr<ILogger>& log, bool notes = false) {
  std::vector<std::string> out;
  DumpLog(log->Children(), 0, out, notes);
  return out;
}

// The first entry (depth first) with this caption, null when none.
inline LogNodePtr FindLog(const std::shared_ptr<ISimpleIntfList>& list, const std::string& caption) {
  if (!list) return nullptr;
  for (int i = 0; i < list->Count(); ++i) {
    auto n = LogChild(list, i);
    if (n->Caption() == caption) return n;
    if (auto found = FindLog(n->Children(), caption)) return found;
  }
  return nullptr;
}

}  // namespace zem::testing
