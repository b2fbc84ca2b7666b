#include "configurator/MainFormLogic.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "configurator/TermLogic.h"
#include "core/HexText.h"
#include "core/Port.h"
#include "platform/RegularFile.h"

namespace zem {

const char* const kMainBaudItems[16] = {"--поумолчанию", "115200", "57600", "38400", "19200", "9600",
                                        "4800",          "2400",   "1200",  "600",   "300",   "150",
                                        "100",           "50",     "---резерв1", "---резерв2"};
const char* const kMainFormatItems[4] = {"8N1", "8O1", "8E1", "8N2"};

namespace {

int Clamp(int v, int lo, int hi) { return std::min(std::max(v, lo), hi); }

}  // namespace

uint8_t GprsParamByte(std::string_view params, size_t i) {
  return i < params.size() ? static_cast<uint8_t>(params[i]) : 0;
}

std::string GprsParamsWithFields(std::string_view current, uint8_t variantCount, const TMainFields& fields) {
  std::string s(current);
  if (s.size() < 5) s.resize(5, '\0');
  const int rein = Clamp(fields.Rein, 0, 32000);
  s[0] = static_cast<char>(variantCount);
  s[1] = static_cast<char>(rein & 0xFF);
  s[2] = static_cast<char>((rein >> 8) & 0xFF);
  s[3] = static_cast<char>(Clamp(fields.BytePause, 0, 255));
  s[4] = static_cast<char>(fields.IgnoreCD ? 1 : 0);
  return s;
}

uint8_t UartByteWithFields(uint8_t current, int baudIndex, int formatIndex) {
  uint8_t b = current;
  if (baudIndex >= 0 && baudIndex <= 15) b = static_cast<uint8_t>((b & 0xF0) | baudIndex);
  // The format is read from bits 4-7 as a whole, so a picked one fills them
  // all: bits 6-7 become 0, or it would not read back as picked.
  if (formatIndex >= 0 && formatIndex <= 3) b = static_cast<uint8_t>((b & 0x0F) | (formatIndex << 4));
  return b;
}

TMainFields ConfigToFields(IRMConfig& config) {
  TMainFields f;
  const std::string p = config.GetGPRS()->GetParams();
  f.Rein = GprsParamByte(p, 1) + 256 * GprsParamByte(p, 2);
  f.BytePause = GprsParamByte(p, 3);
  f.IgnoreCD = GprsParamByte(p, 4) != 0;
  auto uart = config.GetUart();
  f.NetAddr = uart->GetNetAddress();
  const uint8_t byte = uart->GetUartByte();
  f.FormatIndex = (byte >> 4) <= 3 ? (byte >> 4) : -1;
  f.BaudIndex = byte & 0x0F;
  f.SerialNum = uart->GetSerialNumber();
  f.RestartCount = config.GetModemSettings()->GetRestartsPerDay();
  return f;
}

void FieldsToConfig(const TMainFields& fields, IRMConfig& config) {
  auto uart = config.GetUart();
  uart->SetNetAddress(static_cast<uint8_t>(Clamp(fields.NetAddr, 0, 254)));
  uart->SetUartByte(UartByteWithFields(uart->GetUartByte(), fields.BaudIndex, fields.FormatIndex));
  uart->SetSerialNumber(static_cast<uint16_t>(Clamp(fields.SerialNum, 0, 65535)));
  auto gprs = config.GetGPRS();
  const std::string p = gprs->GetParams();
  gprs->SetParams(GprsParamsWithFields(p, GprsParamByte(p, 0), fields));
  config.GetModemSettings()->SetRestartsPerDay(static_cast<uint8_t>(Clamp(fields.RestartCount, 0, 24)));
}

bool ConfigFromImage(std::string_view image, std::shared_ptr<IRMConfig>& config, std::string& error,
                     bool* whole) {
  if (image.empty()) {
    error = "Образ конфигурации пуст";
    return false;
  }
  std::shared_ptr<IFERootSection> root;
  std::vector<FESkipped> skipped;
  const bool readWhole = LoadFERootSectionChecked(image, root, &skipped);
  // Nothing read at all (the root's own header is damaged) is no
  // configuration; a tree that misses some of its parts still is one, and
  // so is an empty root followed by bytes it does not claim.
  const bool onlyTrailing = std::all_of(skipped.begin(), skipped.end(), [](const FESkipped& s) { return s.Trailing != 0; });
  if (!root || (!readWhole && root->GetDirectoryLength() == 0 && !onlyTrailing)) {
    error = "Образ конфигурации повреждён или неполон";
    return false;
  }
  if (whole) *whole = readWhole;
  config = CreateRMConfig(root);
  return true;
}

namespace {

// What a root section of the module's configuration holds, by its id.
std::string TopSectionMeaning(uint8_t id) {
  static const char* const kNames[] = {"текст пользователя", "UART",  "радиоканал и рестарты", "RMNET",
                                       "RMUART",             "PTP",   "GPRS"};
  if (id < std::size(kNames)) return kNames[id];
  return "вариант запуска " + std::to_string(id - 6);
}

std::string SectionName(const FEPath& path) {
  if (path.empty()) return "корневой раздел";
  std::string name = "раздел ";
  for (size_t i = 0; i < path.size(); ++i) name += (i ? "." : "") + std::to_string(path[i]);
  return name + " (" + TopSectionMeaning(path[0]) + ")";
}

std::string SectionNameGenitive(const FEPath& path) {
  if (path.empty()) return "корневого раздела";
  std::string name = SectionName(path);
  return "раздела" + name.substr(std::string("раздел").size());
}

}  // namespace

TSkippedParts SkippedImageParts(std::string_view image) {
  std::shared_ptr<IFERootSection> root;
  std::vector<FESkipped> skipped;
  if (LoadFERootSectionChecked(image, root, &skipped)) return {};
  TSkippedParts parts;
  for (const FESkipped& s : skipped) {
    if (s.Trailing != 0) {
      parts.Unread.push_back("байты после конца образа: " + std::to_string(s.Trailing));
      continue;
    }
    const std::string name =
        s.Parameter ? "параметр " + std::to_string(s.Id) + " " + SectionNameGenitive(s.Section) : SectionName(s.Section);
    if (!s.Repeated) {
      parts.Unread.push_back(name);
      continue;
    }
    // The later entry may be of the other kind (a section, then a byte):
    // what was read is then not what the name says.
    FEPath path = s.Section;
    if (s.Parameter) path.push_back(s.Id);
    const auto read = root->GetItemByPath(path);
    const bool readSection = read && read->GetItemType() == feSection;
    std::string kind;
    if (read && readSection == s.Parameter) kind = readSection ? " (второй раз как раздел)" : " (второй раз как параметр)";
    parts.Repeated.push_back(name + " указан дважды" + kind + ", прочитан последний");
  }
  return parts;
}

bool LoadMapFile(const std::string& path, std::shared_ptr<IRMConfig>& config, std::string& error, bool* whole,
                 std::string* image) {
  config = nullptr;
  std::string bytes;
  const RegularFileError e = ReadRegularFile(path, kMapFileLimit, bytes);
  if (e.TooLarge) {
    error = "Файл " + path + " больше " + std::to_string(kMapFileLimit) +
            " байт и не может содержать конфигурацию";
    return false;
  }
  if (!e.Ok()) {
    error = "Не удалось открыть файл " + path + ": " + e.Text();
    return false;
  }
  std::string why;
  if (!ConfigFromImage(bytes, config, why, whole)) {
    error = "Файл " + path + " не содержит конфигурации: " + why;
    return false;
  }
  if (image) *image = std::move(bytes);
  return true;
}

bool SaveMapFile(const std::string& path, IRMConfig& config, std::string& error) {
  std::string image;
  if (!config.SaveToString(image) || image.empty()) {
    error = "Конфигурация не помещается в образ";
    return false;
  }
  return SaveMapImage(path, image, error);
}

bool SaveMapImage(const std::string& path, std::string_view image, std::string& error) {
  // The reason names the file already.
  error = SaveFileAtomically(path, image);
  return error.empty();
}

std::string RestartsOutOfRangeText(int value, const std::string& source) {
  if (value >= 0 && value <= kMaxRestartsPerDay) return {};
  const int shown = Clamp(value, 0, kMaxRestartsPerDay);
  return "Количество рестартов за сутки, прочитанное " + source + ", вне диапазона 0.." +
         std::to_string(kMaxRestartsPerDay) + ": прочитано " + std::to_string(value) + ", показано " +
         std::to_string(shown) + ", и запись в устройство запишет " + std::to_string(shown);
}

const char* const kConfigNotWholeText =
    "Конфигурация прочитана не полностью: часть образа не распознана и пропущена. "
    "Запись такой конфигурации в устройство сотрёт пропущенное.";
const char* const kWritePartialQuestion =
    "Конфигурация была прочитана не полностью. Запись в устройство сотрёт в нём всё, что не было "
    "прочитано. Записать?";

namespace {

std::string Joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& p : parts) text += (text.empty() ? "" : "; ") + p;
  return text;
}

