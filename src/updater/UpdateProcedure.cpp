#include "updater/UpdateProcedure.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/Serial.h"

namespace zem {

namespace {

inline const TResultCode rcModeReplyError{1, "ошибка при определении режима работы"};
inline const TResultCode rcNoSpeedInRange{10, "некорректные значения входных параметров"};

// "COM1 (/dev/ttyS0), 57600, 8N1": the name with the device it means.
std::string AllSettingsText(const TPortSettings& ASettings) {
  return SerialPortDisplayName(ASettings.PortName()) + ", " +
         PortSettingsText(ASettings, false, true, true, true, true, true);
}

}  // namespace

// Each says what a stop there leaves undone. A device in its loader does
// not run its program until it leaves the loader; after an upload cut
// short, only a new upload gives it a whole program again.
const char* const kCloseDuringEnterLoaderQuestion =
    "Идёт переход устройства в режим программирования. Если прервать его сейчас, устройство может остаться "
    "в режиме загрузчика, и его программа не будет работать до выхода из загрузчика. Прервать и закрыть "
    "программу?\n\n"
    "«Нет» — дождаться конца операции, после чего программа закроется.";
// Before the first block nothing of the new program is in the device; what
// "E0" does to the program there is the loader's business, so nothing is
// promised about it.
const char* const kCloseDuringPrepareUploadQuestion =
    "Идёт подготовка к загрузке ПО, новая программа в устройство ещё не передавалась. Если прервать загрузку "
    "сейчас, устройство может остаться в режиме загрузчика, а его ПО — не обновлённым: загрузку придётся "
    "повторить. Прервать загрузку и закрыть программу?\n\n"
    "«Нет» — дождаться конца загрузки, после чего программа закроется.";
const char* const kCloseDuringUploadQuestion =
    "Идёт загрузка ПО в устройство. Если прервать её сейчас, устройство останется в режиме загрузчика, а новая "
    "программа — записанной не полностью: загрузку придётся повторить. Прервать загрузку и закрыть программу?\n\n"
    "«Нет» — дождаться конца загрузки, после чего программа закроется.";
const char* const kCloseDuringFinishUploadQuestion =
    "Новая программа передана в устройство полностью, идёт завершение загрузки и выход устройства из режима "
    "программирования. Если прервать их сейчас, устройство может остаться в режиме загрузчика, и его программа не "
    "будет работать до выхода из загрузчика. Прервать и закрыть программу?\n\n"
    "«Нет» — дождаться конца загрузки, после чего программа закроется.";
const char* const kCloseDuringExitLoaderQuestion =
    "Идёт выход устройства из режима программирования. Если прервать его сейчас, устройство может остаться в "
    "режиме загрузчика. Прервать и закрыть программу?\n\n"
    "«Нет» — дождаться конца операции, после чего программа закроется.";

const char* CloseDuringStepQuestion(TUpdateStage AStage) {
  switch (AStage) {
    case TUpdateStage::Asking: break;
    case TUpdateStage::EnteringLoader: return kCloseDuringEnterLoaderQuestion;
    case TUpdateStage::PreparingUpload: return kCloseDuringPrepareUploadQuestion;
    case TUpdateStage::Uploading: return kCloseDuringUploadQuestion;
    case TUpdateStage::FinishingUpload: return kCloseDuringFinishUploadQuestion;
    case TUpdateStage::LeavingLoader: return kCloseDuringExitLoaderQuestion;
  }
  return nullptr;
}

std::string StepFailedBeforeCloseText(TUpdateStage ALastStage, const std::string& AStep,
                                      const std::string& AReason) {
  std::string text = AStep;
  if (!AReason.empty()) text += ": " + AReason;
  text += ".";
  const char* left = nullptr;
  switch (ALastStage) {
    case TUpdateStage::Asking: break;
    case TUpdateStage::EnteringLoader:
      left = "Устройство может остаться в режиме загрузчика, и его программа не будет работать до выхода из "
             "загрузчика.";
      break;
    case TUpdateStage::PreparingUpload:
      left = "Новая программа в устройство не передавалась: устройство может остаться в режиме загрузчика, а его "
             "ПО — не обновлённым. Загрузку нужно повторить.";
      break;
    case TUpdateStage::Uploading:
      left = "Загрузка ПО не закончена: устройство может остаться в режиме загрузчика, а новая программа — "
             "записанной не полностью. Загрузку нужно повторить.";
      break;
    case TUpdateStage::FinishingUpload:
      left = "Новая программа передана в устройство, но загрузка не закончена: устройство может остаться в "
             "режиме загрузчика, и его программа не будет работать до выхода из загрузчика.";
      break;
    case TUpdateStage::LeavingLoader:
      left = "Устройство может остаться в режиме загрузчика.";
      break;
  }
  if (left) text += std::string("\n\n") + left;
  return text + "\n\nПрограмма будет закрыта.";
}

// ---------------------------------------------------------------- port holder

TPortController::TPortController(const std::string& AName, std::shared_ptr<ILogger> ALogger)
    : FName(AName), FLogger(std::move(ALogger)), FPort(TPort::Create()) {
  FPort->Settings().SetPortName("./com1");
}

TPortController::~TPortController() {
  if (FPort->Active()) FPort->Close();
}

void TPortController::Open(TResultCode& AResult) {
  AResult = rcOK;
  if (!FPort->Active()) {
    if (LogNodePtr node = FLogger->BeginNode("Открытие " + FName)) node->SetText1(AllSettingsText(FPort->Settings()));
    if (FPort->Open() == INVALID_HANDLE_VALUE) {
      // The entry says why (busy, no such device, ...), and so does the
      // step that asked, which ends with this result.
      AResult = {rcChannelInitError.Code, rcChannelInitError.Text + ": " + FPort->LastOpenError()};
      FLogger->EndError(AResult.Text);
    } else {
      FLogger->EndOK("");
    }
  }
  if (FPort->Active()) ++FOpenCount;
}

void TPortController::Close() {
  // Every counted open is closed once; a close without one would drive the
  // count below zero and keep the next open from ever closing the port.
  if (FOpenCount <= 0) return;
  if (--FOpenCount == 0 && FPort->Active()) {
    if (LogNodePtr node = FLogger->BeginNode("Закрытие " + FName)) node->SetText1(SerialPortDisplayName(FPort->Settings().PortName()));
    FPort->Close();
    FLogger->EndOK("");
  }
}

void TPortController::Configure(const std::string& APortName, int ABaudRate) {
  TPortSettings& s = FPort->Settings();
  const std::string oldName = s.PortName();
  const int oldSpeed = s.BaudRate();
  s.SetPortName(APortName);
  s.SetBaudRate(ABaudRate);
  s.SetDataBits(8);
  s.SetStopBits(TStopBits::One);
  s.SetParity(TParitys::None);
  s.SetDTRControl(TDTRControl::DTR_ENABLE);
  s.SetRTSControl(TRTSControl::RTS_DISABLE);
  s.SetLinePause(0);
  if (oldName != APortName || oldSpeed != ABaudRate) {
    if (LogNodePtr node = FLogger->AddNode(FName + " настроен")) node->SetText1(AllSettingsText(s));
  }
}

// ---------------------------------------------------------------- controls

std::string TUpdateControls::BaudRateText() const {
  return BaudRateIndex >= 0 && BaudRateIndex < static_cast<int>(BaudRates.size()) ? BaudRates[BaudRateIndex]
                                                                                     : std::string();
}

bool TUpdateControls::SelectBaudRate(int ASpeed) {
  const auto it = std::find(BaudRates.begin(), BaudRates.end(), std::to_string(ASpeed));
  if (it == BaudRates.end()) return false;
  BaudRateIndex = static_cast<int>(it - BaudRates.begin());
  return true;
}

// ---------------------------------------------------------------- procedure

// Marks the outermost step; a step started while one runs is refused.
class TUpdateProcedure::StepGuard {
 public:
  explicit StepGuard(TUpdateProcedure& AOwner) : FOwner(AOwner) {
    int idle = 0;
    FEntered = FOwner.FDepth.compare_exchange_strong(idle, 1);
    if (!FEntered) return;
    FOwner.FStopRequested = false;
    if (FOwner.OnBusyChanged) FOwner.OnBusyChanged(true);
  }
  ~StepGuard() {
    if (!FEntered) return;
    FOwner.FStage = TUpdateStage::Asking;
    FOwner.FDepth = 0;
    if (FOwner.OnBusyChanged) FOwner.OnBusyChanged(false);
  }
  explicit operator bool() const { return FEntered; }

