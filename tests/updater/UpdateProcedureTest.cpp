// The update procedure without a window, end to end against the simulated
// ZOLV device on a pseudo-terminal.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "common/WaitUntil.h"
#include "common/WorkingFolder.h"
#include "platform/Serial.h"
#include "updater/UpdateProcedure.h"
#include "ZolvFixture.h"

namespace zem {
namespace {

using namespace std::chrono_literals;
using testing::DumpLog;
using testing::FindLog;
using testing::LogChild;
using testing::RecordingNotifier;
using testing::TempDir;
using testing::WorkingFolder;
using testing::ZolvLine;

// Each test gets a fresh temporary folder with a 32770-byte firmware file and a notifier that
// records message boxes. It also gets a procedure whose speed changes and busy flags are recorded
// as the window would see them.
struct ProcedureRun : ::testing::Test {
  TempDir dir;
  std::string firmware = WriteFirmware(dir, 32770);
  std::shared_ptr<RecordingNotifier> boxes = std::make_shared<RecordingNotifier>();
  TUpdateProcedure proc;
  std::vector<int> selectedSpeeds;
  std::vector<bool> busy;

  // Call this after creating each ZolvLine, since the port name is that line's path. It sets the
  // controls to the fixture's firmware and speed index 4, and sets the computer name the device
  // ends up storing.
  void Attach(const std::string& port, bool highSpeed = true) {
    TUpdateControls c;
    c.PortName = port;
    c.FirmwareFile = firmware;
    c.ForceHighSpeed = highSpeed;
    c.BaudRateIndex = 4;  // 19200
    proc.SetControls(c);
    proc.SetNotifier(boxes);
    proc.Updater().ComputerName = "TEST-PC";
    // The speed is read back from the controls' text, so selectedSpeeds holds numbers such as
    // 57600.
    proc.OnControlsChanged = [this](const TUpdateControls& c) {
      selectedSpeeds.push_back(std::stoi(c.BaudRateText()));
    };
    proc.OnBusyChanged = [this](bool b) { busy.push_back(b); };
  }