std::string JoinedParts(const std::vector<std::string>& parts) {
  if (parts.empty()) return "части образа, которые не распознаны";
  return Joined(parts);
}

// The earlier entries of ids given twice, which a write to a module does not
// keep (the image it writes is built from what was read), in the forms the
// texts need: one entry or several.
struct TEarlier {
  const char* Accusative;
  const char* Instrumental;
  const char* NotLost;
};
TEarlier Earlier(const TSkippedParts& parts) {
  if (parts.Repeated.size() == 1) return {"более ранний", "более ранним", "более ранний не пропал"};
  return {"более ранние", "более ранними", "более ранние не пропали"};
}

}  // namespace

std::string NotWholeText(const TSkippedParts& parts) {
  std::string text;
  if (parts.Repeated.empty() || !parts.Unread.empty()) {
    text = kConfigNotWholeText;
    if (!parts.Unread.empty()) text += " Пропущено: " + Joined(parts.Unread) + ".";
    if (parts.Repeated.empty()) return text;
    text += " Кроме того, в образе ";
  } else {
    text = "Конфигурация прочитана, но в образе ";
  }
  text += Joined(parts.Repeated);
  text += parts.Unread.empty() ? ". Запись такой конфигурации в устройство не сохранит "
                               : ". Запись в устройство не сохранит и ";
  text += Earlier(parts).Accusative;
  return text + ".";
}

