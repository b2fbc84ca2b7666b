// The boot-loader device against the simulated ZOLV device on a
// pseudo-terminal: request texts, replies, the upload and its failures.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>

#include "core/PacketFrame.h"
#include "devsim/ScriptedPeer.h"
#include "platform/CodePage.h"
#include "updater/UpdateProcedure.h"
#include "updater/ZOLVUpdaterUnit.h"
#include "ZolvFixture.h"

namespace zem {
namespace {

using testing::DumpLog;
using testing::FindLog;
using testing::RecordingNotifier;
using testing::TempDir;
using testing::ZolvLine;

// The device opened at the line's speed, its details in a log.
struct UpdaterOnLine : ::testing::Test {
  ZolvLine sim{57600, true};
  TempDir dir;
  TUpdateProcedure proc;
  TZOLVUpdater& upd = proc.Updater();
  std::shared_ptr<RecordingNotifier> boxes = std::make_shared<RecordingNotifier>();

  UpdaterOnLine() {
    upd.SetMessageNotifier(boxes);
    upd.ComputerName = "BENCH-PC";
    proc.PortController().Configure(sim.Path(), 57600);
    TResultCode r;
    proc.PortController().Open(r);
    EXPECT_EQ(r.Code, 0);
  }
  ~UpdaterOnLine() override { proc.PortController().Close(); }