  // Consecutive equal command bytes collapse to one, so a step that sends many blocks shows its
  // command once and the vector shows the order of the steps.
  static std::vector<uint8_t> Commands(const devsim::ZolvDevice& d) {
    std::vector<uint8_t> r;
    for (const auto& q : d.Requests()) {
      if (r.empty() || r.back() != q.command) r.push_back(q.command);
    }
    return r;
  }
  std::vector<std::string> TopCaptions() const {
    std::vector<std::string> r;
    auto top = proc.Logger()->Children();
    for (int i = 0; top && i < top->Count(); ++i) r.push_back(LogChild(top, i)->Caption());
    return r;
  }
};

TEST_F(ProcedureRun, AutomaticRunFindsTheSpeedEntersTheLoaderAndUploads) {
  ZolvLine sim{57600, false};
  Attach(sim.Path());
  // The range is 0 to 115200 with the device at 57600: 115200 is tried first and fails, then 57600
  // answers.
  EXPECT_TRUE(proc.AutoProgram(0, 115200));

  EXPECT_TRUE(sim.device.ImageMatchesFile(firmware));
  // 256 blocks stored and one reset mean the whole image went over and the device restarted once.
  EXPECT_EQ(sim.device.BlocksStored(), 256);
  EXPECT_EQ(sim.device.Resets(), 1);
  EXPECT_EQ(Commands(sim.device), (std::vector<uint8_t>{0x2B, 0xF8, 0xEA, 0xE0, 0xE1, 0xE5, 0xE2, 0xE3}));
  EXPECT_EQ(sim.device.Station(), std::string("\x07") + "TEST-PC");
  // A successful automatic run shows no message box.
  EXPECT_TRUE(boxes->Texts().empty());
  // The speed found, then the loader's high speed, reach the window.
  EXPECT_EQ(selectedSpeeds, (std::vector<int>{57600, 57600}));
  EXPECT_EQ(proc.Controls().BaudRateText(), "57600");
  // Busy is raised once for the whole run, not once per step.
  EXPECT_EQ(busy, (std::vector<bool>{true, false}));
  // Every open the steps made was closed, and the port is no longer active.
  EXPECT_EQ(proc.PortController().OpenCount(), 0);
  EXPECT_FALSE(proc.PortController().Port().Active());
  // Detection used its own attempts and time-out and gave them back.
  EXPECT_EQ(proc.Updater().Transactions(), 3);
  EXPECT_EQ(proc.Updater().TimeOutMs(), 300);
  EXPECT_EQ(proc.LastStepResult().Code, 0);

  const std::vector<std::string> expected = {
      "Автоматическое программирование [OK]",
      "  Определение рабочей скорости [OK]",
      "    Trying 115200 [Ошибка]",
      "      Work port настроен",
      "      Открытие Work port [OK]",
      "      Определение режима работы [Ошибка]",
      "      Закрытие Work port [OK]",
      "    Trying 57600 [OK]",
      "      Work port настроен",
      "      Открытие Work port [OK]",
      "      Определение режима работы [OK]",
      "      Закрытие Work port [OK]",
      "  Переход в режим программирования [OK]",
      "    Открытие Work port [OK]",
      "    Чтение сигнатуры [OK]",
      "    Вход в режим программирования [OK]",
      "    Закрытие Work port [OK]",
      "  Программирование RM [OK]",
      "    Открытие Work port [OK]",
      "    Переход на высокую скорость [OK]",
      "    Закрытие Work port [OK]",
      "    Открытие Work port [OK]",
      "    Начало обновления [OK]",
      "    Обновление программы [OK]",
      "      Запись блока №255 [OK]",
      "    Запись времени программирования [OK]",
      "    Окончание обновления [OK]",
      "    Выход из режима обновления [OK]",
      "    Ожидание Hardware Reset... [OK]",
      "    Закрытие Work port [OK]",
  };
  // DumpLog indents two blanks per level and puts each entry's status in brackets. A single block
  // entry, for block 255, stands under the upload.
  EXPECT_EQ(DumpLog(proc.Logger()), expected);

  auto detect = FindLog(proc.Logger()->Children(), "Определение рабочей скорости");
  EXPECT_EQ(detect->Text3(), "57600 8N1, Main program running");
  auto t115 = FindLog(proc.Logger()->Children(), "Trying 115200");
  EXPECT_EQ(t115->Text3(), "нет ответа от устройства");
  auto opened = FindLog(t115->Children(), "Открытие Work port");
  // The open entry names the port, the speed tried and the frame format.
  EXPECT_EQ(opened->Text1(), sim.Path() + ", 115200, 8N1");
  // The automatic entry shows its duration.
  auto top = LogChild(proc.Logger()->Children(), 0);
  // The duration is found by its unit word in the end text. With the run over, no log node is
  // current.
  EXPECT_NE(top->Text3().find("сек"), std::string::npos);
  EXPECT_EQ(proc.Logger()->CurrentNode(), nullptr);
}

// Compared with the automatic run's command list, each case lacks one command: the loader case
// skips starting the loader, and the no-high-speed case skips the speed switch.
TEST_F(ProcedureRun, VariantsOfTheRun) {
  struct Case {
    const char* name;
    uint32_t speed;
    bool loader;
    bool highSpeed;
    std::vector<uint8_t> commands;
    std::string detected;
    int finalIndexSpeed;
  } cases[] = {
      // The loader already runs: straight from detection to the upload.
      {"loader", 57600, true, true, {0x2B, 0xEA, 0xE0, 0xE1, 0xE5, 0xE2, 0xE3}, "57600 8N1, Loader running", 57600},
      // No high speed: everything at the speed found.
      {"no high speed", 115200, false, false, {0x2B, 0xF8, 0xE0, 0xE1, 0xE5, 0xE2, 0xE3},
       "115200 8N1, Main program running", 115200},
  };
  // The device's speed is the first one tried, and every request waits
  // long enough that a busy machine cannot make the device look silent:
  // detecting the speed among silent ones is the automatic run's test above.
  proc.DetectTimeOutMs = 5000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ZolvLine sim{c.speed, c.loader};
    // The log is cleared and Attach is called again because each case has its own line and path.
    proc.Logger()->Clear();
    Attach(sim.Path(), c.highSpeed);
    proc.SetTimeOut(5000);
    EXPECT_TRUE(proc.AutoProgram(0, static_cast<int>(c.speed)));
    EXPECT_TRUE(sim.device.ImageMatchesFile(firmware));
    EXPECT_EQ(Commands(sim.device), c.commands);
    EXPECT_EQ(FindLog(proc.Logger()->Children(), "Определение рабочей скорости")->Text3(), c.detected);
    // The final speed is the speed found: 57600 with the loader case's switch, and 115200 kept
    // when there is no high speed.
    EXPECT_EQ(proc.Controls().BaudRateText(), std::to_string(c.finalIndexSpeed));
    EXPECT_EQ(proc.PortController().OpenCount(), 0);
  }
}

TEST_F(ProcedureRun, FailedSpeedSwitchStopsTheUploadAndClosesThePort) {
  ZolvLine sim{57600, true};
  devsim::ZolvDevice::Faults f;
  // The fault gives command 0xEA a non-zero status, so the upload's first request is refused.
  f.commandStatus[0xEA] = 3;
  sim.device.SetFaults(f);
  Attach(sim.Path());
  proc.SetControls([&] {
    auto c = proc.Controls();
    c.BaudRateIndex = 6;
    return c;
  }());
  // UploadStep alone, with the loader already running; nothing follows the refused first command.
  EXPECT_FALSE(proc.UploadStep());
  EXPECT_EQ(Commands(sim.device), (std::vector<uint8_t>{0xEA}));
  auto step = FindLog(proc.Logger()->Children(), "Программирование RM");
  EXPECT_EQ(step->Status(), kLogFailed);
  EXPECT_EQ(step->Text3(), "невозможно выполнить команду в данном режиме");
  // The open of this step was closed again.
  EXPECT_EQ(proc.PortController().OpenCount(), 0);
  EXPECT_FALSE(proc.PortController().Port().Active());
  EXPECT_EQ(proc.Controls().BaudRateText(), "57600");
}

TEST_F(ProcedureRun, UnusableFileIsFoundBeforeTheDeviceIsTouched) {
  ZolvLine sim{57600, false};
  Attach(sim.Path());
  struct Case {
    const char* name;
    std::function<bool()> run;
  } cases[] = {
      {"auto", [&] { return proc.AutoProgram(0, 115200); }},
      {"upload", [&] { return proc.UploadStep(); }},
  };
  // Both entry points are tried with bare.fw, a file the procedure refuses, and neither may open
  // the port or send anything.
  auto c0 = proc.Controls();
  c0.FirmwareFile = WriteFirmware(dir, 32768, 3, "bare.fw");
  proc.SetControls(c0);
  const std::string message = "Ошибка при доступе к файлу \"" + c0.FirmwareFile + "\".";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    proc.Logger()->Clear();
    boxes->Clear();
    EXPECT_FALSE(c.run());
    EXPECT_TRUE(sim.device.Requests().empty());
    EXPECT_FALSE(sim.device.LoaderRunning());
    // The message appears once as a box and again as the failed top entry's end text, and the step
    // result code is 1.
    EXPECT_EQ(boxes->Texts(), std::vector<std::string>{message});
    auto top = LogChild(proc.Logger()->Children(), 0);
    EXPECT_EQ(top->Status(), kLogFailed);
    EXPECT_EQ(top->Text3(), message);
    EXPECT_EQ(proc.LastStepResult().Code, 1);
  }
}