std::string WritePartialQuestion(const TSkippedParts& parts) {
  if (parts.Repeated.empty()) return kWritePartialQuestion;
  const std::string repeated = Joined(parts.Repeated);
  const std::string earlier = Earlier(parts).Accusative;
  if (parts.Unread.empty())
    return "В прочитанном образе " + repeated + ". Запись в устройство не сохранит " + earlier + ". Записать?";
  return "Конфигурация была прочитана не полностью. Запись в устройство сотрёт в нём всё, что не было "
         "прочитано. Кроме того, в образе " +
         repeated + ", и запись не сохранит " + earlier + ". Записать?";
}

std::string PartialSaveText(const std::string& path, const std::string& source, const TSkippedParts& parts) {
  std::string text = "Файл " + path + " записан. ";
  if (parts.Repeated.empty() || !parts.Unread.empty()) {
    text += "Конфигурация была прочитана " + source + " не полностью: программа не смогла разобрать эти части образа: " +
            JoinedParts(parts.Unread) + ".";
    if (!parts.Repeated.empty()) text += " Кроме того, в образе " + Joined(parts.Repeated) + ".";
    text += " Файл хранит их такими, какими они были прочитаны";
  } else {
    text += "В образе, прочитанном " + source + ", " + Joined(parts.Repeated) +
            ". Файл хранит образ таким, каким он был прочитан";
  }
  if (!parts.Repeated.empty()) text += ", вместе с " + std::string(Earlier(parts).Instrumental);
  return text + ": его чтение снова предупредит об этом, а запись в устройство спросит подтверждения.";
}