 private:
  TUpdateProcedure& FOwner;
  bool FEntered = false;
};

// Messages of an unattended run go to the log, where nobody has to answer
// them.
class TUpdateProcedure::LogNotifier : public UserNotifier {
 public:
  explicit LogNotifier(std::shared_ptr<ILogger> ALogger) : FLogger(std::move(ALogger)) {}
  int MessageBox(const std::string& AText, const std::string&, unsigned) override {
    FLogger->AddNode(AText);
    return IDOK;
  }

 private:
  std::shared_ptr<ILogger> FLogger;
};

TUpdateProcedure::TUpdateProcedure(std::shared_ptr<ILogger> ALogger)
    : FLogger(ALogger ? std::move(ALogger) : CreateLogger()),
      FUpdater(std::make_unique<TZOLVUpdater>()),
      FSynchronizer(std::make_unique<TZOLVSynchronizer>()),
      FPortController(std::make_unique<TPortController>("Work port", FLogger)) {
  FLogNotifier = std::make_shared<LogNotifier>(FLogger);
  auto detail = [this](TCustomDevice* d, TDeviceDetailMode m, const std::string& s, int32_t n) {
    DeviceDetail(d, m, s, n);
  };
  auto wait = [this](TCustomDevice* d, TExtWaitProcParams& p) { DeviceWait(d, p); };
  FSynchronizer->SetPort(&FPortController->Port());
  FSynchronizer->OnDetailedInfo = detail;
  FSynchronizer->ExternalWaitProc2 = wait;
  FUpdater->SetPort(&FPortController->Port());
  FUpdater->OnDetailedInfo = detail;
  FUpdater->ExternalWaitProc2 = wait;
  auto sent = [this](TCustomDevice*, const std::string&, const std::string&) { RequestSent(); };
  FSynchronizer->OnSendPacket = sent;
  FUpdater->OnSendPacket = sent;
  // A Stop that lands between two requests (in a pause, while the port
  // opens) must still end the step: every later request of it is refused.
  FUpdater->OnBeforeExecute = [this](TCustomDevice* d, uint8_t) {
    if (!StopRequested()) return true;
    d->SetResult(rcInterrupted);
    return false;
  };
  SetTimeOut(FControls.TimeOutMs);
}

TUpdateProcedure::~TUpdateProcedure() {
  FUpdater->SetPort(nullptr);
  FSynchronizer->SetPort(nullptr);
}

void TUpdateProcedure::SetControls(const TUpdateControls& AControls) {
  FControls = AControls;
  SetTimeOut(FControls.TimeOutMs);
}

void TUpdateProcedure::SetTimeOut(int AMilliseconds) {
  FControls.TimeOutMs = AMilliseconds;
  FUpdater->SetTimeOutMs(AMilliseconds);
}

void TUpdateProcedure::SetNotifier(std::shared_ptr<UserNotifier> ANotifier) {
  FNotifier = std::move(ANotifier);
  if (!FUnattended) FUpdater->SetMessageNotifier(FNotifier);
}

void TUpdateProcedure::Stop() {
  if (Busy()) FStopRequested = true;
  FUpdater->Stop();
}

void TUpdateProcedure::SetStage(TUpdateStage AStage) {
  if (AStage == FStage) return;
  FStage = AStage;
  if (OnStageChanged) OnStageChanged(AStage);
}

void TUpdateProcedure::Pause() const {
  if (PauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(PauseMs));
}

void TUpdateProcedure::ControlsChanged() {
  if (OnControlsChanged) OnControlsChanged(FControls);
}

void TUpdateProcedure::ShowMessage(const std::string& AText) {
  const std::shared_ptr<UserNotifier> n = FUnattended ? FLogNotifier : FNotifier ? FNotifier : DefaultUserNotifier();
  if (n) n->MessageBox(AText, "Ошибка", MB_OK | MB_ICONERROR);
}

void TUpdateProcedure::DeviceDetail(TCustomDevice*, TDeviceDetailMode AMode, const std::string& AText, int32_t) {
  switch (AMode) {
    case dmStart:
      FLogger->BeginNode(AText);
      break;
    case dmRepeat:
      if (LogNodePtr node = FLogger->CurrentNode()) {
        node->SetCaption(AText);
        node->SetText1("");
      }
      break;
    case dmDoneOK:
      FLogger->EndOK(AText);
      break;
    case dmDoneFail:
      FLogger->EndError(AText);
      break;
  }
}

void TUpdateProcedure::DeviceWait(TCustomDevice* ADevice, TExtWaitProcParams& AParams) {
  if (LogNodePtr node = FLogger->CurrentNode()) {
    char text[48];
    std::snprintf(text, sizeof text, "RC:%d/%d", AParams.Attempt, AParams.Attempts);
    node->SetText1(text);
  }
  if (!OnProcessEvents) return;
  if (ADevice && ADevice->LastResult().Code != rcInProgress.Code) {
    // The wait is decided: the next request leaves first, and the window's
    // events are processed while its bytes travel (or by the window's own
    // loop once the step is over).
    FEventsDue = true;
    return;
  }
  OnProcessEvents();
}

void TUpdateProcedure::RequestSent() {
  if (!FEventsDue) return;
  FEventsDue = false;
  if (OnProcessEvents) OnProcessEvents();
}

void TUpdateProcedure::FinishStep(const TResultCode& AResult, const std::string& AText) {
  FLastStepResult = AResult;
  if (AResult.Code == rcOK.Code) FLogger->EndOK(AText);
  else if (AResult.Code == rcInterrupted.Code) FLogger->EndPartial(AResult.Text);
  else FLogger->EndError(AResult.Text);
}

void TUpdateProcedure::ApplyPortSettings() {
  if (const auto speed = ParseCommandLineInteger(FControls.BaudRateText())) {
    FPortController->Configure(FControls.PortName, *speed);
  }
}

bool TUpdateProcedure::CheckFirmware(std::string& AError, std::size_t* AFileSize) {
  const std::string absolute = AbsoluteFilePath(FControls.FirmwareFile);
  if (absolute != FControls.FirmwareFile) {
    FControls.FirmwareFile = absolute;
    ControlsChanged();
  }
  TFirmwareFile file;
  if (!LoadFirmwareFile(FControls.FirmwareFile, file, AError)) return false;
  if (AFileSize) *AFileSize = file.Image.size() + file.Trailer.size();
  return true;
}

// ---- steps

bool TUpdateProcedure::DoSimpleStep(const std::string& ACaption, const std::function<std::string()>& ACall) {
  FLogger->BeginNode(ACaption);
  TResultCode result;
  FPortController->Open(result);
  std::string text;
  if (result.Code == rcOK.Code) {
    text = ACall();
    result = FUpdater->LastResult();
    FPortController->Close();
  }
  FinishStep(result, text);
  return result.Code == rcOK.Code;
}

bool TUpdateProcedure::ReadMainVersionStep() {
  StepGuard guard(*this);
  if (!guard) return false;
  return Outcome(DoSimpleStep("Версия ZOLV-устройства", [this] {
    std::string version;
    FUpdater->ReadMainVersion(version);
    return version;
  }));
}

bool TUpdateProcedure::ReadLoaderVersionStep() {
  StepGuard guard(*this);
  if (!guard) return false;
  return Outcome(DoSimpleStep("Версия BootLoader", [this] {
    FUpdater->ReadLoaderVersion();
    return FUpdater->LoaderVersion();
  }));
}

bool TUpdateProcedure::DoEnterLoader() {
  SetStage(TUpdateStage::EnteringLoader);
  return DoSimpleStep("Переход в режим программирования", [this] {
    std::string signature;
    if (FUpdater->ReadSignature(signature)) FUpdater->EnterProgrammingMode(signature);
    return std::string();
  });
}

bool TUpdateProcedure::EnterLoaderStep() {
  StepGuard guard(*this);
  if (!guard) return false;
  return Outcome(DoEnterLoader());
}

bool TUpdateProcedure::ExitLoaderStep() {
  StepGuard guard(*this);
  if (!guard) return false;
  SetStage(TUpdateStage::LeavingLoader);
  return Outcome(DoSimpleStep("Выход из режима программирования", [this] {
    FUpdater->ExitUpdateMode();
    return std::string();
  }));
}

bool TUpdateProcedure::UploadStep() {
  StepGuard guard(*this);
  if (!guard) return false;
  return Outcome(DoUploadStep());
}

bool TUpdateProcedure::DoUploadStep() {
  const LogNodePtr step = FLogger->BeginNode("Программирование RM");
  TResultCode result;
  // The file is checked before "EA" (or anything else) reaches the device.
  std::string error;
  std::size_t size = 0;
  if (!CheckFirmware(error, &size)) {
    ShowMessage(error);
    FinishStep({1, error}, "");
    return false;
  }
  // The entry (and the line an unattended run writes for it) names the
  // file sent.
  if (step) step->SetText1(FControls.FirmwareFile + ", " + std::to_string(size) + " байт");
  // Until the first block goes out, a stop leaves none of the new program
  // in the device.
  SetStage(TUpdateStage::PreparingUpload);
  ApplyPortSettings();
  FPortController->Open(result);
  bool opened = result.Code == rcOK.Code;
  if (opened && FControls.ForceHighSpeed) {
    FUpdater->SwitchHighSpeed();
    result = FUpdater->LastResult();
    if (result.Code == rcOK.Code) {
      Pause();
      FPortController->Close();
      opened = false;
      Pause();
      if (FControls.SelectBaudRate(kLoaderHighSpeed)) {
        ControlsChanged();
        ApplyPortSettings();
      } else {
        FPortController->Configure(FControls.PortName, kLoaderHighSpeed);
      }
      Pause();
      FPortController->Open(result);
      opened = result.Code == rcOK.Code;
    }
  }
  if (result.Code == rcOK.Code) {
    // From the first block on, a stop may leave the new program written in
    // part; once the last block has gone in, it leaves the program whole in
    // the device, which may still be in its loader.
    FUpdater->OnImageBegins = [this] { SetStage(TUpdateStage::Uploading); };
    FUpdater->OnImageSent = [this] { SetStage(TUpdateStage::FinishingUpload); };
    FUpdater->UploadFirmware(FControls.FirmwareFile, 0);
    FUpdater->OnImageBegins = nullptr;
    FUpdater->OnImageSent = nullptr;
    result = FUpdater->LastResult();
  }
  if (opened) FPortController->Close();
  FinishStep(result, "");
  return result.Code == rcOK.Code;
}

bool TUpdateProcedure::DetectSpeed(int AMinimum, int AMaximum) {
  StepGuard guard(*this);
  if (!guard) return false;
  return Outcome(DoDetectSpeed(AMinimum, AMaximum));
}

bool TUpdateProcedure::DoDetectSpeed(int AMinimum, int AMaximum) {
  std::vector<int> speeds;
  for (auto it = FControls.BaudRates.rbegin(); it != FControls.BaudRates.rend(); ++it) {
    if (const auto v = ParseCommandLineInteger(*it)) speeds.push_back(*v);
  }
  FLogger->BeginNode("Определение рабочей скорости");
  // Short waits while trying the speeds; the user's come back after.
  const TSavedTimeOut probing(*FUpdater, DetectTimeOutMs, 2);
  FMainProgramRunning = false;
  TResultCode result = rcOK;
  bool tried = false;
  for (int speed : speeds) {
    if (speed < AMinimum || speed > AMaximum) continue;
    tried = true;
    FLogger->BeginNode("Trying " + std::to_string(speed));
    FPortController->Configure(FControls.PortName, speed);
    Pause();
    FPortController->Open(result);
    bool found = true;  // a port that cannot be opened ends the search too
    if (result.Code == rcOK.Code) {
      int32_t mode = 0;
      const bool decoded = FUpdater->ReadWorkMode(mode);
      result = FUpdater->LastResult();
      // An answer of the wrong length says nothing about the running
      // program: the detection failed at this speed.
      if (result.Code == rcOK.Code && !decoded) result = rcModeReplyError;
      found = result.Code == rcOK.Code || result.Code == rcInterrupted.Code;
      if (result.Code == rcOK.Code) FMainProgramRunning = mode != kLoaderWorkMode;
      FPortController->Close();
    }
    FinishStep(result, "");
    if (found) break;
    Pause();
  }
  // No listed speed within the range: nothing was found.
  if (!tried) result = rcNoSpeedInRange;
  std::string text;
  if (result.Code == rcOK.Code) {
    const int speed = FPortController->Port().Settings().BaudRate();
    if (FControls.SelectBaudRate(speed)) ControlsChanged();
    text = std::to_string(speed) + " 8N1" + (FMainProgramRunning ? ", Main program running" : ", Loader running");
  }
  FinishStep(result, text);
  return result.Code == rcOK.Code;
}

bool TUpdateProcedure::AutoProgram(int AMinimum, int AMaximum) {
  StepGuard guard(*this);
  if (!guard) return false;
  return Outcome(DoAutoProgram(AMinimum, AMaximum));
}

bool TUpdateProcedure::DoAutoProgram(int AMinimum, int AMaximum) {
  FLogger->BeginNode("Автоматическое программирование");
  // A file that cannot be uploaded stops the run before "F804" moves the
  // device into its loader.
  std::string error;
  if (!CheckFirmware(error)) {
    ShowMessage(error);
    FinishStep({1, error}, "");
    return false;
  }
  bool ok = DoDetectSpeed(AMinimum, AMaximum);
  Pause();
  if (ok) {
    if (FMainProgramRunning) {
      ok = DoEnterLoader();
    }
    Pause();
    if (ok) {
      ok = DoUploadStep();
      Pause();
    }
  }
  FLogger->EndFromChildren();
  return ok;
}

// ---- command line

bool TUpdateProcedure::Outcome(bool AOk) {
  FRunEnded = true;
  FLastRunOk = AOk;
  return AOk;
}

TCommandLineRun TUpdateProcedure::ProcessCommandLine(const TUpdaterCommandLine& ACommandLine) {
  const TUpdaterCommandLine& c = ACommandLine;
  if (c.RunRequested && !c.Rejected.empty()) {
    // A run with a switch that cannot be used might go on with the port or
    // firmware of the last session: it is refused before anything is sent
    // or any control changes.
    TCommandLineRun run;
    run.Ran = true;
    StepGuard guard(*this);
    if (!guard) {
      run.Result = rcCannotNow;
      return run;
    }
    std::string names;
    for (const auto& r : c.Rejected) names += (names.empty() ? "" : ", ") + r;
    run.Result = {rcBadParameters.Code, rcBadParameters.Text + ": " + names};
    FLogger->BeginNode("Параметры командной строки");
    FinishStep(run.Result, "");
    Outcome(false);
    return run;
  }
  if (c.Port) FControls.PortName = *c.Port;
  if (c.BaudRate) FControls.SelectBaudRate(*c.BaudRate);
  if (c.Firmware) FControls.FirmwareFile = *c.Firmware;
  if (c.TimeOut) SetTimeOut(*c.TimeOut);
  if (c.ForceHighSpeed) FControls.ForceHighSpeed = *c.ForceHighSpeed;
  ControlsChanged();

  TCommandLineRun run;
  if (c.Mode == TUpdaterRunMode::None) return run;
  run.Ran = true;
  StepGuard guard(*this);
  if (!guard) {
    run.Result = rcCannotNow;
    return run;
  }
  FUnattended = true;
  FUpdater->SetMessageNotifier(FLogNotifier);
  if (OnUnattendedChanged) OnUnattendedChanged(true);

  bool ok = true;
  ApplyPortSettings();
  if (c.Mode == TUpdaterRunMode::Auto) {
    if (c.AutoSpeed) {
      ok = DoAutoProgram(0, 115200);
    } else {
      const int speed = FPortController->Port().Settings().BaudRate();
      ok = DoAutoProgram(speed, speed);
    }
  } else {
    // An upload that cannot happen sends nothing, not even the detection's
    // requests; the upload step reports why.
    std::string error;
    if (c.AutoSpeed && CheckFirmware(error)) ok = DoDetectSpeed(0, 115200);
    if (ok) ok = DoUploadStep();
  }

  if (OnUnattendedChanged) OnUnattendedChanged(false);
  FUnattended = false;
  FUpdater->SetMessageNotifier(FNotifier);
  run.Ok = Outcome(ok);
  run.Result = FLastStepResult;
  run.CloseWindow = ok && c.CloseIfOK;
  return run;
}

}  // namespace zem