TEST_F(ProcedureRun, StopDuringDetectionEndsTheRunAsPartlyDone) {
  ZolvLine sim{57600, false};
  devsim::ZolvDevice::Faults f;
  f.silent = devsim::Faults::kAlways;
  sim.device.SetFaults(f);
  Attach(sim.Path());
  // done lets the stopper thread leave its wait if the run ends before Busy is ever seen.
  std::atomic<bool> done{false};
  std::thread stopper([&] {
    // Stop comes 200 ms into the busy run, while the silent device keeps detection waiting.
    testing::WaitUntil([&] { return proc.Busy() || done; }, 30s);
    std::this_thread::sleep_for(200ms);
    proc.Stop();
  });
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(proc.AutoProgram(0, 115200));
  done = true;
  stopper.join();
  // Far less than the eight speeds' worth of silence.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 2000ms);
  auto detect = FindLog(proc.Logger()->Children(), "Определение рабочей скорости");
  // A stopped detection ends as partly done, both for the speed being tried and for its parent,
  // and no later step starts.
  EXPECT_EQ(detect->Status(), kLogPartial);
  auto kids = detect->Children();
  auto last = LogChild(kids, kids->Count() - 1);
  EXPECT_EQ(last->Status(), kLogPartial);
  EXPECT_EQ(last->Text3(), "прерывание выполнения команды");
  EXPECT_EQ(FindLog(proc.Logger()->Children(), "Переход в режим программирования"), nullptr);
  EXPECT_EQ(LogChild(proc.Logger()->Children(), 0)->Status(), kLogPartial);
  // Only the detection's 0x2B requests reached the device.
  for (const auto& q : sim.device.Requests()) EXPECT_EQ(q.command, 0x2B);
  EXPECT_EQ(proc.PortController().OpenCount(), 0);
  // The attempts and wait used for detection are back at 3 and 300 ms even after a stop.
  EXPECT_EQ(proc.Updater().Transactions(), 3);
  EXPECT_EQ(proc.Updater().TimeOutMs(), 300);
}

