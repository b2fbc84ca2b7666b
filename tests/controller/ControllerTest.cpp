#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

#include "common/TempDir.h"
#include "common/WaitUntil.h"
#include "controller/ControllerRig.h"
#include "controller/Zem_73002RC.h"
#include "core/DeviceCodes.h"
#include "core/PacketFrame.h"
#include "devsim/ControllerDevice.h"
#include "devsim/ScriptedPeer.h"

namespace zem {
namespace {

using devsim::ControllerDevice;

using Rig = RigOf<TZem73002RC>;

class BothFramings : public ::testing::TestWithParam<bool> {};

TEST_P(BothFramings, VersionClockAndModeAgainstTheController) {
  Rig r(ControllerDevice::Model::k73002RC, GetParam());
  r.sim.SetVersion("01.05a");
  TVersion v = r.zem.ReadVersion();
  EXPECT_EQ(r.zem.LastResult().Code, 0);
  EXPECT_EQ(v.Major, 1);
  EXPECT_EQ(v.Minor, 5);
  EXPECT_EQ(v.Suffix, "a");

  r.sim.SetClock(58, 59, 23, 31, 12, 89);
  TDateTime t = r.zem.ReadClock();
  EXPECT_EQ(r.zem.LastResult().Code, 0);
  EXPECT_EQ(DecodeDate(t).Year, 2089);

  r.sim.SetWorkMode(0xBB);
  int32_t mode = 0;
  EXPECT_TRUE(r.zem.ReadWorkMode(mode));
  EXPECT_EQ(mode, 0xBB);
  EXPECT_EQ(r.zem.WorkMode(), 0xBB);
  // A mode reply with one byte too many is no mode.
  r.sim.SetReplyOverride(0x2B, std::string("\x00\xBC\x01", 3));
  mode = 7;
  EXPECT_FALSE(r.zem.ReadWorkMode(mode));
  EXPECT_EQ(mode, 7);
  EXPECT_EQ(r.zem.WorkMode(), 0xBB);
  EXPECT_EQ(r.zem.LastResult().Code, 0);
  for (const auto& q : r.sim.Requests()) EXPECT_EQ(q.packet, GetParam());
}

TEST_P(BothFramings, MemoryRoundTripAndStaleOrCorruptRepliesSkipped) {
  Rig r(ControllerDevice::Model::k73002RC, GetParam());
  r.zem.Eprom()->SerialNumber = 0x1234;
  r.sim.WriteMemory(2, 0, std::string("\x34\x12", 2));  // the controller's serial number
  std::string data = BytesToHexUpper(std::string("\x00\x1B\x01\x00\x00\x00\x55", 7));
  for (int kind = 0; kind < 3; ++kind) {
    r.zem.WriteMemory(0x100, data, 7, static_cast<uint8_t>(kind));
    ASSERT_EQ(r.zem.LastResult().Code, 0) << kind;
    ControllerDevice::Faults f;
    f.staleFirst = 1;
    f.corruptFirst = 1;
    f.foreignFirst = 1;
    f.garbage = "\x1B\x01zz/";
    f.splitBytes = 1;
    r.sim.SetFaults(f);
    std::string back;
    r.zem.ReadMemory(0x100, 7, static_cast<uint8_t>(kind), back);
    EXPECT_EQ(r.zem.LastResult().Code, 0) << kind;
    EXPECT_EQ(back, data) << kind;
    r.sim.SetFaults({});
  }
}

TEST_P(BothFramings, StatusesMapToResults) {
  struct Case {
    uint8_t status;
    int code;
  } cases[] = {{1, 101}, {2, 102}, {3, 103}, {4, 104}, {5, 15}, {6, 16}, {7, 2}};
  for (const Case& c : cases) {
    Rig r(ControllerDevice::Model::k73002, GetParam());
    // Long enough that a loaded machine never turns an answer into a retry;
    // only the silent case waits it out.
    r.zem.SetTimeOutMs(500);
    ControllerDevice::Faults f;
    f.status = c.status;
    r.sim.SetFaults(f);
    r.zem.StartSelfTest();
    EXPECT_EQ(r.zem.LastResult().Code, c.code) << int(c.status);
    // Device errors end at once; only silence is retried.
    size_t sent = r.sim.Requests().size();
    EXPECT_EQ(sent, c.code == 2 ? 2u : 1u) << int(c.status);
  }
}

TEST_P(BothFramings, ReadBlockWithAWrongEchoThreeTimesFailsAndStops) {
  Rig r(ControllerDevice::Model::k73002RC, GetParam());
  ControllerDevice::Faults f;
  f.wrongEcho = 3;
  r.sim.SetFaults(f);
  std::string back = "untouched";
  r.zem.ReadMemory(0x1234, 40, 0, back);
  EXPECT_NE(r.zem.LastResult().Code, 0);
  EXPECT_EQ(back, "");  // nothing stale appended
  EXPECT_EQ(r.sim.Requests().size(), 3u);  // three passes, then the read stops
}

TEST_P(BothFramings, VersionOfTheWrongLengthIsAnError) {
  Rig r(ControllerDevice::Model::k73002, GetParam());
  r.sim.SetVersion("01.05");
  TVersion v = r.zem.ReadVersion();
  EXPECT_EQ(r.zem.LastResult().Code, 1);
  EXPECT_EQ(v.Text, "");
  r.sim.SetVersion("010505");
  r.zem.ReadVersion();
  EXPECT_EQ(r.zem.LastResult().Text, "некорректная версия");
}

TEST_P(BothFramings, DeviceId255TakesAReplyFromAnyDevice) {
  Rig r(ControllerDevice::Model::k73002, GetParam());
  r.sim.SetDeviceId(9);
  r.zem.SetDeviceId(255);
  r.zem.StartSelfTest();
  EXPECT_EQ(r.zem.LastResult().Code, 0);
  EXPECT_EQ(r.sim.Requests().size(), 1u);
}

TEST_P(BothFramings, AReplyTricklingInPiecesIsFoundInTheAttemptItAnswers) {
  // Data with escapes, a start marker after a doubled escape and a zero run:
  // the reply holds false starts of its own.
  const std::string block("\x1B\x01\x00\x00\x00\x1B\x1B\x01\x55\x00\x1B\x00\x07", 13);
  struct Case {
    const char* what;
    ControllerDevice::Faults faults;
  };
  auto faults = [](int split, int stale, int corrupt, int foreign, std::string garbage) {
    ControllerDevice::Faults f;
    f.splitBytes = split;
    f.staleFirst = stale;
    f.corruptFirst = corrupt;
    f.foreignFirst = foreign;
    f.garbage = std::move(garbage);
    return f;
  };
  std::string markers;
  for (int i = 0; i < 200; ++i) markers += std::string("\x1B\x01\x1B\x05/01!", 8);
  const Case cases[] = {
      {"byte by byte", faults(1, 0, 0, 0, "")},
      {"start markers and slashes first", faults(1, 0, 0, 0, markers)},
      {"stale copy first", faults(1, 1, 0, 0, "")},
      {"corrupt copy first", faults(1, 0, 1, 0, "")},
      {"another device's copy first", faults(1, 0, 0, 1, "")},
      {"every bad copy first", faults(1, 1, 1, 1, markers)},
  };
  for (const Case& c : cases) {
    Rig r(ControllerDevice::Model::k73002RC, GetParam());
    r.sim.WriteMemory(mkRAM, 0x40, block);
    r.sim.SetFaults(c.faults);
    std::string back;
    r.zem.ReadMemory(0x40, static_cast<uint16_t>(block.size()), mkRAM, back);
    EXPECT_EQ(r.zem.LastResult().Code, rcOK.Code) << c.what;
    EXPECT_EQ(back, BytesToHexUpper(block)) << c.what;
    // Found within the attempt it answers: nothing was asked twice.
    EXPECT_EQ(r.sim.Requests().size(), 1u) << c.what;
  }
}

TEST_P(BothFramings, ALoginAnswerInPiecesOpensTheSession) {
  Rig r(ControllerDevice::Model::k73002RC, GetParam());
  r.zem.SetStoredPassword("1234567");
  for (int split : {0, 1}) {
    ControllerDevice::Faults f;
    f.splitBytes = split ? 2 : 0;
    f.garbage = std::string("\x1B\x01zz/", 6);
    r.sim.SetFaults(f);
    r.zem.SetLoginState(lsNone);
    r.sim.ClearRequests();
    r.zem.StartSelfTest();
    EXPECT_EQ(r.zem.LastResult().Code, rcOK.Code) << split;
    EXPECT_EQ(r.zem.LoginState(), lsShortSession) << split;
    const auto reqs = r.sim.Requests();
    ASSERT_GE(reqs.size(), 2u) << split;
    EXPECT_EQ(reqs[0].command, ctl::kLogin) << split;
  }
}

TEST_P(BothFramings, EachAttemptSearchesOnlyItsOwnBytes) {
  // The first attempt hears a piece of noise and times out; the second
  // hears its reply in one piece, longer than that noise: it must be read
  // from its start, not from where the first attempt's search stopped.
  // On the line's own clock: the short time-out is the case's, whatever
  // the load.
  const bool packet = GetParam();
  devsim::ScriptedPeer peer;
  ClockedLine port(peer);
  TZem73002 z;
  z.SetPort(&port);
  z.SetDeviceId(1);
  z.SetPacketMode(packet);
  z.SetTimeOutMs(100);
  z.SetTransactions(2);
  const std::string selfTest = HexByte(ctl::kStartSelfTest);
  auto request = [&](uint8_t sender) {
    return packet ? BuildPacketFrame(
                        std::string{'\x01', static_cast<char>(sender), static_cast<char>(ctl::kStartSelfTest)})
                  : BuildAsciiFrame(1, sender, selfTest);
  };
  // Sender 1, device 1, status 0.
  const std::string reply = packet ? BuildPacketFrameZeroRuns(std::string("\x01\x01\x00", 3)) : "/010100!02\r\n";
  peer.Expect(request(0)).Answer(packet ? std::string("\x1B\x01\x07\x05") : std::string("xx/0"));
  peer.Expect(request(1)).Answer(reply);
  z.StartSelfTest();
  EXPECT_EQ(z.LastResult().Code, rcOK.Code);
  EXPECT_EQ(peer.Matched().size(), 2u);
  z.SetPort(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Framing, BothFramings, ::testing::Values(false, true),
                         [](const auto& i) { return i.param ? "Packet" : "Ascii"; });

TEST(Zem, SenderIdsRotateAndWrapWithinAByte) {
  struct Case {
    uint8_t first, count;
    std::vector<int> ids;
  } cases[] = {
      {0, 5, {0, 1, 2, 3, 4, 0, 1}},
      {10, 3, {10, 11, 12, 10, 11}},
      {254, 4, {254, 255, 0, 1, 254}},
      {7, 0, {7, 7, 7}},
  };
  for (const Case& c : cases) {
    Rig r(ControllerDevice::Model::k73002, false);
    r.zem.SetSenderId(c.first);
    r.zem.SetSenderIDCount(c.count);
    for (size_t i = 0; i < c.ids.size(); ++i) r.zem.StartSelfTest();
    auto reqs = r.sim.Requests();
    ASSERT_EQ(reqs.size(), c.ids.size());
    for (size_t i = 0; i < reqs.size(); ++i) EXPECT_EQ(reqs[i].senderId, c.ids[i]) << int(c.first) << " " << i;
    EXPECT_EQ(r.zem.LastResult().Code, 0);
  }
}

TEST(Zem, RequestNotBeginningWithAHexByteSendsNothing) {
  Rig r(ControllerDevice::Model::k73002, false);
  r.zem.Transact("Z1", 1, 1);
  EXPECT_EQ(r.zem.LastResult().Code, 10);
  r.zem.Transact("", 1, 1);
  EXPECT_EQ(r.zem.LastResult().Code, 10);
  EXPECT_TRUE(r.sim.Requests().empty());
}

TEST(Zem, SaveImageToFileReplacesTheFileWholeOrLeavesItAlone) {
  namespace fs = std::filesystem;
  const testing::TempDir tmp;
  const fs::path dir = tmp.Path();
  const fs::path path = dir / "controller.img";
  const fs::path other = dir / "second name";
  std::ofstream(path) << "old image";
  fs::create_hard_link(path, other);
  auto read = [](const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
  };

  TZem73002 z;
  z.SaveImageToFile(path.string());
  EXPECT_EQ(z.LastResult().Code, 0);
  const std::string saved = read(path);
  EXPECT_EQ(saved.size(), 4480u);
  // A new file took the name: the old one was never written over in place.
  EXPECT_EQ(read(other), "old image");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 2);

  // A folder in the way, or no folder at all: told, and nothing is left behind.
  fs::create_directory(dir / "taken");
  z.SaveImageToFile((dir / "taken").string());
  EXPECT_EQ(z.LastResult().Code, 1);
  z.SaveImageToFile((dir / "missing" / "controller.img").string());
  EXPECT_EQ(z.LastResult().Code, 1);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 3);
  EXPECT_EQ(read(path), saved);
}

// A controller whose encoder gives no bytes and no refusal.
template <class Z>
struct EncodesNothing : Z {
  void EncodeImage(std::string& AImage) override {
    AImage.clear();
    this->SetResult(rcOK);
  }
};

// Both generations keep their images in files the same way: an image
// object with nothing in it is saved at the image's least size and loads
// back; an encoding of no bytes never empties a file; an empty file is
// refused and leaves the image object as it was.
TEST(Zem, ImageFilesOfBothGenerations) {
  namespace fs = std::filesystem;
  const testing::TempDir tmp;
  const fs::path path = fs::path(tmp.Path()) / "image.bin";
  struct Generation {
    const char* name;
    std::function<std::unique_ptr<TZem>()> make, makeEncodingNothing;
    size_t emptyImageBytes;
    const char* emptyFileText;
  } generations[] = {
      {"7300.2", [] { return std::make_unique<TZem73002>(); },
       [] { return std::make_unique<EncodesNothing<TZem73002>>(); }, 4480,
       "Неверная контрольная сумма конфигурации"},
      {"7300.2RC", [] { return std::make_unique<TZem73002RC>(); },
       [] { return std::make_unique<EncodesNothing<TZem73002RC>>(); }, 768, "Неверный размер конфигурации"},
  };
  for (const Generation& g : generations) {
    SCOPED_TRACE(g.name);
    auto z = g.make();
    z->GetEprom()->SerialNumber = 0x2468;
    z->SaveImageToFile(path.string());
    ASSERT_EQ(z->LastResult().Code, 0) << z->LastResult().Text;
    EXPECT_EQ(fs::file_size(path), g.emptyImageBytes);
    auto back = g.make();
    back->LoadImageFromFile(path.string());
    EXPECT_EQ(back->LastResult().Code, 0) << back->LastResult().Text;
    EXPECT_EQ(back->GetEprom()->SerialNumber, 0x2468);

    auto nothing = g.makeEncodingNothing();
    nothing->SaveImageToFile(path.string());
    EXPECT_EQ(nothing->LastResult().Code, 1);
    EXPECT_EQ(nothing->LastResult().Text, "Ошибка записи в файл!");
    EXPECT_EQ(fs::file_size(path), g.emptyImageBytes);

    std::ofstream(path, std::ios::trunc).close();
    back->LoadImageFromFile(path.string());
    EXPECT_EQ(back->LastResult().Code, 1);
    EXPECT_EQ(back->LastResult().Text, g.emptyFileText);
    EXPECT_EQ(back->GetEprom()->SerialNumber, 0x2468);
  }
}

TEST(Zem, ScrambleIsItsOwnInverse) {
  TZem73002 z;
  std::string s = z.ScramblePassword("1234567");
  EXPECT_NE(s, "1234567");
  EXPECT_EQ(z.ScramblePassword(s), "1234567");
  EXPECT_EQ(TCustomZem::XorBytesOfWord(0x1234), 0x26);
}

TEST(Zem, LoginLevelsByCommandAndState) {
  // {command, state before, RC?, answer, state after}
  struct Case {
    int code;
    uint8_t before;
    bool rc;
    bool skip;
    uint8_t after;
  } cases[] = {
      {0x01, 0, false, true, 0}, {0x0A, 0, false, true, 0}, {0xFE, 0, false, true, 0},
      {0x02, 0, false, false, 2}, {0xEB, 3, false, false, 2}, {0xEB, 4, false, true, 4},
      {0x03, 0, false, false, 1}, {0x03, 3, false, true, 3},
      {0xE0, 0, true, false, 1}, {0xEB, 3, true, false, 2}, {0xFA, 4, true, true, 4},
      {0x0A, 0, true, true, 0}, {0x01, 0, true, false, 1}, {0xC5, 3, true, false, 2},
      {0xEC, 4, true, true, 4}, {0x2B, 3, true, true, 3},
  };
  for (const Case& c : cases) {
    Rig r(ControllerDevice::Model::k73002RC, false);
    TZem73002 plain;
    TZem73002& z = c.rc ? r.zem : plain;
    char req[3];
    std::snprintf(req, sizeof req, "%02X", c.code);
    // Sets the command code without sending (no port).
    z.SetTimeOutMs(1);
    z.Transact(req, 1, 1);
    z.SetLoginState(c.before);
    EXPECT_EQ(z.SkipLogin(), c.skip) << std::hex << c.code;
    EXPECT_EQ(z.LoginState(), c.after) << std::hex << c.code;
  }
}

TEST(Zem, LoginIsSentForProtectedCommandsOnly) {
  Rig r(ControllerDevice::Model::k73002RC, true);
  r.zem.ReadVersion();  // no login for 0A
  r.zem.SetStoredPassword("1234567");
  r.zem.StartSelfTest();  // short login: the first three characters
  auto reqs = r.sim.Requests();
  ASSERT_GE(reqs.size(), 3u);
  EXPECT_EQ(reqs[0].command, 0x0A);
  EXPECT_EQ(reqs[1].command, 0xFF);
  EXPECT_EQ(reqs[1].params, "123");
  EXPECT_EQ(r.zem.LoginState(), lsShortSession);
  // The login answered within the attempt: that attempt ends as silence and
  // the next one, without a login, succeeds.
  EXPECT_EQ(r.zem.LastResult().Code, 0);
  EXPECT_EQ(reqs.back().command, 0x0B);
}

// A Stop ends the wait for the login's answer at once: the login's frame
// left, the request's own never does.
TEST(Zem, AStopEndsTheWaitForTheLoginAnswer) {
  RigOf<TZem73002RC, SimPort> r(ControllerDevice::Model::k73002RC, true);
  r.zem.SetStoredPassword("1234567");
  r.zem.LoginWaitMs = 60000;
  ControllerDevice::Faults f;
  f.silent = 1;  // the login goes unanswered
  r.sim.SetFaults(f);
  std::thread stopper([&] {
    EXPECT_TRUE(testing::WaitUntil([&] { return !r.sim.Requests().empty(); }));
    r.zem.Stop();
  });
  const auto start = std::chrono::steady_clock::now();
  r.zem.StartSelfTest();
  const auto took = std::chrono::steady_clock::now() - start;
  stopper.join();
  EXPECT_EQ(r.zem.LastResult(), rcInterrupted);
  EXPECT_LT(took, std::chrono::seconds(30)) << "the login's wait ran to its end";
  ASSERT_EQ(r.sim.Requests().size(), 1u);
  EXPECT_EQ(r.sim.Requests()[0].command, 0xFF);
}

TEST(Zem, PasswordsTravelInWindows1251AndAreCutInCharacters) {
  Rig r(ControllerDevice::Model::k73002RC, false);
  // Eight Cyrillic characters: the first seven are kept, one byte each on
  // the wire.
  r.zem.SetStoredPassword("пароль12");
  EXPECT_EQ(r.zem.Password(), "пароль1");
  r.zem.SetPassword("секрет7");  // full login first, then "FA"
  EXPECT_EQ(r.zem.LastResult().Code, 0);
  auto reqs = r.sim.Requests();
  ASSERT_GE(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].command, 0xFF);
  EXPECT_EQ(reqs[0].params, std::string("\xEF\xE0\xF0\xEE\xEB\xFC\x31"));
  EXPECT_EQ(reqs.back().command, 0xFA);
  EXPECT_EQ(reqs.back().params, std::string("\x00\xF1\xE5\xEA\xF0\xE5\xF2\x37", 8));
  EXPECT_EQ(r.zem.Password(), "секрет7");
  // A short login sends the first three characters.
  r.sim.ClearRequests();
  r.zem.SetLoginState(lsNone);
  r.zem.StartSelfTest();
  reqs = r.sim.Requests();
  ASSERT_GE(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].command, 0xFF);
  EXPECT_EQ(reqs[0].params, std::string("\xF1\xE5\xEA"));
}

}  // namespace
}  // namespace zem
