#pragma once

// The codes the devices' protocol is made of, named once for the library,
// its device classes and the device simulator: request command codes and
// the memory kinds of block reads and writes. (Result codes are the rc*
// constants of Devices32.h.)

#include <cstdint>

namespace zem {

// Commands of the 7300.2 controller, which the 7300.2RC inherits; then the
// 7300.2RC's own, whose archive commands name a base first.
namespace ctl {
inline constexpr uint8_t kReadClock = 0x01;
inline constexpr uint8_t kSetClock = 0x02;
inline constexpr uint8_t kReadCurrentRecordNumber = 0x03;
inline constexpr uint8_t kReadMaxRecords = 0x04;
inline constexpr uint8_t kReadRecord = 0x05;  // one block of a record
inline constexpr uint8_t kPollAdapter = 0x06;
inline constexpr uint8_t kReadEPROM = 0x07;
inline constexpr uint8_t kWriteEPROM = 0x08;
inline constexpr uint8_t kReadRAM = 0x09;
inline constexpr uint8_t kReadVersion = 0x0A;
inline constexpr uint8_t kStartSelfTest = 0x0B;
inline constexpr uint8_t kReadSelfTest = 0x0C;
inline constexpr uint8_t kFindRecord = 0x0D;
inline constexpr uint8_t kWriteRAM = 0xEB;  // guarded by the serial number
inline constexpr uint8_t kNoAnswer = 0xFE;  // the controller sends no reply
inline constexpr uint8_t kSetPassword = 0xFA;
inline constexpr uint8_t kLogin = 0xFF;

// The 7300.2RC's own.
inline constexpr uint8_t kReadWorkMode = 0x2B;
inline constexpr uint8_t kReadFlash = 0xED;
inline constexpr uint8_t kWriteFlash = 0xEC;  // guarded like kWriteRAM
// Archive bases: the request names the base first.
inline constexpr uint8_t kReadBaseCurrentRecordNumber = 0x83;
inline constexpr uint8_t kReadBaseMaxRecords = 0x84;
inline constexpr uint8_t kReadBaseRecord = 0x85;  // one block of a record
inline constexpr uint8_t kFindBaseRecord = 0x8D;
inline constexpr uint8_t kReadBaseInfo = 0x9B;  // a base the controller describes itself
}  // namespace ctl

// Commands of a ZOLV device: its main program answers the first group, its
// boot loader the second; the work mode is answered by both.
namespace zolv {
inline constexpr uint8_t kReadWorkMode = ctl::kReadWorkMode;
inline constexpr uint8_t kReadMainVersion = ctl::kReadVersion;
inline constexpr uint8_t kSignature = 0xF8;  // followed by one of the two below
inline constexpr uint8_t kSignatureRead = 0x03;
inline constexpr uint8_t kSignatureEnterLoader = 0x04;

inline constexpr uint8_t kReadLoaderVersion = 0xE4;
inline constexpr uint8_t kHighSpeed = 0xEA;
inline constexpr uint8_t kBeginUpdate = 0xE0;
inline constexpr uint8_t kWriteBlock = 0xE1;
inline constexpr uint8_t kEndUpdate = 0xE2;
inline constexpr uint8_t kExitUpdateMode = 0xE3;
inline constexpr uint8_t kWriteProgrammingInfo = 0xE5;
}  // namespace zolv

// Memory kinds of a controller's block reads and writes (the 7300.2 has no
// Flash: any kind but RAM is its EPROM).
enum TMemoryKind : uint8_t {
  mkRAM = 0,
  mkFlash = 1,
  mkEPROM = 2,
};

}  // namespace zem