std::string PartialSaveQuestion(const std::string& source, const TSkippedParts& parts, bool changed,
                                int shownRestarts, int imageRestarts) {
  const bool restartsDiffer = shownRestarts != imageRestarts;
  if (!changed && !restartsDiffer) return {};
  std::string text, kept;
  if (parts.Repeated.empty() || !parts.Unread.empty()) {
    text = "Конфигурация была прочитана " + source + " не полностью (пропущено: " + JoinedParts(parts.Unread);
    if (!parts.Repeated.empty()) text += "; кроме того, в образе " + Joined(parts.Repeated);
    text += ")";
    if (changed) text += " и после чтения изменена";
    kept = "пропущенное";
    if (!parts.Repeated.empty()) kept += " и " + std::string(Earlier(parts).Accusative);
    kept += parts.Repeated.empty() ? " не пропало" : " не пропали";
  } else {
    text = "В образе, прочитанном " + source + ", " + Joined(parts.Repeated);
    if (changed) text += "; после чтения конфигурация изменена";
    kept = Earlier(parts).NotLost;
  }
  text += ". ";
  if (restartsDiffer)
    text += "Количество рестартов за сутки в окне — " + std::to_string(shownRestarts) + ", а в образе — " +
            std::to_string(imageRestarts) + "; файл сохранит " + std::to_string(imageRestarts) + ". ";
  return text + "Чтобы " + kept + ", в файл записывается образ в том виде, как он был прочитан, " +
         (changed ? "без этих изменений" : "без значения из окна") + ". Записать?";
}

std::string PartialSaveChangedQuestion(const std::string& source, const TSkippedParts& parts) {
  return PartialSaveQuestion(source, parts, true, 0, 0);
}

int RestartsShownForImage(std::string_view image) {
  std::shared_ptr<IRMConfig> config;
  std::string error;
  if (!ConfigFromImage(image, config, error)) return -1;
  return Clamp(config->GetModemSettings()->GetRestartsPerDay(), 0, kMaxRestartsPerDay);
}

const char* const kNoConfigurationText = "Нет конфигурации для записи: прочитайте её из устройства или из файла";

// Each says what a stop there leaves undone: after the image come the
// restarts byte and the restart, which also takes the module out of the
// service mode the write put it in.
const char* const kCloseDuringWriteQuestion =
    "Идёт запись в устройство. Если прервать её сейчас, в модуле может остаться частично записанная "
    "конфигурация; количество рестартов за сутки не будет записано, а модуль не будет перезапущен и может "
    "остаться в технологическом режиме. Прервать запись и закрыть программу?\n\n"
    "«Нет» — дождаться конца записи, после чего программа закроется.";

namespace {

// What a module left without its restart does: a module that took the
// service mode stays in it; one that did not (it refused, or its answer
// never came) is written all the same, and may be in that mode or not.
std::string ServiceModeStays(bool taken) {
  return std::string(taken ? "останется" : "может остаться") + " в технологическом режиме";
}
std::string ServiceModeStayed(bool taken) {
  return std::string(taken ? "остался" : "может оставаться") + " в технологическом режиме";
}

constexpr const char* kWaitForTheEnd = "\n\n«Нет» — дождаться конца записи, после чего программа закроется.";

}  // namespace

