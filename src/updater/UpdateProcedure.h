#pragma once

// The updater's logged update procedure, free of any window: the shared port
// holder, the steps that the window's buttons and the command line start,
// speed detection, the automatic sequence and the unattended run of a
// parsed command line.
//
// The window (or a test) supplies what its controls hold as a
// TUpdateControls, hears through OnControlsChanged when the procedure itself
// changes them (the speed found or switched to, the command line's values),
// and shows the log model (ILogger) that the procedure fills. OnBusyChanged
// tells it when a step starts and ends, so that it can disable every
// operation button but Stop.
//
// Threads: every step runs on the caller's thread (the GUI thread in the
// program) and waits there; Stop may be called from any thread.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Devices32.h"
#include "core/Port.h"
#include "platform/UserInterface.h"
#include "updater/ActionLogger.h"
#include "updater/UpdaterCommandLine.h"
#include "updater/ZOLVUpdaterUnit.h"

namespace zem {

// The one serial port of the program, shared by both devices, opened and
// closed through a use count; each open, close and change of settings is
// logged.
class TPortController {
 public:
  TPortController(const std::string& AName, std::shared_ptr<ILogger> ALogger);
  ~TPortController();
  TPortController(const TPortController&) = delete;
  TPortController& operator=(const TPortController&) = delete;

  const std::string& Name() const { return FName; }
  TPort& Port() { return *FPort; }
  int OpenCount() const { return FOpenCount; }
  const std::shared_ptr<ILogger>& Logger() const { return FLogger; }

  // Opens the port unless it is open (logged "Открытие " + Name); AResult
  // is 0 "OK" or 4 "ошибка инициализации канала связи". Only a port that is
  // open afterwards is counted.
  void Open(TResultCode& AResult);
  // Uncounts one open; the last one closes the port (logged "Закрытие " +
  // Name). A close without an open is ignored.
  void Close();
  // New name and speed at 8N1, DTR on, RTS off, no line pause; logged
  // (Name + " настроен") when the name or the speed changed. Takes effect at
  // the next open.
  void Configure(const std::string& APortName, int ABaudRate);

 private:
  std::string FName;
  std::shared_ptr<ILogger> FLogger;
  std::unique_ptr<TPort> FPort;
  int FOpenCount = 0;
};

// What the window's controls hold.
struct TUpdateControls {
  std::string PortName = "COM1";                      // CB_Port text
  std::vector<std::string> BaudRates = {"1200",  "2400",  "4800",  "9600",
                                        "19200", "38400", "57600", "115200"};  // CB_BaudRate items
  int BaudRateIndex = 6;                              // CB_BaudRate index, -1 none
  std::string FirmwareFile;                           // LE
  bool ForceHighSpeed = true;                         // CB_ForceHighSpeed
  int TimeOutMs = 300;                                // SE_Timeout

  // The selected speed's text ("" when none is selected).
  std::string BaudRateText() const;
  // Selects the item whose text is ASpeed in decimal; false (and no change)
  // when there is none.
  bool SelectBaudRate(int ASpeed);
};

// The part of a step that runs, by what a stop there would leave undone on
// the device: nothing while the speed is searched or a version read (they
// only ask); while the device goes into its loader, the device perhaps in
// its loader; while the upload is prepared (the switch to the high speed,
// the port's reopening, the update's beginning), the device perhaps in its
// loader with none of the new program sent; once the first block goes out,
// the device in its loader with the new program written only in part; once
// every block of it has gone in (the station record, the end of the update,
// leaving the loader and the wait for the device's reset), the device
// perhaps still in its loader; while the device leaves its loader, the
// device perhaps still in it.
enum class TUpdateStage { Asking, EnteringLoader, PreparingUpload, Uploading, FinishingUpload, LeavingLoader };

// Asked when the window is closed while a step runs: "Да" stops the step,
// "Нет" (the default) lets it end before the window closes. One question a
// stage, each saying what a stop there leaves undone; none (null) while the
// step only asks, where a close stops it without a question.
extern const char* const kCloseDuringEnterLoaderQuestion;
extern const char* const kCloseDuringPrepareUploadQuestion;
extern const char* const kCloseDuringUploadQuestion;
extern const char* const kCloseDuringFinishUploadQuestion;
extern const char* const kCloseDuringExitLoaderQuestion;
const char* CloseDuringStepQuestion(TUpdateStage AStage);

// Shown when the window was closed during a step that then did not end well
// (the user let it go on, or left the question unanswered): the step
// (AStep, its log caption), why it ended so (AReason), what that leaves on
// the device at the last stage the step reached, and that the program
// closes now.
std::string StepFailedBeforeCloseText(TUpdateStage ALastStage, const std::string& AStep,
                                      const std::string& AReason);

// What an unattended run did.
struct TCommandLineRun {
  bool Ran = false;          // a run mode was given
  bool Ok = false;           // the run ended with result 0
  bool CloseWindow = false;  // Ok and "CloseIfOK" given
  TResultCode Result;        // the final result of the run
  // The process exit status for a script: 0 only after a run that ended
  // with result 0 (and when no run was asked for); 1 otherwise.
  int ExitStatus() const { return !Ran || Ok ? 0 : 1; }
};

class TUpdateProcedure {
 public:
  // The log model the window shows; a fresh one when none is given.
  explicit TUpdateProcedure(std::shared_ptr<ILogger> ALogger = nullptr);
  ~TUpdateProcedure();
  TUpdateProcedure(const TUpdateProcedure&) = delete;
  TUpdateProcedure& operator=(const TUpdateProcedure&) = delete;

  TZOLVUpdater& Updater() { return *FUpdater; }
  TZOLVSynchronizer& Synchronizer() { return *FSynchronizer; }
  TPortController& PortController() { return *FPortController; }
  const std::shared_ptr<ILogger>& Logger() const { return FLogger; }