  std::vector<devsim::ZolvDevice::Request> Sent(uint8_t command) const {
    std::vector<devsim::ZolvDevice::Request> r;
    for (const auto& q : sim.device.Requests()) {
      if (q.command == command) r.push_back(q);
    }
    return r;
  }
};

TEST(ZOLVUpdaterDefaults, AsCreated) {
  TZOLVUpdater u;
  EXPECT_EQ(u.DeviceId(), 255);
  EXPECT_TRUE(u.PacketMode());
  EXPECT_EQ(u.Transactions(), 3);
  EXPECT_EQ(u.TimeOutMs(), 300);
  EXPECT_EQ(u.BlockSize(), 128);
  EXPECT_EQ(u.LastBlock(), 0u);
  EXPECT_EQ(u.LoaderVersion(), "");
}

TEST(StationRecordTest, LengthByteCountsEncodedBytes) {
  const std::string cyr30 = "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭ";  // 30 characters, 60 UTF-8 bytes
  struct Case {
    std::string name;
    std::string expected;  // after the length byte, Windows-1251
  } cases[] = {
      {"PC1", "PC1"},
      {std::string(25, 'x'), std::string(25, 'x')},
      {std::string(40, 'y'), std::string(25, 'y')},
      {"Пульт", Utf8ToCp1251("Пульт")},
      {cyr30, Utf8ToCp1251(cyr30).substr(0, 25)},
      {"", ""},
  };
  for (const auto& c : cases) {
    const std::string rec = StationRecord(c.name);
    ASSERT_FALSE(rec.empty()) << c.name;
    EXPECT_EQ(static_cast<uint8_t>(rec[0]), c.expected.size()) << c.name;
    EXPECT_EQ(rec.substr(1), c.expected) << c.name;
  }
  EXPECT_EQ(StationRecord(std::string(30, 'z'))[0], '\x19');
}

TEST_F(UpdaterOnLine, QueriesAndTheirReplies) {
  int32_t mode = 0;
  EXPECT_TRUE(upd.ReadWorkMode(mode));
  EXPECT_EQ(mode, 0xBB);

  EXPECT_TRUE(upd.ReadLoaderVersion());
  EXPECT_EQ(upd.LoaderVersion(), "BL 2.07");

  // A payload under 6 bytes is kept as its hex text.
  sim.device.SetLoaderVersion("v1");
  EXPECT_TRUE(upd.ReadLoaderVersion());
  EXPECT_EQ(upd.LoaderVersion(), "00017631");

  // "0A" is the main program's: the loader refuses it with status 1.
  std::string version = "stale";
  EXPECT_FALSE(upd.ReadMainVersion(version));
  EXPECT_EQ(version, "");
  EXPECT_EQ(upd.LastResult().Code, 101);
}

TEST_F(UpdaterOnLine, MainProgramVersionSignatureAndEntering) {
  ZolvLine main{57600, false};
  main.device.SetMainVersion(Utf8ToCp1251("ЗОЛВ 1.2"));
  proc.PortController().Close();
  proc.PortController().Configure(main.Path(), 57600);
  TResultCode r;
  proc.PortController().Open(r);
  ASSERT_EQ(r.Code, 0);

  std::string version;
  EXPECT_TRUE(upd.ReadMainVersion(version));
  EXPECT_EQ(version, "ЗОЛВ 1.2");  // device text in Windows-1251
  std::string sig;
  EXPECT_TRUE(upd.ReadSignature(sig));
  EXPECT_EQ(sig, std::string("ZOLV"));
  EXPECT_FALSE(upd.EnterProgrammingMode("ZOLX"));
  EXPECT_FALSE(main.device.LoaderRunning());
  EXPECT_TRUE(upd.EnterProgrammingMode(sig));
  EXPECT_TRUE(main.device.LoaderRunning());
  const auto requests = main.device.Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().command, 0xF8);
  EXPECT_EQ(requests.back().params, std::string("\x04ZOLV"));
}

TEST_F(UpdaterOnLine, UploadSendsTheFileAsBlocksAndTheImageArrives) {
  const std::string path = WriteFirmware(dir, 32778);
  // What the device has received when the upload tells that the image
  // begins (the update begun, no block sent yet) and that it is all sent.
  size_t atBegin = 0, atSent = 0;
  upd.OnImageBegins = [&] { atBegin = sim.device.Requests().size(); };
  upd.OnImageSent = [&] { atSent = sim.device.Requests().size(); };
  EXPECT_TRUE(upd.UploadFirmware(path, 0));
  EXPECT_EQ(atBegin, 1u);        // "E0"
  EXPECT_EQ(atSent, 1u + 256u);  // and every block
  EXPECT_EQ(upd.LastResult().Code, 0);
  EXPECT_TRUE(boxes->Texts().empty());
  EXPECT_TRUE(sim.device.ImageMatchesFile(path));
  EXPECT_EQ(sim.device.BlocksStored(), 256);
  EXPECT_EQ(upd.LastBlock(), 255u);

  // "E0" + "0A" + 10 trailer bytes.
  const auto begin = Sent(0xE0);
  ASSERT_EQ(begin.size(), 1u);
  EXPECT_EQ(static_cast<uint8_t>(begin[0].params[0]), 10);
  EXPECT_EQ(begin[0].params.size(), 11u);
  // Blocks 0..255 in order, block number low then high, 0x80 bytes each.
  const auto blocks = Sent(0xE1);
  ASSERT_EQ(blocks.size(), 256u);
  EXPECT_EQ(blocks[0].params.substr(0, 3), std::string("\x00\x00\x80", 3));
  EXPECT_EQ(blocks[255].params.substr(0, 3), std::string("\xFF\x00\x80", 3));
  EXPECT_EQ(blocks[255].params.size(), 3u + 128u);
  // The station record, then end and reset.
  EXPECT_EQ(sim.device.Station(), std::string("\x08") + "BENCH-PC");
  EXPECT_EQ(sim.device.StationTime().size(), 12u);
  EXPECT_TRUE(sim.device.UpdateEnded());
  EXPECT_EQ(sim.device.Resets(), 1);
  std::vector<uint8_t> order;
  for (const auto& q : sim.device.Requests()) {
    if (order.empty() || order.back() != q.command) order.push_back(q.command);
  }
  EXPECT_EQ(order, (std::vector<uint8_t>{0xE0, 0xE1, 0xE5, 0xE2, 0xE3}));

  const auto log = DumpLog(proc.Logger());
  const std::vector<std::string> expected = {
      "Work port настроен",
      "Открытие Work port [OK]",
      "Начало обновления [OK]",
      "Обновление программы [OK]",
      "  Запись блока №255 [OK]",
      "Запись времени программирования [OK]",
      "Окончание обновления [OK]",
      "Выход из режима обновления [OK]",
      "Ожидание Hardware Reset... [OK]",
  };
  EXPECT_EQ(log, expected);
}

// A file of the wrong size is refused in the given words; one that cannot be
// read at all says why after them.
TEST_F(UpdaterOnLine, UnusableFilesAreRefusedBeforeAnyRequest) {
  struct Case {
    std::string path;
    std::string message;
    bool asRoot = true;  // root meets the same
  } cases[] = {
      {WriteFirmware(dir, 32768, 1, "short.fw"), "Ошибка при доступе к файлу \"" + dir.Path() + "/short.fw\"."},
      {WriteFirmware(dir, 32779, 1, "long.fw"), "Ошибка при доступе к файлу \"" + dir.Path() + "/long.fw\"."},
      {dir.Path() + "/none.fw", "Файл \"" + dir.Path() + "/none.fw\" не найден."},
      {dir.Path(), "Ошибка при доступе к файлу \"" + dir.Path() + "\": это не обычный файл."},
      // A FIFO nobody writes to: refused at once, not waited on.
      {dir.Path() + "/pipe.fw", "Ошибка при доступе к файлу \"" + dir.Path() + "/pipe.fw\": это не обычный файл."},
      {WriteFirmware(dir, 32769, 1, "secret.fw"),
       "Ошибка при доступе к файлу \"" + dir.Path() + "/secret.fw\": нет прав доступа.", false},
  };
  ASSERT_EQ(::mkfifo((dir.Path() + "/pipe.fw").c_str(), 0600), 0);
  ASSERT_EQ(::chmod((dir.Path() + "/secret.fw").c_str(), 0), 0);
  for (const auto& c : cases) {
    if (!c.asRoot && ::geteuid() == 0) continue;
    boxes->Clear();
    EXPECT_FALSE(upd.UploadFirmware(c.path, 0)) << c.path;
    ASSERT_EQ(boxes->Texts().size(), 1u) << c.path;
    EXPECT_EQ(boxes->Texts()[0], c.message);
    // The result carries the file's message: nobody takes it for success.
    EXPECT_EQ(upd.LastResult().Code, 1);
    EXPECT_EQ(upd.LastResult().Text, c.message);
  }
  EXPECT_TRUE(sim.device.Requests().empty());
  EXPECT_EQ(FindLog(proc.Logger()->Children(), "Ошибка при обновлении ПО"), nullptr);
}

TEST_F(UpdaterOnLine, FailedBlockStopsTheRunAndIsReported) {
  devsim::ZolvDevice::Faults f;
  f.failBlock = 17;
  f.blockStatus = 3;
  sim.device.SetFaults(f);
  EXPECT_FALSE(upd.UploadFirmware(WriteFirmware(dir, 32769), 0));
  EXPECT_EQ(upd.LastBlock(), 16u);
  EXPECT_EQ(Sent(0xE1).size(), 18u);
  EXPECT_TRUE(Sent(0xE2).empty());
  EXPECT_TRUE(Sent(0xE3).empty());

  const auto log = DumpLog(proc.Logger(), true);
  const std::string err = "невозможно выполнить команду в данном режиме";
  const std::vector<std::string> tail = {
      "Обновление программы [Ошибка] (" + err + ")",
      "  Запись блока №17 [Ошибка] (" + err + ")",
      "Ошибка при обновлении ПО [Ошибка] (" + err + ")",
  };
  ASSERT_GE(log.size(), tail.size());
  EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()), tail);
}