// Two bad replies to the mode request and a port path that does not exist. Each ends the "Trying
// 57600" entry as failed, and its text also reaches the top entry.
TEST_F(ProcedureRun, DetectionFailures) {
  struct Case {
    const char* name;
    bool portExists;
    std::optional<std::string> modeData;
    std::string trying;  // end text of the entry tried
    uint8_t status;
  } cases[] = {
      // "2B" answered with two bytes: no mode, so no detection at that speed.
      {"mode reply too long", true, std::string("\xBB\x00", 2), "ошибка при определении режима работы", kLogFailed},
      {"mode reply empty", true, std::string(), "ошибка при определении режима работы", kLogFailed},
      {"no such port", false, std::nullopt, "ошибка инициализации канала связи: нет такого устройства", kLogFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ZolvLine sim{57600, false};
    devsim::ZolvDevice::Faults f;
    f.modeData = c.modeData;
    sim.device.SetFaults(f);
    proc.Logger()->Clear();
    Attach(c.portExists ? sim.Path() : dir.Path() + "/no-tty");
    // Detection over the single speed 57600, so "Trying 57600" is the only attempt.
    EXPECT_FALSE(proc.DetectSpeed(57600, 57600));
    auto trying = FindLog(proc.Logger()->Children(), "Trying 57600");
    ASSERT_NE(trying, nullptr);
    EXPECT_EQ(trying->Status(), c.status);
    EXPECT_EQ(trying->Text3(), c.trying);
    EXPECT_EQ(LogChild(proc.Logger()->Children(), 0)->Text3(), c.trying);
    EXPECT_FALSE(proc.MainProgramRunning());
    // Every counted open was closed once; a failed open was not counted.
    EXPECT_EQ(proc.PortController().OpenCount(), 0);
  }
  // After a failed open the holder still opens and closes normally.
  ZolvLine sim{57600, false};
  Attach(sim.Path());
  EXPECT_TRUE(proc.DetectSpeed(57600, 57600));
  EXPECT_EQ(proc.PortController().OpenCount(), 0);
  EXPECT_FALSE(proc.PortController().Port().Active());
}

TEST_F(ProcedureRun, APortThatCannotBeOpenedSaysWhyAndSendsNothing) {
  ZolvLine sim{57600, false};
  // Another program holds the line (a terminal left open on it).
  const int holder = OpenSerialDevice(sim.Path());
  ASSERT_GE(holder, 0);
  struct Case {
    std::string port;
    std::string why;
  };
  // A port held by another open and a path with no device give different reasons after the same
  // prefix.
  for (const Case& c :
       {Case{sim.Path(), "порт занят другой программой"}, Case{dir.Path() + "/no-tty", "нет такого устройства"}}) {
    SCOPED_TRACE(c.why);
    proc.Logger()->Clear();
    Attach(c.port);
    EXPECT_FALSE(proc.DetectSpeed(57600, 57600));
    auto open = FindLog(proc.Logger()->Children(), "Открытие Work port");
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->Status(), kLogFailed);
    EXPECT_EQ(open->Text3(), "ошибка инициализации канала связи: " + c.why);
    // The step that asked says why as well.
    EXPECT_EQ(FindLog(proc.Logger()->Children(), "Trying 57600")->Text3(), open->Text3());
  }
  // Neither attempt sent anything to the device.
  EXPECT_TRUE(sim.device.Requests().empty());
  CloseSerialDevice(holder);
  // Released, the line serves the next step.
  Attach(sim.Path());
  EXPECT_TRUE(proc.DetectSpeed(57600, 57600));
}

TEST_F(ProcedureRun, RangeWithoutListedSpeedIsNotADetection) {
  ZolvLine sim{57600, false};
  Attach(sim.Path());
  // 14400 is not among the speeds tried, so the range 14400 to 14400 holds none: nothing is sent
  // and the entry fails.
  EXPECT_FALSE(proc.DetectSpeed(14400, 14400));
  EXPECT_TRUE(sim.device.Requests().empty());
  EXPECT_EQ(LogChild(proc.Logger()->Children(), 0)->Status(), kLogFailed);
}