  // The controls. SetControls also gives the updater the time-out.
  const TUpdateControls& Controls() const { return FControls; }
  void SetControls(const TUpdateControls& AControls);
  // SE_Timeout changed: the updater's time-out in milliseconds.
  void SetTimeOut(int AMilliseconds);

  // Where messages for the user go while the window is in charge (file
  // errors); none: the process-wide default. An unattended run writes them
  // to the log instead.
  void SetNotifier(std::shared_ptr<UserNotifier> ANotifier);

  // The 30 ms pauses between port actions (tests may shorten them).
  int PauseMs = 30;
  // The time-out of each of the two tries per speed while detecting the
  // speed: short, since every speed but the device's goes unanswered (tests
  // that find the speed at their first try may lengthen it, so that a busy
  // machine does not make the device's own speed look silent).
  int DetectTimeOutMs = 150;

  // ---- events (empty = not assigned; all on the caller's thread)
  // The procedure changed the controls (speed selected, command line).
  std::function<void(const TUpdateControls&)> OnControlsChanged;
  // A step began (true) or the outermost step ended (false).
  std::function<void(bool ABusy)> OnBusyChanged;
  // An unattended run began (true: hide the operation buttons) or ended.
  std::function<void(bool ARunning)> OnUnattendedChanged;
  // The running step reached a stage that leaves something undone on the
  // device when stopped (never TUpdateStage::Asking: a step goes back there
  // only as it ends).
  std::function<void(TUpdateStage AStage)> OnStageChanged;
  // Called after every wait step of a device request that goes on waiting;
  // after the step that ends a wait, only once the next request has been
  // sent (so that the window's work never delays it). The window processes
  // its pending events there.
  std::function<void()> OnProcessEvents;

  // A step is running.
  bool Busy() const { return FDepth.load() > 0; }
  // The stage of the running step (TUpdateStage::Asking while none runs).
  // An automatic run goes through the stages in their order and stays in
  // the last one it reached until it ends.
  TUpdateStage Stage() const { return FStage; }
  // Ends the running request with code 6 and keeps every further request of
  // the running step from starting. Any thread.
  void Stop();

  // ---- steps; each returns true when its final result code is 0. A step
  // started while another runs does nothing and returns false.
  // Configure with the port text and the selected speed (nothing when the
  // speed text is not an integer).
  void ApplyPortSettings();
  bool ReadMainVersionStep();
  bool ReadLoaderVersionStep();
  bool EnterLoaderStep();
  bool ExitLoaderStep();
  bool UploadStep();
  bool DetectSpeed(int AMinimum, int AMaximum);
  bool AutoProgram(int AMinimum, int AMaximum);
  // Ends the log's current entry from a result: 0 OK with AText, 6 partly
  // done, any other failed (both with the result text).
  void FinishStep(const TResultCode& AResult, const std::string& AText);

  // The running program found by the last detection.
  bool MainProgramRunning() const { return FMainProgramRunning; }
  // The final result of the last step started from outside.
  TResultCode LastStepResult() const { return FLastStepResult; }
  // The process exit status: that of the last run (a step from a button or
  // the command line's run): 0 when it succeeded or when nothing ran, else 1.
  int ExitStatus() const { return !FRunEnded || FLastRunOk ? 0 : 1; }

  // Applies a parsed command line to the controls and, when it gives a run
  // mode, runs the update unattended.
  TCommandLineRun ProcessCommandLine(const TUpdaterCommandLine& ACommandLine);

  // The devices' detail and wait handlers (turn details into log entries).
  void DeviceDetail(TCustomDevice* ADevice, TDeviceDetailMode AMode, const std::string& AText, int32_t ATryNumber);
  void DeviceWait(TCustomDevice* ADevice, TExtWaitProcParams& AParams);
  // A device sent a request: events held back after the last reply are
  // processed now.
  void RequestSent();

 private:
  class StepGuard;
  class LogNotifier;

  bool DoSimpleStep(const std::string& ACaption, const std::function<std::string()>& ACall);
  void SetStage(TUpdateStage AStage);
  // "F803", then "F804" with the signature read.
  bool DoEnterLoader();
  bool DoUploadStep();
  bool DoDetectSpeed(int AMinimum, int AMaximum);
  bool DoAutoProgram(int AMinimum, int AMaximum);
  // The firmware file is checked before any request; false (after ending
  // nothing) with the message in AError when it cannot be used. The file
  // is named by its absolute path from here on (the controls show and keep
  // that one), so that the file sent is the file remembered; AFileSize gets
  // its size in bytes.
  bool CheckFirmware(std::string& AError, std::size_t* AFileSize = nullptr);
  void ShowMessage(const std::string& AText);
  void Pause() const;
  void ControlsChanged();
  bool StopRequested() const { return FStopRequested.load(); }
  // Records the outcome of a run for ExitStatus and returns it.
  bool Outcome(bool AOk);

  std::shared_ptr<ILogger> FLogger;
  std::unique_ptr<TZOLVUpdater> FUpdater;
  std::unique_ptr<TZOLVSynchronizer> FSynchronizer;
  std::unique_ptr<TPortController> FPortController;
  std::shared_ptr<UserNotifier> FNotifier;
  std::shared_ptr<UserNotifier> FLogNotifier;
  bool FUnattended = false;
  TUpdateControls FControls;
  bool FMainProgramRunning = false;
  TResultCode FLastStepResult;
  bool FEventsDue = false;
  bool FRunEnded = false;
  bool FLastRunOk = false;
  TUpdateStage FStage = TUpdateStage::Asking;
  std::atomic<int> FDepth{0};
  std::atomic<bool> FStopRequested{false};
};

}  // namespace zem