TEST_F(UpdaterOnLine, FailedUploadAfterAGoodOneLeavesNoMatchingImage) {
  const std::string fw = WriteFirmware(dir, 32769, 5);
  ASSERT_TRUE(upd.UploadFirmware(fw, 0));
  EXPECT_TRUE(sim.device.ImageMatchesFile(fw));
  // "E3" started the main program; the loader again, then a run that fails.
  sim.device.StartLoader(57600);
  devsim::ZolvDevice::Faults f;
  f.failBlock = 40;
  sim.device.SetFaults(f);
  EXPECT_FALSE(upd.UploadFirmware(fw, 0));
  EXPECT_EQ(upd.LastBlock(), 39u);
  EXPECT_EQ(sim.device.BlocksStored(), 40);
  EXPECT_FALSE(sim.device.ImageMatchesFile(fw));
}

// A bad line from the boot loader: noise, answers in single bytes, copies
// the updater must not take, answers it cannot read and answers that never
// come. Each is retried or passed over, and the whole image arrives.
TEST_F(UpdaterOnLine, UploadGetsThroughABadLine) {
  struct Case {
    const char* what;
    void (*set)(devsim::Faults&);
  };
  const Case cases[] = {
      {"garbage before every answer", [](devsim::Faults& f) { f.garbage = std::string("\x1B\x01\x1B\x1Bzz\x1B", 7); }},
      {"every answer split at every byte", [](devsim::Faults& f) { f.splitBytes = devsim::Faults::kAlways; }},
      {"two answers with a wrong check byte", [](devsim::Faults& f) { f.badCheck = 2; }},
      {"two requests unanswered", [](devsim::Faults& f) { f.silent = 2; }},
      {"a bad, a stale and a foreign copy before every answer", [](devsim::Faults& f) {
         f.corruptFirst = f.staleFirst = f.foreignFirst = devsim::Faults::kAlways;
       }},
  };
  unsigned seed = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim.device.StartLoader(57600);
    devsim::ZolvDevice::Faults f;
    c.set(f);
    sim.device.SetFaults(f);
    const std::string fw = WriteFirmware(dir, 32770, ++seed);
    EXPECT_TRUE(upd.UploadFirmware(fw, 0)) << upd.LastResult().Text;
    EXPECT_TRUE(sim.device.ImageMatchesFile(fw));
    EXPECT_TRUE(sim.device.UpdateEnded());
  }
}

