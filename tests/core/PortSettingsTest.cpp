// Port settings: the control block kept bit for bit, Assign, display text,
// the serial port list.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "common/TempDir.h"
#include "core/Port.h"

namespace zem {
namespace {

// A default-constructed settings object describes COM1 at 19200 baud, 8N1, DTR on and RTS off,
// with no line pause, escape options or XON values.
TEST(PortSettings, Defaults) {
  TPortSettings s;
  EXPECT_EQ(s.PortName(), "COM1");
  EXPECT_EQ(s.BaudRate(), 19200);
  EXPECT_EQ(s.DataBits(), 8);
  EXPECT_EQ(s.StopBits(), TStopBits::One);
  EXPECT_EQ(s.Parity(), TParitys::None);
  EXPECT_EQ(s.DTRControl(), TDTRControl::DTR_ENABLE);
  EXPECT_EQ(s.RTSControl(), TRTSControl::RTS_DISABLE);
  EXPECT_EQ(s.DCB().DCBlength, 28u);
  EXPECT_EQ(s.DCB().Flags, 0x13u);  // binary, parity checking, DTR_ENABLE
  EXPECT_EQ(s.LinePause(), 0u);
  EXPECT_FALSE(s.EscapeRTS());
  EXPECT_FALSE(s.EscapeXON_XOFF());
  EXPECT_EQ(s.XonChar(), 0);
  EXPECT_EQ(s.XonLimit(), 0);
}

// Each boolean setter must change only its own bit of Flags, and the matching getter must agree. A
// member-pointer table tries every flag on two start words: the default word, and one with all
// fifteen low bits set.
TEST(PortSettings, EachFlagOwnsItsBits) {
  struct Flag {
    void (TPortSettings::*set)(bool);
    bool (TPortSettings::*get)() const;
    uint32_t bit;
  };
  const std::vector<Flag> flags = {
      {&TPortSettings::SetOutXCTSFlow, &TPortSettings::OutXCTSFlow, 1u << 2},
      {&TPortSettings::SetOutXDSRFlow, &TPortSettings::OutXDSRFlow, 1u << 3},
      {&TPortSettings::SetDSRSensitivity, &TPortSettings::DSRSensitivity, 1u << 6},
      {&TPortSettings::SetTXConfinueOnXOFF, &TPortSettings::TXConfinueOnXOFF, 1u << 7},
      {&TPortSettings::SetOutX, &TPortSettings::OutX, 1u << 8},
      {&TPortSettings::SetInX, &TPortSettings::InX, 1u << 9},
      {&TPortSettings::SetErrorCharReplace, &TPortSettings::ErrorCharReplace, 1u << 10},
      {&TPortSettings::SetDiscardNulls, &TPortSettings::DiscardNulls, 1u << 11},
      {&TPortSettings::SetAbortOnError, &TPortSettings::AbortOnError, 1u << 14},
  };
  // Starting from 0x13, setting OutX (bit 8) must give 0x113. Starting from 0x7FFF, clearing it
  // must give 0x7EFF. A stray bit therefore shows in either direction.
  for (uint32_t start : {0x13u, 0x7FFFu}) {
    for (const auto& f : flags) {
      TPortSettings s;
      s.DCB().Flags = start;
      (s.*f.set)(true);
      EXPECT_EQ(s.DCB().Flags, start | f.bit);
      EXPECT_TRUE((s.*f.get)());
      (s.*f.set)(false);
      EXPECT_EQ(s.DCB().Flags, start & ~f.bit);
      EXPECT_FALSE((s.*f.get)());
    }
  }
  TPortSettings s;
  // The RTS control is a two-bit field at bits 12–13. RTS_TOGGLE fills it with 0x3000 and leaves
  // the default 0x13 untouched.
  s.SetRTSControl(TRTSControl::RTS_TOGGLE);
  EXPECT_EQ(s.DCB().Flags, 0x13u | 0x3000u);
  // The DTR control is a two-bit field at bits 4–5. DTR_HANDHSAKE swaps its 0x10 for 0x20, so
  // 0x3013 becomes 0x3023 and the RTS field is kept.
  s.SetDTRControl(TDTRControl::DTR_HANDHSAKE);
  EXPECT_EQ(s.DCB().Flags, 0x3023u);
  EXPECT_EQ(s.RTSControl(), TRTSControl::RTS_TOGGLE);
  EXPECT_EQ(s.DTRControl(), TDTRControl::DTR_HANDHSAKE);
  s.SetParity(TParitys::Space);
  s.SetStopBits(TStopBits::Two);
  EXPECT_EQ(s.DCB().Parity, 4);
  EXPECT_EQ(s.DCB().StopBits, 2);
  EXPECT_EQ(s.DCB().Flags & 2u, 2u);  // parity checking stays whatever Parity holds
}

// Assign copies the name, rate, control block and escape options, but keeps the target's own line
// pause: 250 here, not 10.
TEST(PortSettings, AssignKeepsTheTargetsLinePause) {
  TPortSettings a, b;
  a.SetPortName("/dev/ttyUSB3");
  a.SetBaudRate(57600);
  a.SetInX(true);
  a.SetXoffChar('\x13');
  a.SetEscapeRTS(true);
  a.SetEscapeXON_XOFF(true);
  a.SetLinePause(10);
  b.SetLinePause(250);
  b.Assign(a);
  EXPECT_EQ(b.LinePause(), 250u);
  EXPECT_EQ(b.PortName(), "/dev/ttyUSB3");
  EXPECT_EQ(b.BaudRate(), 57600);
  // A bytewise compare proves that the InX bit and the XOFF character set on a both came across.
  EXPECT_EQ(std::memcmp(&b.DCB(), &a.DCB(), sizeof(Dcb)), 0);
  EXPECT_TRUE(b.EscapeRTS());
  EXPECT_TRUE(b.EscapeXON_XOFF());
}

// Name and speed are joined with ", ", while data bits, parity and stop bits run together as one
// token. The last flag picks a parity letter or its full name.
TEST(PortSettings, SettingsText) {
  TPortSettings s;
  struct Case {
    bool name, speed, bits, parity, stop, letter;
    const char* text;
  };
  for (const Case& c : {
           Case{true, true, true, true, true, true, "COM1, 19200, 8N1"},
           Case{true, true, true, true, true, false, "COM1, 19200, 8None1"},
           Case{true, false, false, false, false, true, "COM1"},
           Case{false, true, false, false, false, true, "19200"},
           Case{true, true, false, false, false, true, "COM1, 19200"},
           Case{false, false, true, false, true, true, "81"},
           Case{true, false, false, false, true, true, "COM1, 1"},
           Case{false, false, false, false, false, true, ""},
       }) {
    EXPECT_EQ(PortSettingsText(s, c.name, c.speed, c.bits, c.parity, c.stop, c.letter), c.text);
  }
  s.SetPortName("COM3");
  s.SetBaudRate(57600);
  s.SetParity(TParitys::Mark);
  s.SetStopBits(TStopBits::OneAndHalf);
  s.SetDataBits(7);
  // With 7 data bits, Mark parity and one-and-a-half stop bits, the token reads 7M1.5.
  EXPECT_EQ(PortSettingsText(s, true, true, true, true, true, true), "COM3, 57600, 7M1.5");
  EXPECT_EQ(PortSettingsText(s, true, true, true, true, true, false), "COM3, 57600, 7Mark1.5");
}

// A fake sysfs class folder: entries with and without a device behind them.
TEST(PortSettings, EnumSerialPortsFromTheDeviceFolder) {
  namespace fs = std::filesystem;
  // Only entries with a device subfolder count, and only if their type file, when present, is not
  // 0. Each entry that passes becomes a /dev path.
  const testing::TempDir tmp;
  const fs::path root = tmp.Path();
  auto add = [&](const std::string& name, bool device, const char* type = nullptr) {
    fs::create_directories(root / name);
    if (device) fs::create_directories(root / name / "device");
    if (type) std::ofstream(root / name / "type") << type << "\n";
  };
  add("tty0", false);
  add("ttyS10", true, "4");
  add("ttyS2", true, "4");
  add("ttyS3", true, "0");  // a UART slot without hardware
  add("ttyUSB0", true);
  add("ptmx", false);
  std::vector<std::string> list = {"old"};
  EnumSerialPorts(list, root.string());
  // ttyS2 comes before ttyS10, unlike plain string order, and the caller's old entry is replaced.
  EXPECT_EQ(list, (std::vector<std::string>{"/dev/ttyS2", "/dev/ttyS10", "/dev/ttyUSB0"}));
  // Unreadable: the caller's old entries do not pass for ports.
  list = {"old"};
  EnumSerialPorts(list, (root / "missing").string());
  EXPECT_TRUE(list.empty());
}

}  // namespace
}  // namespace zem
