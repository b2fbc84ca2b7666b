#pragma once
// What the configurator's main window decides, without a window: the fields
// it shows and how they map to and from a radio module's configuration, the
// "*.map" file load and save, and the caps of its two logs.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/IniFile.h"
#include "platform/UserInterface.h"
#include "radio/rm_net_impl.h"
#include "radio/rm_net_settings.h"

namespace zem {

// The values of the window's fields. An index of -1 means no item is
// selected in that list.
struct TMainFields {
  int SerialNum = 0;     // "Серийный номер:" 0..65535
  int NetAddr = 0;       // "Сетевой адрес:" 0..254
  int BaudIndex = 4;     // "Скорость:" 0..15
  int FormatIndex = 0;   // "Формат:" 0..3
  int Rein = 900;        // "Период переинициализации:" 0..32000 s
  int BytePause = 10;    // "Время задержки после приема байта:" 0..255 s
  int RestartCount = 1;  // "Количество рестартов за сутки:" 0..24
  bool IgnoreCD = false; // "Игнорировать CD"
  bool operator==(const TMainFields&) const = default;
};

// "Скорость:" items (the index is the baud code the module stores) and
// "Формат:" items.
extern const char* const kMainBaudItems[16];
extern const char* const kMainFormatItems[4];

// The restarts-per-day byte also lives here, as a raw EEPROM byte.
inline constexpr uint16_t kRestartsPerDayAddress = 928;
// A "*.map" file holds one image, and no image is larger than this (its
// positions are 2-byte words); a larger file is refused.
inline constexpr size_t kMapFileLimit = 65536;
// Lines kept by the wait-progress log.
inline constexpr int kWaitLogLines = 200;

// Byte i of a GPRS parameter string; 0 for a byte the string does not hold.
uint8_t GprsParamByte(std::string_view params, size_t i);

// The GPRS parameter string with byte 0 := variantCount, bytes 1-4 from the
// fields (period low and high, delay, CD flag), and every byte from 5 on
// kept as it was.
std::string GprsParamsWithFields(std::string_view current, uint8_t variantCount, const TMainFields& fields);

// The UART byte with the shown bits replaced: bits 0-3 by the baud index and
// bits 4-7 by the format index (bits 6-7 become 0), as ConfigToFields reads
// them back. A list without a selection (-1) keeps its bits, so a byte whose
// bits 4-7 name no format keeps them until a format is picked.
uint8_t UartByteWithFields(uint8_t current, int baudIndex, int formatIndex);

// The fields as the configuration gives them. The format list selects
// nothing (-1) when the UART byte's bits 4-7 name no item.
TMainFields ConfigToFields(IRMConfig& config);

// Writes the fields into the configuration: UART byte, network address,
// serial number, GPRS bytes 1-4 (byte 0 and bytes 5 on kept) and the
// restarts per day. Values outside a field's range are clamped to it.
void FieldsToConfig(const TMainFields& fields, IRMConfig& config);

// Parses an image into a new configuration. Items of types this program
// cannot interpret are kept as they are (a save or a write gives them back
// unchanged); damaged sub-sections and entries leave the rest of the tree
// read. whole (when given) tells whether the image read whole, i.e. writing
// it back gives its own bytes (LoadFERootSectionChecked). False, with the
// reason (UTF-8), when the image is empty or nothing of it can be read (an
// empty root followed by bytes it does not claim is read, not whole);
// config is then left as it was.
bool ConfigFromImage(std::string_view image, std::shared_ptr<IRMConfig>& config, std::string& error,
                     bool* whole = nullptr);

// The parts of an image that reading it skipped or would not write back as
// they are, named for the user in about image order. Empty for an image
// that reads whole.
struct TSkippedParts {
  // Damaged sub-sections and entries, entries of types that cannot be kept,
  // a section laid out otherwise, bytes after the image's end: "раздел 8
  // (вариант запуска 2)", "параметр 11 раздела 0 (текст пользователя)",
  // "байты после конца образа: 4".
  std::vector<std::string> Unread;
  // Entries read whole whose id a later entry of their section gives again,
  // so that the later one is what was read: "параметр 2 раздела 1 (UART)
  // указан дважды, прочитан последний".
  std::vector<std::string> Repeated;
  bool empty() const { return Unread.empty() && Repeated.empty(); }
  bool operator==(const TSkippedParts&) const = default;
};
TSkippedParts SkippedImageParts(std::string_view image);

// Reads the whole file (a plain file of at most kMapFileLimit bytes, in one
// read) and parses it as ConfigFromImage does. False, with the reason, when
// the file cannot be read, is not a plain file, is too large or holds no
// configuration; config is then empty (a configuration that failed to load
// is no configuration: nothing may write the one from before in its
// place). image (when given) gets the file's bytes.
bool LoadMapFile(const std::string& path, std::shared_ptr<IRMConfig>& config, std::string& error,
                 bool* whole = nullptr, std::string* image = nullptr);

// Writes the configuration's image through a temporary file and a rename.
// False, with the reason, when the image cannot be built or written; the old
// file is then untouched.
bool SaveMapFile(const std::string& path, IRMConfig& config, std::string& error);
// Writes image bytes as they are (an image as it was read), the same way.
bool SaveMapImage(const std::string& path, std::string_view image, std::string& error);

// The restarts per day the window shows and a write stores: 0 to this.
inline constexpr int kMaxRestartsPerDay = 24;
// Told in the log when a configuration read (source: where from, e.g. "из
// устройства") gives restarts per day beyond kMaxRestartsPerDay: the value
// read and the value shown, which a write then stores. Empty when it fits.
std::string RestartsOutOfRangeText(int value, const std::string& source);

// "Чтение с устройства": reads the module's configuration into a new one and
// takes the restarts per day from the raw EEPROM byte. config is emptied
// first: False, with the reason, when the image cannot be read or nothing
// of it parses, and config then stays empty, so that the configuration of
// another module read before is never written in its place. An image that
// was not read whole still gives its parts, with whole (when given) False;
// image (when given) gets the image's bytes as the module sent them. When
// only the EEPROM byte cannot be read, the value the image holds is kept
// and note tells so.
bool ReadModuleConfiguration(TRM6150& device, std::shared_ptr<IRMConfig>& config, std::string& error,
                             std::string& note, bool* whole = nullptr, std::string* image = nullptr);

// Told in a box and the log when "Запись в устройство" or "Запись в файл"
// finds no configuration (none read yet, or the last read or load failed):
// they send and save nothing.
extern const char* const kNoConfigurationText;

// What the log and the message say when a configuration was not read whole
// because parts of its image were not understood.
extern const char* const kConfigNotWholeText;
// The question asked before such a configuration is written to a module.
extern const char* const kWritePartialQuestion;
// The message and log line told when a configuration was not read whole:
// kConfigNotWholeText and the parts skipped, or, where every part is an id
// given twice, that the later entry was read and a write does not keep the
// earlier one; both where the image has both.
std::string NotWholeText(const TSkippedParts& parts);
// The question asked before a configuration not read whole is written to a
// module: kWritePartialQuestion, or its counterpart for ids given twice.
std::string WritePartialQuestion(const TSkippedParts& parts);
// A configuration not read whole is saved to a file as the image bytes it
// was read from, so that the file reads as partially as its source did and
// its load and write warn and ask in turn. Told when that is done: the parts
// the program could not make sense of and the ids given twice, which the
// file keeps as they came (parts: SkippedImageParts of the image; source:
// where the configuration was read from, e.g. "из устройства").
std::string PartialSaveText(const std::string& path, const std::string& source, const TSkippedParts& parts);
// Asked before such a save when the file would not hold what the window
// shows: the configuration was changed after it was read (changed), or the
// restarts per day shown (shownRestarts; from a module they come from the
// EEPROM byte, not from the image) are not those a load of the image shows
// (imageRestarts: RestartsShownForImage). Empty when neither: nothing to ask.
std::string PartialSaveQuestion(const std::string& source, const TSkippedParts& parts, bool changed,
                                int shownRestarts, int imageRestarts);
// PartialSaveQuestion for a change made after the read.
std::string PartialSaveChangedQuestion(const std::string& source, const TSkippedParts& parts);
// The restarts per day the window shows for a configuration read from the
// image (brought into the field's range); -1 when the image holds none.
int RestartsShownForImage(std::string_view image);

// The stages of a configuration write that a close tells apart: the image
// going to the module (with the service mode before it); the check that
// reads it back once every frame of it has been answered; the restarts per
// day written as the raw EEPROM byte (read back too) and the restart; the
// restart after that byte failed, which first waits for the line that
// byte's request left out of step: after its write failed, or after its
// write was answered and its read-back failed or gave other bytes.
enum class TWriteStage { Writing, Checking, Finishing, RestartingAfterByteFailed, RestartingAfterByteUnconfirmed };

// Asked when the window is closed while a configuration is being written:
// "Да" stops the write, "Нет" (the default) lets it end before the window
// closes. One question a stage, each saying what a stop there leaves
// undone; a stop sends nothing more. serviceModeTaken: the module answered
// the service mode's request with success, so that without the restart it
// stays in that mode. A module that did not (it refused, or its answer
// never came) is written all the same, and may be in that mode or not: the
// questions after the image then say that it may stay in it. The question
// during the image says so in any case (the service mode may still be
// going on).
extern const char* const kCloseDuringWriteQuestion;
std::string CloseDuringWriteQuestion(TWriteStage stage, bool serviceModeTaken);

// "Запись в устройство": writes the configuration; once that succeeded, the
// restarts per day as the raw EEPROM byte and the restart. False, with the
// reason, when the configuration was not written: WriteFailureText. What
// failed after the configuration was written goes into restartsError, a
// line each (the window tells it in a box as well as in the log): the
// EEPROM byte that could not be written or whose write was not confirmed
// by its read-back, and the restart that did not go out (stopped, or a
// line that never went quiet), each with what it leaves of the service
// mode. A write of that byte that was stopped (Stop) sends nothing more,
// not even the restart. onStage (when given) is called on the caller's
// thread as the write reaches TWriteStage::Checking, TWriteStage::Finishing
// and, where the byte failed, TWriteStage::RestartingAfterByteFailed or
// TWriteStage::RestartingAfterByteUnconfirmed, with whether the module took
// the service mode (as CloseDuringWriteQuestion takes it); restartsError
// then holds the byte's line already, so that it can be told before the
// restart's wait.
bool WriteModuleConfiguration(TRM6150& device, const std::shared_ptr<IRMConfig>& config, std::string& error,
                              std::string& restartsError,
                              const std::function<void(TWriteStage, bool serviceModeTaken)>& onStage = nullptr);
// The reason a configuration write failed (result: the device's LastResult)
// and, once any of the image had gone to the module (sent), that the module
// may hold an incomplete configuration, unless the result says so already.
std::string WriteFailureText(const TResultCode& result, bool sent);

// Tells the settings saves that fail. The windows that keep their settings
// in the program's one file save it one after the other when the program
// ends, so a failure they share (a read-only folder, a full disk) would
// otherwise be told once per window: each failure text is told once, in the
// log and in a box.
class TSettingsSaveTeller {
 public:
  using TellFn = std::function<void(const std::string&)>;
  // Shows the text in a box with this icon (MB_ICONERROR, MB_ICONWARNING).
  using BoxFn = std::function<void(const std::string& text, unsigned icon)>;
  TSettingsSaveTeller(TellFn log, BoxFn box) : log_(std::move(log)), box_(std::move(box)) {}
  // A teller whose log is stderr (a window without the main window's log).
  static std::shared_ptr<TSettingsSaveTeller> WithStderrLog(BoxFn box);