TEST_F(ProcedureRun, SimpleSteps) {
  ZolvLine sim{57600, false};
  Attach(sim.Path());
  // ApplyPortSettings adds the "configured" entry with status kLogAdded, which the loop below
  // skips.
  auto c = proc.Controls();
  c.BaudRateIndex = 6;
  proc.SetControls(c);
  proc.ApplyPortSettings();
  EXPECT_TRUE(proc.ReadMainVersionStep());
  EXPECT_TRUE(proc.EnterLoaderStep());
  EXPECT_TRUE(sim.device.LoaderRunning());
  EXPECT_TRUE(proc.ReadLoaderVersionStep());
  EXPECT_TRUE(proc.ExitLoaderStep());
  EXPECT_FALSE(sim.device.LoaderRunning());
  const std::vector<std::pair<std::string, std::string>> ends = {
      {"Версия ZOLV-устройства", "ZOLV-M 3.14"},
      {"Переход в режим программирования", ""},
      {"Версия BootLoader", "BL 2.07"},
      {"Выход из режима программирования", ""},
  };
  auto top = proc.Logger()->Children();
  int step = 0;
  // Each step leaves one top entry, done, whose end text is the version read or empty.
  for (int i = 0; i < top->Count(); ++i) {
    auto n = LogChild(top, i);
    if (n->Status() == kLogAdded) continue;  // "Work port настроен"
    ASSERT_LT(step, 4);
    EXPECT_EQ(n->Caption(), ends[step].first);
    EXPECT_EQ(n->Status(), kLogDone);
    EXPECT_EQ(n->Text3(), ends[step].second);
    ++step;
  }
  EXPECT_EQ(step, 4);
  EXPECT_EQ(proc.PortController().OpenCount(), 0);
}

TEST_F(ProcedureRun, PortHolderCountsOpensAndLogsChanges) {
  ZolvLine sim{57600, false};
  // The controller is used alone, without any step.
  TPortController& pc = proc.PortController();
  pc.Configure(sim.Path(), 57600);
  pc.Configure(sim.Path(), 57600);  // unchanged: no entry
  TResultCode r;
  pc.Open(r);
  // A second open only raises the count; one entry is logged for both opens.
  pc.Open(r);
  EXPECT_EQ(pc.OpenCount(), 2);
  pc.Close();
  // The port stays active until the count drops to zero, and only that last close is logged.
  EXPECT_TRUE(pc.Port().Active());
  pc.Close();
  EXPECT_FALSE(pc.Port().Active());
  pc.Close();  // no open left: ignored
  EXPECT_EQ(pc.OpenCount(), 0);
  EXPECT_EQ(DumpLog(proc.Logger()),
            (std::vector<std::string>{"Work port настроен", "Открытие Work port [OK]", "Закрытие Work port [OK]"}));
  EXPECT_EQ(FindLog(proc.Logger()->Children(), "Закрытие Work port")->Text1(), sim.Path());
  // The configure entry gives path, speed and frame; the close entry gives only the path.
  EXPECT_EQ(LogChild(proc.Logger()->Children(), 0)->Text1(), sim.Path() + ", 57600, 8N1");
}

// A "COMn" name from an older settings file: the log says which device it
// means, so a technician can tell why it did not open.
TEST_F(ProcedureRun, PortHolderNamesTheDeviceOfAComName) {
  TPortController& pc = proc.PortController();
  // COM200 is shown as /dev/ttyS199: the device number is one below the COM number.
  pc.Configure("COM200", 57600);
  TResultCode r;
  pc.Open(r);
  // The open is expected to fail, and both entries, configure and failed open, name the device.
  EXPECT_NE(r.Code, rcOK.Code);
  auto top = proc.Logger()->Children();
  ASSERT_EQ(top->Count(), 2);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(LogChild(top, i)->Text1(), "COM200 (/dev/ttyS199), 57600, 8N1");
}