std::string CloseDuringWriteQuestion(TWriteStage stage, bool serviceModeTaken) {
  const std::string stays = ServiceModeStays(serviceModeTaken);
  // The byte's failure is in the log already; the restart may wait a while
  // for the line (the wait-progress log shows how long at most), and the
  // question must not speak of a byte still being written. Where the
  // byte's write was answered and only its read-back failed or differed,
  // it may well have gone in: either way the module's count may be the old
  // one or another.
  const auto restart = [&](const char* byte) {
    return "Конфигурация записана в модуль и проверена, но " + std::string(byte) +
           " (причина — в журнале). Команда перезапуска модуля ждёт, пока освободится линия. Если прервать "
           "сейчас, модуль не будет перезапущен и " +
           stays +
           ", а количество рестартов за сутки в нём может остаться прежним или быть другим. Прервать и закрыть "
           "программу?" +
           kWaitForTheEnd;
  };
  switch (stage) {
    case TWriteStage::Writing: break;
    case TWriteStage::Checking:
      return "Конфигурация записана в модуль, идёт её проверка (чтение обратно). Если прервать проверку сейчас, "
             "запись останется непроверенной; количество рестартов за сутки не будет записано, а модуль не будет "
             "перезапущен и " +
             stays + ". Прервать проверку и закрыть программу?" + kWaitForTheEnd;
    case TWriteStage::Finishing:
      return "Конфигурация записана в модуль и проверена; идёт запись количества рестартов за сутки, после неё "
             "модуль будет перезапущен. Если прервать сейчас, количество рестартов за сутки может остаться "
             "незаписанным или непроверенным, а модуль не будет перезапущен и " +
             stays + ". Прервать и закрыть программу?" + kWaitForTheEnd;
    case TWriteStage::RestartingAfterByteFailed:
      return restart("записать количество рестартов за сутки не удалось");
    case TWriteStage::RestartingAfterByteUnconfirmed:
      return restart("записанное количество рестартов за сутки не удалось подтвердить чтением обратно");
  }
  return kCloseDuringWriteQuestion;
}

bool ReadModuleConfiguration(TRM6150& device, std::shared_ptr<IRMConfig>& config, std::string& error,
                             std::string& note, bool* whole, std::string* image) {
  // Whatever was there before belongs to the module (or file) it was read
  // from: from here on only what this read gives is the configuration.
  config = nullptr;
  note.clear();
  // The image is read and parsed here rather than by ReadConfiguration, so
  // that its bytes as the module sent them are at hand.
  std::string bytes;
  if (!device.ReadConfigurationImage(bytes)) {
    const TResultCode r = device.LastResult();
    error = "Не удалось прочитать конфигурацию: " +
            (r.Code == rcOK.Code ? std::string("образ повреждён или неполон") : r.Text);
    return false;
  }
  std::shared_ptr<IRMConfig> read;
  bool readWhole = true;
  std::string why;
  if (!ConfigFromImage(bytes, read, why, &readWhole)) {
    error = "Не удалось прочитать конфигурацию: образ повреждён или неполон";
    return false;
  }
  if (whole) *whole = readWhole;
  if (image) *image = std::move(bytes);
  std::string byte;
  if (device.ReadEEPROM(kRestartsPerDayAddress, 1, byte) && byte.size() == 1) {
    read->GetModemSettings()->SetRestartsPerDay(static_cast<uint8_t>(byte[0]));
  } else {
    note = "Не удалось прочитать количество рестартов за сутки (" + device.LastResult().Text +
           "), оставлено значение из конфигурации: " + std::to_string(read->GetModemSettings()->GetRestartsPerDay());
  }
  config = std::move(read);
  return true;
}

namespace {

// The memory-area command of the module's protocol.
constexpr uint8_t kMemoryAreaCommand = 0x40;

// A memory-area request of this memory type and operation.
bool IsMemoryRequest(const std::string& request, uint8_t memoryType, uint8_t operation) {
  const std::string head = HexToBytesLoose(std::string_view(request).substr(0, 6));
  return head.size() == 3 && static_cast<uint8_t>(head[0]) == kMemoryAreaCommand &&
         static_cast<uint8_t>(head[1]) == memoryType && static_cast<uint8_t>(head[2]) == operation;
}

// A request that writes the configuration area or its size: once one has
// gone out, the module may hold part of the new image.
bool WritesConfigurationArea(const std::string& request) {
  return IsMemoryRequest(request, rmMemConfig, rmOpWrite) || IsMemoryRequest(request, rmMemConfigSize, rmOpWrite);
}

// Tells whether the port wrote the last block it was given. A port
// announces every block to its links whatever its write did, and tells a
// failed write as the channel error on the sending thread right after
// (Port.h); one on another thread (the line lost after the write) leaves
// the block as written, since the module may have had it.
class TWriteWatch : public TCustomPortLink {
 public:
  explicit TWriteWatch(TCustomPort* APort) { SetPort(APort); }
  ~TWriteWatch() override { SetPort(nullptr); }
  void DataReceived(const std::string&) override {}
  void DataSent(const std::string&) override {
    FSender.store(std::this_thread::get_id());
    FFailed.store(false);
  }
  void ChannelError() override {
    if (FSender.load() == std::this_thread::get_id()) FFailed.store(true);
  }
  bool LastWriteFailed() const { return FFailed.load(); }