  // Saves the file; a failure is told with the reason naming the file.
  // True when the file was written.
  bool Save(const IniFile& ini);
  // The file could not be read back just before the save, so it was not
  // written (replacing it would lose what it holds).
  void TellUnreadable(const std::string& fileName);
  // Tells text unless it was told before: a failure, with the error icon,
  // or (MB_ICONWARNING) a save that went through with a change the person
  // needs to know of.
  void Tell(const std::string& text, unsigned icon = MB_ICONERROR);

 private:
  TellFn log_;
  BoxFn box_;
  std::set<std::string> told_;
};

// The two lines the wait-progress log adds after each empty wait step:
// "RC:a/n  W:e/t sec.  A:reply" and "RC:a/n".
std::string WaitProgressLine(int attempt, int attempts, int timeOutMs, int leftMs, std::string_view reply);
std::string WaitProgressShortLine(int attempt, int attempts);
// The line the wait-progress log adds for each step of a wait before a
// request's first frame leaves (what: TWaitFor::OwedAnswers or
// TWaitFor::QuietLine; boundMs: the longest that wait may last, leftMs: the
// ms to its bound): what it waits for, how long it has waited and how long
// at most, e.g. "Ожидание тишины на линии: 1.2 с, не более 10.0 с".
std::string LineWaitProgressLine(TWaitFor what, int boundMs, int leftMs);

// The detail log's lines during a version read ("Тест"). Between two
// version requests the version read puts a short EEPROM read, so that the
// second cannot take what the first's frame brought; a module that refuses
// EEPROM reads answers that read with its error, and the version read goes
// on. Logged as it stands ("Доступ запрещен"), that refusal would read as a
// failure between the two OKs: it is told as what it is, the check read
// refused and the version read going on. Every other line is the event's
// own. One object a version read.
class TVersionReadLog {
 public:
  // The line for a detail event of the device (text: the event's; result:
  // the device's LastResult as the event fires).
  std::string Line(TDeviceDetailMode mode, const std::string& text, const TResultCode& result);

 private:
  bool inEEPROMRead_ = false;  // the last request begun is an EEPROM read
};

// The captions of the operations the window starts, as the module's device
// opens them (its detail log's start lines): the wait-progress log heads an
// operation's lines with its caption, also where the operation waits for
// the line before the device has opened anything.
inline constexpr const char* kReadConfigurationCaption = kRMReadConfigurationCaption;
inline constexpr const char* kWriteConfigurationCaption = kRMWriteConfigurationCaption;
inline constexpr const char* kReadVersionCaption = kRMReadVersionCaption;

}  // namespace zem