// Port and Firmware are appended to every case. BR=9600 against a device at 57600 fails without
// detection, and the silent device fails with a 50 ms wait. Without -Mode nothing runs, the exit
// status stays 0 and only the settings are taken. CloseWindow is true only for a successful run
// with -CloseIfOK.
TEST_F(ProcedureRun, CommandLineRuns) {
  struct Case {
    const char* name;
    bool loader;
    bool silent;
    std::vector<std::string> args;
    bool ok;
    bool close;
    int exitStatus;
  } cases[] = {
      {"auto with detection", false, false, {"-Mode=Auto", "-BR=Auto", "-CloseIfOK"}, true, true, 0},
      {"upload with detection", true, false, {"/mode=upload", "-BR=auto", "-ForceHighSpeed=0"}, true, false, 0},
      {"upload at the given speed", true, false, {"-Mode=Upload", "-BR=57600", "-CloseIfOK"}, true, true, 0},
      {"auto at one speed, wrong one", false, false, {"-Mode=Auto", "-BR=9600", "-CloseIfOK"}, false, false, 1},
      {"silent device", false, true, {"-Mode=Auto", "-BR=Auto", "-TimeOut=50"}, false, false, 1},
      {"no mode", false, false, {"-BR=115200"}, false, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ZolvLine sim{57600, c.loader};
    devsim::ZolvDevice::Faults f;
    f.silent = c.silent ? devsim::Faults::kAlways : 0;
    sim.device.SetFaults(f);
    proc.Logger()->Clear();
    Attach(sim.Path());
    std::vector<bool> unattended;
    // OnUnattendedChanged reports true and then false around each run that happens, and nothing
    // otherwise.
    proc.OnUnattendedChanged = [&](bool on) { unattended.push_back(on); };
    std::vector<std::string> args = c.args;
    args.push_back("-Port=" + sim.Path());
    args.push_back("-Firmware=" + firmware);
    const TCommandLineRun run = proc.ProcessCommandLine(ReadUpdaterCommandLine(args));
    EXPECT_EQ(run.Ok, c.ok);
    EXPECT_EQ(run.CloseWindow, c.close);
    EXPECT_EQ(run.ExitStatus(), c.exitStatus);
    EXPECT_EQ(run.Ran, std::string(c.name) != "no mode");
    // A run that did not happen leaves a zero result code.
    EXPECT_EQ(run.Result.Code == 0, c.ok || !run.Ran);
    EXPECT_EQ(sim.device.ImageMatchesFile(firmware), c.ok);
    const std::vector<bool> shown = run.Ran ? std::vector<bool>{true, false} : std::vector<bool>{};
    EXPECT_EQ(unattended, shown);
    EXPECT_EQ(proc.PortController().OpenCount(), 0);
    EXPECT_TRUE(boxes->Texts().empty());
  }
  // The values reached the controls.
  EXPECT_EQ(proc.Controls().BaudRateText(), "115200");
  EXPECT_EQ(proc.Updater().TimeOutMs(), 300);
}

TEST_F(ProcedureRun, UnattendedRunLogsFileErrorsInsteadOfAskingAndFailsTheExitStatus) {
  ZolvLine sim{57600, false};
  Attach(sim.Path());
  const std::string missing = dir.Path() + "/missing.fw";
  const TCommandLineRun run = proc.ProcessCommandLine(ReadUpdaterCommandLine(
      {"-Mode=Auto", "-BR=Auto", "-CloseIfOK", "-Port=" + sim.Path(), "-Firmware=" + missing, "-TimeOut=50"}));
  // In an unattended run, a missing file goes to the log instead of a box, and the run fails.
  EXPECT_FALSE(run.Ok);
  EXPECT_FALSE(run.CloseWindow);
  EXPECT_EQ(run.ExitStatus(), 1);
  EXPECT_EQ(run.Result.Text, "Файл \"" + missing + "\" не найден.");
  EXPECT_TRUE(boxes->Texts().empty());
  EXPECT_TRUE(sim.device.Requests().empty());
  // The -TimeOut of 50 was applied although no request was sent.
  EXPECT_EQ(proc.Updater().TimeOutMs(), 50);
  // With true, DumpLog adds each entry's end text in parentheses, and the file message also stands
  // as a child line.
  const std::vector<std::string> log = DumpLog(proc.Logger(), true);
  const std::vector<std::string> expected = {
      "Work port настроен",
      "Автоматическое программирование [Ошибка] (Файл \"" + missing + "\" не найден.)",
      "  Файл \"" + missing + "\" не найден.",
  };
  EXPECT_EQ(log, expected);

  // The upload-only run with detection: no "2B" either.
  proc.Logger()->Clear();
  const TCommandLineRun upload = proc.ProcessCommandLine(ReadUpdaterCommandLine(
      {"-Mode=Upload", "-BR=Auto", "-Port=" + sim.Path(), "-Firmware=" + missing}));
  EXPECT_EQ(upload.ExitStatus(), 1);
  EXPECT_EQ(upload.Result.Text, "Файл \"" + missing + "\" не найден.");
  EXPECT_TRUE(boxes->Texts().empty());
  EXPECT_TRUE(sim.device.Requests().empty());
  const std::vector<std::string> uploadLog = {
      "Программирование RM [Ошибка] (Файл \"" + missing + "\" не найден.)",
      "  Файл \"" + missing + "\" не найден.",
  };
  EXPECT_EQ(DumpLog(proc.Logger(), true), uploadLog);
}

// A relative file name is remembered as the file it named where it was
// given; a later run started elsewhere, beside another file of that name,
// sends the remembered one, and the upload's entry names the file and its
// size.
TEST_F(ProcedureRun, TheFileSentIsTheFileRememberedAndTheLogNamesIt) {
  // Two folders each hold a fw.fw, told apart by size: 32772 bytes in first, 32769 in second.
  TempDir first, second;
  const std::string wanted = WriteFirmware(first, 32772, 3, "fw.fw");
  const std::string stranger = WriteFirmware(second, 32769, 4, "fw.fw");
  ZolvLine sim{57600, true};
  Attach(sim.Path());
  {
    // While in lives, the current folder is first, so "fw.fw" names first's file.
    const WorkingFolder in(first.Path());
    const TCommandLineRun run = proc.ProcessCommandLine(
        ReadUpdaterCommandLine({"-Mode=Upload", "-BR=57600", "-ForceHighSpeed=0", "-Port=" + sim.Path(),
                                "-Firmware=fw.fw"}));
    EXPECT_TRUE(run.Ok);
    EXPECT_EQ(proc.Controls().FirmwareFile, (std::filesystem::current_path() / "fw.fw").string());
  }
  EXPECT_TRUE(sim.device.ImageMatchesFile(wanted));
  const LogNodePtr upload = FindLog(proc.Logger()->Children(), "Программирование RM");
  ASSERT_TRUE(upload);
  // The upload entry names the absolute file and its size in bytes, and LogEntryLine joins the
  // caption, that text and the status.
  EXPECT_EQ(upload->Text1(), proc.Controls().FirmwareFile + ", 32772 байт");
  EXPECT_EQ(LogEntryLine(upload), "Программирование RM (" + proc.Controls().FirmwareFile + ", 32772 байт): OK");

  // The next run, without -Firmware, from the other folder.
  ZolvLine next{57600, true};
  proc.Logger()->Clear();
  {
    const WorkingFolder in(second.Path());
    // With no -Firmware, the absolute name remembered from the first run is sent, although second
    // also has a fw.fw.
    const TCommandLineRun run = proc.ProcessCommandLine(
        ReadUpdaterCommandLine({"-Mode=Upload", "-BR=57600", "-ForceHighSpeed=0", "-Port=" + next.Path()}));
    EXPECT_TRUE(run.Ok);
  }
  EXPECT_TRUE(next.device.ImageMatchesFile(wanted));
  EXPECT_FALSE(next.device.ImageMatchesFile(stranger));

  // A name typed into the window by hand is made whole when it is used.
  ZolvLine typed{57600, true};
  proc.Logger()->Clear();
  TUpdateControls c = proc.Controls();
  c.PortName = typed.Path();
  // A relative name set straight into the controls is resolved against the current folder (here
  // second) when UploadStep uses it, and is written back to the controls.
  c.FirmwareFile = "fw.fw";
  proc.SetControls(c);
  selectedSpeeds.clear();
  {
    const WorkingFolder in(second.Path());
    EXPECT_TRUE(proc.UploadStep());
    EXPECT_EQ(proc.Controls().FirmwareFile, (std::filesystem::current_path() / "fw.fw").string());
  }
  EXPECT_TRUE(typed.device.ImageMatchesFile(stranger));
  EXPECT_FALSE(selectedSpeeds.empty());  // the window heard of the change
  EXPECT_NE(FindLog(proc.Logger()->Children(), "Программирование RM")->Text1().find(", 32769 байт"),
            std::string::npos);
}

TEST_F(ProcedureRun, ARunWithASwitchThatCannotBeUsedIsRefused) {
  ZolvLine sim{57600, true};
  Attach(sim.Path());
  const std::string good = "-Firmware=" + firmware;
  TempDir elsewhere;
  const std::string other = WriteFirmware(elsewhere, 32771, 5);
  struct Case {
    std::vector<std::string> args;
    std::string named;
  };
  // Each row has something the reader refuses: a misspelt switch, two values, an unknown mode, a
  // refused speed with a stray word, two different files, or Mode and Action disagreeing. A run
  // was asked for, so the whole run is refused and the Port added below is never applied.
  const Case cases[] = {
      {{"-Firmwre=" + dir.Path() + "/other.fw", "-Mode=Upload"}, "Firmwre=" + dir.Path() + "/other.fw"},
      {{"-Firmware=new,v2.fw", "-Mode=Upload"}, "Firmware=new,v2.fw"},
      {{good, "-Mode=Uplod"}, "Mode=Uplod"},
      {{good, "-Mode=Upload", "-BR=14400", "stray"}, "stray, BR=14400"},
      // Two files that could both be sent: neither is.
      {{good, "-Mode=Upload", "-Firmware=" + other}, good.substr(1) + ", Firmware=" + other},
      {{good, "-Mode=Upload", "-Action=Auto"}, "Mode=Upload, Action=Auto"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named);
    proc.Logger()->Clear();
    std::vector<std::string> args = c.args;
    args.push_back("-Port=" + dir.Path() + "/elsewhere");
    const TCommandLineRun run = proc.ProcessCommandLine(ReadUpdaterCommandLine(args));
    EXPECT_TRUE(run.Ran);
    EXPECT_FALSE(run.Ok);
    EXPECT_EQ(run.ExitStatus(), 1);
    EXPECT_EQ(proc.ExitStatus(), 1);
    // The refused arguments are joined with ", " after a fixed prefix.
    const std::string text = "некорректные значения входных параметров: " + c.named;
    EXPECT_EQ(run.Result.Text, text);
    EXPECT_EQ(DumpLog(proc.Logger(), true),
              std::vector<std::string>{"Параметры командной строки [Ошибка] (" + text + ")"});
    // Nothing sent, and the controls are as they were.
    EXPECT_TRUE(sim.device.Requests().empty());
    EXPECT_EQ(proc.Controls().PortName, sim.Path());
    EXPECT_EQ(proc.Controls().FirmwareFile, firmware);
  }
  // Without a run the same switches are only ignored, and the first of a
  // repeated one counts.
  const TCommandLineRun none = proc.ProcessCommandLine(
      ReadUpdaterCommandLine({"-Firmwre=x.fw", "-BR=14400", "-Firmware=" + other, good}));
  EXPECT_FALSE(none.Ran);
  EXPECT_EQ(none.ExitStatus(), 0);
  // -Firmware=other came before good, so other is now the file in the controls.
  EXPECT_EQ(proc.Controls().FirmwareFile, other);
  // The exit status follows the last run: a step done by hand after the
  // refused run succeeds, and so does the program.
  EXPECT_TRUE(proc.DetectSpeed(57600, 57600));
  EXPECT_EQ(proc.ExitStatus(), 0);
  EXPECT_FALSE(proc.DetectSpeed(14400, 14400));
  EXPECT_EQ(proc.ExitStatus(), 1);
}

TEST_F(ProcedureRun, StepsDoNotNest) {
  ZolvLine sim{57600, true};
  Attach(sim.Path());
  // nested starts true so the first event call tries a nested step. It then holds that step's
  // result, and once false it stops further tries.
  bool nested = true;
  proc.OnProcessEvents = [&] {
    // A button pressed while a step waits.
    if (nested) nested = proc.ReadLoaderVersionStep();
  };
  devsim::ZolvDevice::Faults f;
  f.silent = 1;
  sim.device.SetFaults(f);
  auto c = proc.Controls();
  c.BaudRateIndex = 6;
  proc.SetControls(c);
  proc.ApplyPortSettings();
  EXPECT_TRUE(proc.ReadLoaderVersionStep());
  EXPECT_FALSE(nested);
  // The outer step's two requests are the only ones the device saw; the nested call sent none and
  // returned false.
  EXPECT_EQ(sim.device.Requests().size(), 2u);
}

TEST_F(ProcedureRun, AReplyIsFollowedByTheNextRequestBeforeTheWindowsWork) {
  ZolvLine sim{57600, true};
  Attach(sim.Path(), false);
  auto c = proc.Controls();
  c.BaudRateIndex = 6;
  proc.SetControls(c);
  // Whenever the window gets to process its events, a request is out and
  // its answer not yet taken: none of its work sits between a reply and the
  // next request.
  TDeviceListener packets;
  int sent = 0, taken = 0;
  packets.OnSendPacket = [&](TCustomDevice*, const std::string&, const std::string&) { ++sent; };
  packets.OnReceivePacket = [&](TCustomDevice*, const std::string&, const std::string&) { ++taken; };
  // The listener counts packets on the updater during the upload and is detached at the end, after
  // the counters have done their work.
  packets.SetDevice(&proc.Updater());
  int calls = 0, afterAReply = 0;
  proc.OnProcessEvents = [&] {
    ++calls;
    // sent equal to taken means no request is waiting for its reply at that moment.
    if (sent == taken) ++afterAReply;
  };
  EXPECT_TRUE(proc.UploadStep());
  EXPECT_TRUE(sim.device.ImageMatchesFile(firmware));
  // More than 256 calls, one upload of 256 blocks, and in none of them was the last reply left
  // without a next request.
  EXPECT_GT(calls, 256);
  EXPECT_EQ(afterAReply, 0);
  packets.SetDevice(nullptr);
}

}  // namespace
}  // namespace zem
