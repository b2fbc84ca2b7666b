#pragma once

// The codes the devices' protocol is made of, named once for the library,
// its device classes and the device simulator: request command codes and
// the memory kinds of block reads and writes. (Result codes are the rc*
// constants of Devices32.h.)

#include <cstdint>

namespace zem {

// Commands of a ZOLV device: its main program answers the first group, its
// boot loader the second; the work mode is answered by both.
namespace zolv {
inline constexpr uint8_t kReadWorkMode = 0x2B;
inline constexpr uint8_t kReadMainVersion = 0x0A;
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

// Memory kinds of a controller's block reads and writes.
enum TMemoryKind : uint8_t {
  mkRAM = 0,
  mkFlash = 1,
  mkEPROM = 2,
};

}  // namespace zem