 private:
  std::atomic<std::thread::id> FSender{};
  std::atomic<bool> FFailed{false};
};

}  // namespace

std::string WriteFailureText(const TResultCode& result, bool sent) {
  std::string text = "Не удалось записать конфигурацию: " +
                     (result.Code == rcOK.Code ? std::string("образ не строится") : result.Text);
  if (sent && result.Text.find(kRMMayHoldIncompleteConfiguration) == std::string::npos)
    text.append(": ").append(kRMMayHoldIncompleteConfiguration);
  return text;
}

bool WriteModuleConfiguration(TRM6150& device, const std::shared_ptr<IRMConfig>& config, std::string& error,
                              std::string& restartsError,
                              const std::function<void(TWriteStage, bool serviceModeTaken)>& onStage) {
  restartsError.clear();
  // Whether any of the image went out: a write refused before that (an
  // image that does not build, a stop during the service mode, a line the
  // port could not write to) leaves the module's configuration as it was.
  bool sent = false;
  // What the answers taken say: whether the module took the service mode
  // (a module that did not is written all the same), and whether the
  // restarts byte's write was answered (the byte is one frame), so that a
  // failure after it is its read-back's.
  std::string request;
  bool serviceModeTaken = false;
  bool byteAnswered = false;
  TWriteWatch line(device.Port());
  TDeviceListener watch;
  watch.OnSendPacket = [&sent, &line, &request, &byteAnswered](TCustomDevice*, const std::string&,
                                                               const std::string& ARequest) {
    request = ARequest;
    if (WritesConfigurationArea(ARequest) && !line.LastWriteFailed()) sent = true;
    if (IsMemoryRequest(ARequest, rmMemPureEEPROM, rmOpWrite)) byteAnswered = false;
  };
  // Called for the answer a request took, with the device's result set.
  watch.OnReceivePacket = [&](TCustomDevice*, const std::string&, const std::string&) {
    if (device.LastResult().Code != rcOK.Code) return;
    if (request == kRMServiceModeRequest) serviceModeTaken = true;
    if (IsMemoryRequest(request, rmMemPureEEPROM, rmOpWrite)) byteAnswered = true;
  };
  // A read that is not trusted at once is read again: the check is told
  // once.
  bool checking = false;
  watch.OnAction = [&](TCustomDevice*, uint8_t, const std::string& action, int32_t, uint8_t) {
    // During a write the only read of the configuration is the check of
    // what was written, which begins once every frame of the image has
    // been answered.
    if (checking || action != kReadConfigurationCaption) return;
    checking = true;
    if (onStage) onStage(TWriteStage::Checking, serviceModeTaken);
  };
  watch.SetDevice(&device);
  const bool written = device.WriteConfiguration(config);
  if (!written) {
    watch.SetDevice(nullptr);
    error = WriteFailureText(device.LastResult(), sent);
    return false;
  }
  if (onStage) onStage(TWriteStage::Finishing, serviceModeTaken);
  const std::string byte(1, static_cast<char>(config->GetModemSettings()->GetRestartsPerDay()));
  const bool byteWritten = device.WriteEEPROM(kRestartsPerDayAddress, 1, byte);
  watch.SetDevice(nullptr);
  if (!byteWritten) {
    // Stopped: the write ends where it stands and nothing more goes out,
    // the restart included.
    if (device.LastResult().Code == rcInterrupted.Code) {
      restartsError = std::string("Конфигурация записана, но ") +
                      (byteAnswered ? "проверка записанного количества рестартов за сутки прервана"
                                    : "запись количества рестартов за сутки прервана") +
                      "; модуль не перезапущен и " + ServiceModeStayed(serviceModeTaken);
      return true;
    }
    restartsError = std::string("Конфигурация записана, но ") +
                    (byteAnswered ? "запись количества рестартов за сутки не подтвердилась: "
                                  : "не удалось записать количество рестартов за сутки: ") +
                    device.LastResult().Text;
    if (onStage)
      onStage(byteAnswered ? TWriteStage::RestartingAfterByteUnconfirmed : TWriteStage::RestartingAfterByteFailed,
              serviceModeTaken);
  }
  device.Restart();
  // The restart asks for no answer: it failed only where its frame did not
  // go out, and the module then stays in the service mode, if the write put
  // it there.
  if (const TResultCode restart = device.LastResult(); restart.Code != rcOK.Code) {
    if (!restartsError.empty()) restartsError += '\n';
    restartsError += restart.Code == rcInterrupted.Code
                         ? "Перезапуск модуля прерван: модуль не перезапущен и " + ServiceModeStayed(serviceModeTaken)
                         : "Модуль не перезапущен: " + restart.Text + "; он " + ServiceModeStayed(serviceModeTaken);
  }
  return true;
}

