// The readers behind a found reply, fed arbitrary replies from the right
// device: the controllers' versions, clock, work mode, self-test, block
// reads, record search and records, configuration; the ZOLV updater's
// versions and signature. Nothing may crash or read past a reply.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "common/ReplyPort.h"
#include "controller/Zem_73002.h"
#include "controller/Zem_73002RC.h"
#include "core/DeviceCodes.h"
#include "updater/ZOLVUpdaterUnit.h"

namespace {

template <class Device>
void Attach(Device& d, zem::fuzz::ReplyPort& port) {
  d.SetPort(&port);
  d.SetTimeOutMs(1);
  d.SetTransactions(1);
  d.SetPacketMode(true);
}

void Controller(zem::TZem73002& z, zem::fuzz::ReplyPort& port) {
  (void)z.ReadVersion();
  (void)z.ReadClock();
  zem::TDateTime delay = 0;
  (void)z.ReadClockAndDelay(delay);
  (void)z.ReadCurrentRecordNumber();
  (void)z.ReadMaxRecords();
  // A record search answered too short, and a record read without a base
  // that has records, are range errors the caller is told of by exception.
  try {
    (void)z.FindRecord(45000.5);
    (void)z.ReadRecord(3);
  } catch (const std::out_of_range&) {
  }
  zem::TSelfTestFlags flags{};
  z.ReadSelfTest(flags);
  std::string data;
  for (uint8_t kind : {zem::mkRAM, zem::mkFlash, zem::mkEPROM}) {
    if (port.Exhausted()) break;
    z.ReadMemory(0x100, 40, kind, data);
  }
  z.ReadConfiguration();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  zem::fuzz::ReplyPort port(input);
  switch (data[0] % 3) {
    case 0: {
      zem::TZem73002 z;
      Attach(z, port);
      Controller(z, port);
      z.SetPort(nullptr);
      break;
    }
    case 1: {
      zem::TZem73002RC z;
      Attach(z, port);
      int32_t mode = 0;
      (void)z.ReadWorkMode(mode);
      Controller(z, port);
      z.SetPort(nullptr);
      break;
    }
    default: {
      zem::TZOLVUpdater u;
      Attach(u, port);
      std::string text;
      int32_t mode = 0;
      (void)u.ReadWorkMode(mode);
      (void)u.ReadMainVersion(text);
      (void)u.ReadLoaderVersion();
      (void)u.ReadSignature(text);
      u.SetPort(nullptr);
      break;
    }
  }
  return 0;
}
