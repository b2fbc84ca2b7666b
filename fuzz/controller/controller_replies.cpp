// The controllers' reply consumers, fed arbitrary replies from the right
// device in packet or ASCII framing, with a login in front of the commands
// that need one (but the polls): the adapter poll (adapters of the image, of every type in
// the controller's table), the clock setters, the archive information, the
// RC controller's base information, records and analysis programme. Nothing
// may crash or read past a reply.
//
// Input: an option byte (bit 0 ASCII framing, bit 1 the RC controller, bit 2
// a password to log in with), the image's adapters (a count byte, then one
// type byte each), for the RC controller a base description (type, record
// length, date end, date first, memory kind, adapter count, poll count,
// period code, two adapter-set bytes) and a programme length byte; then the
// replies (fuzz/common/ReplyPort.h).

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "adapters/SeriesAdapter.h"
#include "common/InputReader.h"
#include "common/ReplyPort.h"
#include "controller/Zem_73002.h"
#include "controller/Zem_73002RC.h"
#include "core/HexText.h"

namespace {

void AddAdapters(zem::TZem73002& z, std::string_view& in) {
  zem::TZem73002Eprom& e = *z.Eprom();
  const int count = zem::fuzz::TakeByte(in) % (z.MaxAdapters() + 1);
  for (int i = 0; i < count; ++i) {
    uint8_t code = 0;
    zem::TAdapterClassRef make = nullptr;
    z.AdapterTypeAt(zem::fuzz::TakeByte(in) % z.AdapterTypeCount(), code, make);
    if (make) e.Adapters.push_back(make(&e));
  }
  e.AdapterCount = static_cast<uint8_t>(e.Adapters.size());
}

void DescribeBase(zem::TZem73002RC& z, std::string_view& in) {
  zem::TZem73002RCEprom& e = *z.Eprom();
  zem::TArchiveBaseDesc& d = e.Bases[1];
  d.BaseType = zem::fuzz::TakeByte(in) % 6;
  d.RecordLength = zem::fuzz::TakeByte(in);
  d.DateEnd = zem::fuzz::TakeByte(in);
  d.DateFirst = zem::fuzz::TakeByte(in) % 2;
  d.MemoryType = zem::fuzz::TakeByte(in) % 3;
  d.AdapterCount = zem::fuzz::TakeByte(in);
  d.PollCount = zem::fuzz::TakeByte(in);
  d.PeriodCode = zem::fuzz::TakeByte(in) % 5;
  d.AdapterSet[0] = zem::fuzz::TakeByte(in);
  d.AdapterSet[1] = zem::fuzz::TakeByte(in);
  d.MaxRecords = 500;
  d.StartAddress = 0x2000;
  e.CurrentBase = 1;
  e.Programm.ProgMode = 1;
  e.Programm.ProgAddress = 0x100;
  e.Programm.ProgLength = zem::fuzz::TakeByte(in);
}

template <class Device>
void Attach(Device& d, zem::fuzz::ReplyPort& port, bool packet) {
  d.SetPort(&port);
  d.SetTimeOutMs(1);
  d.SetTransactions(1);
  d.SetPacketMode(packet);
  d.LoginWaitMs = 1;
}

void Commands(zem::TZem73002& z, const zem::fuzz::ReplyPort& port, bool login) {
  const zem::TDateTime at = 45000.5;
  // A poll through a series adapter waits as long as the controller's own
  // poll of the meter may take (seconds for some), and a reply that is not
  // taken leaves it waiting: polls go only where that wait is short, and
  // while there is a reply for them, so with no login in front.
  for (int i = 0; i < z.Eprom()->AdapterCount && !port.Exhausted(); ++i) {
    const auto* series = dynamic_cast<const zem::TZem73002SeriesAdapter*>(z.Eprom()->Adapters[i].get());
    if (series && series->PollTimeEstimate(~uint64_t{0}) > 500) continue;
    (void)z.PollAdapter(i);
  }
  if (port.Exhausted()) return;
  if (login) z.SetStoredPassword("1234");
  z.SetClock(at);
  z.SetClockOnce(at);
  (void)z.SetClockAligned(at, 1.0 / 86400);
  zem::TArchiveInfo info;
  z.GetArchiveInfo(0, info);
}

void RCCommands(zem::TZem73002RC& z, const zem::fuzz::ReplyPort& port, bool login, std::string_view record) {
  Commands(z, port, login);
  zem::TArchiveInfo info;
  z.ReadBaseInfo(0, info);
  // A record of the base's length, from the same bytes.
  const size_t length = z.Eprom()->CurrentBaseDesc().RecordLength;
  std::string bytes(record.substr(0, length));
  bytes.resize(length, '\0');
  (void)z.DecodeRecord(zem::BytesToHexUpper(bytes));
  if (port.Exhausted()) return;
  // A record search or read answered too short is a range error the caller
  // is told of by exception.
  try {
    (void)z.ReadRecord(2);
  } catch (const std::out_of_range&) {
  }
  z.ReadProgramm();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  const uint8_t options = zem::fuzz::TakeByte(in);
  const bool packet = !(options & 1), login = options & 4;
  const auto framing = packet ? zem::fuzz::ReplyPort::Framing::kPacket : zem::fuzz::ReplyPort::Framing::kAscii;
  if (options & 2) {
    zem::TZem73002RC z;
    AddAdapters(z, in);
    DescribeBase(z, in);
    zem::fuzz::ReplyPort port(in, framing);
    Attach(z, port, packet);
    RCCommands(z, port, login, in);
    z.SetPort(nullptr);
  } else {
    zem::TZem73002 z;
    AddAdapters(z, in);
    zem::fuzz::ReplyPort port(in, framing);
    Attach(z, port, packet);
    Commands(z, port, login);
    z.SetPort(nullptr);
  }
  return 0;
}