std::shared_ptr<TSettingsSaveTeller> TSettingsSaveTeller::WithStderrLog(BoxFn box) {
  return std::make_shared<TSettingsSaveTeller>(
      [](const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }, std::move(box));
}

bool TSettingsSaveTeller::Save(const IniFile& ini) {
  const std::string reason = ini.SaveWithReason();
  if (reason.empty()) return true;
  Tell(SettingsNotSavedText(reason));
  return false;
}

void TSettingsSaveTeller::TellUnreadable(const std::string& fileName) {
  Tell("Настройки не сохранены: файл " + fileName + " не читается, и он не перезаписан");
}

void TSettingsSaveTeller::Tell(const std::string& text, unsigned icon) {
  if (!told_.insert(text).second) return;
  if (log_) log_(text);
  if (box_) box_(text, icon);
}

std::string WaitProgressLine(int attempt, int attempts, int timeOutMs, int leftMs, std::string_view reply) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "RC:%d/%d  W:%3.1f/%3.1f sec.  A:", attempt, attempts,
                (timeOutMs - leftMs) / 1000.0, timeOutMs / 1000.0);
  return std::string(buf) + std::string(reply);
}

std::string WaitProgressShortLine(int attempt, int attempts) {
  return "RC:" + std::to_string(attempt) + "/" + std::to_string(attempts);
}

std::string LineWaitProgressLine(TWaitFor what, int boundMs, int leftMs) {
  const char* waitsFor =
      what == TWaitFor::QuietLine ? "Ожидание тишины на линии" : "Ожидание ответов на прежние запросы";
  char buf[96];
  std::snprintf(buf, sizeof buf, ": %3.1f с, не более %3.1f с", std::max(boundMs - leftMs, 0) / 1000.0,
                boundMs / 1000.0);
  return waitsFor + std::string(buf);
}

namespace {

// A result that a module's answer gave (its result byte), not the engine's
// own (no answer, a stop, a channel error): the codes may be alike, the
// texts are not.
bool IsModuleAnswer(const TResultCode& result) {
  for (int b = 1; b <= 0xFF; ++b) {
    TResultCode r;
    if (RMResultFromByte(static_cast<uint8_t>(b), r) && r == result) return true;
  }
  return false;
}

}  // namespace

std::string TVersionReadLog::Line(TDeviceDetailMode mode, const std::string& text, const TResultCode& result) {
  static const std::string eepromRead =
      MemOperationCaption(rmOpRead) + " \"" + MemTypeName(rmMemPureEEPROM) + "\"";
  if (mode == dmStart) {
    inEEPROMRead_ = text.rfind(eepromRead, 0) == 0;
    return text;
  }
  // A version read reads EEPROM only between its version requests, and
  // goes on once any answer of the module's has come to that read.
  if (mode == dmDoneFail && inEEPROMRead_ && IsModuleAnswer(result))
    return "Проверочное чтение памяти отклонено модулем (" + result.Text + "); чтение версии продолжается";
  return text;
}

}  // namespace zem