// The exit request goes out once and is not answered (the device resets);
// then the updater waits out the reset time, its wait procedure seeing the
// time left shrink to the end. How many steps that takes depends on how
// the machine schedules the sleeps, so only the times are checked.
TEST_F(UpdaterOnLine, ExitSendsOnceWithoutWaitingForAnAnswer) {
  devsim::ZolvDevice::Faults f;
  f.silent = devsim::Faults::kAlways;
  sim.device.SetFaults(f);
  std::vector<TExtWaitProcParams> steps;
  upd.ExternalWaitProc2 = [&](TCustomDevice*, TExtWaitProcParams& p) { steps.push_back(p); };
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_TRUE(upd.ExitUpdateMode());
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
  EXPECT_EQ(Sent(0xE3).size(), 1u);
  EXPECT_FALSE(upd.StopAfterSend());
  // The whole reset time is waited, not more than a loaded machine adds.
  EXPECT_GE(ms.count(), upd.ResetWaitMs);
  EXPECT_LT(ms.count(), 5000);
  ASSERT_FALSE(steps.empty());
  int left = upd.ResetWaitMs;
  for (const TExtWaitProcParams& p : steps) {
    EXPECT_EQ(p.TimeOut, upd.ResetWaitMs);
    EXPECT_EQ(p.Attempts, 1);
    // No answer was awaited: the request counts as done.
    EXPECT_EQ(p.PrevResult.Code, rcOK.Code);
    EXPECT_GT(p.Left, 0);
    EXPECT_LE(p.Left, left);
    left = p.Left;
  }
}

TEST(ZOLVSynchronizerTest, HashCompletesAndOkOnlyWhenAccepted) {
  TZOLVSynchronizer s;
  EXPECT_EQ(s.TimeOutMs(), 100);
  EXPECT_EQ(s.Transactions(), 4);
  struct Case {
    bool acceptOK;
    std::string answer;
    int code;
  } cases[] = {{false, "#", 0}, {false, "OK", 2}, {true, "OK", 0}, {true, "NO", 2}};
  for (const auto& c : cases) {
    devsim::ScriptedPeer peer;
    peer.Expect("PING").Answer(c.answer);
    for (int i = 0; i < 3; ++i) peer.Expect("PING");
    devsim::PtyTransport line(peer);
    ASSERT_TRUE(line.Start());
    TPort port;
    port.Settings().SetPortName(line.Path());
    ASSERT_NE(port.Open(), INVALID_HANDLE_VALUE);
    TZOLVSynchronizer sync;
    // An accepted answer ends the attempt however late it comes; a refused
    // one leaves the rest of the attempts to time out, shortly.
    sync.SetTimeOutMs(c.code == 0 ? 5000 : 50);
    sync.AcceptOK = c.acceptOK;
    sync.SetPort(&port);
    sync.Transact("PING", 1, sync.Transactions());
    EXPECT_EQ(sync.LastResult().Code, c.code) << c.answer;
    sync.SetPort(nullptr);
    port.Close();
  }
}

}  // namespace
}  // namespace zem
