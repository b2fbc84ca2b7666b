/*
 * Backs the modem-initialisation editor: it turns frame fields into grid cell texts and back,
 * supplies a fixed list of AT-command templates, and keeps a model of variants whose Frames hold
 * indexes into one shared TModemInitFrameList. Time fields are stored in module units, and the
 * grid shows them multiplied by kFrameTimeStep as milliseconds. ConfigToVariants reads variant i
 * from configuration section 7 + i into the model's form. ApplyVariantsToConfig checks every
 * variant before it changes anything, then rewrites those sections and the GPRS parameter string
 * and hands back fresh configuration views. Column widths are saved as text in which each width
 * ends with ";".
 */
#include "configurator/ModemInitVarsLogic.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "core/Mathem.h"

namespace zem {

const char* const kFrameColumnCaptions[kFrameColumnCount] = {"Отключение", "Пауза ON", "Таймаут",  "Пауза",
                                                             "Повторы",    "Огранич.", "Передача", "Прием"};
const int kFrameColumnWidths[kFrameColumnCount] = {70, 64, 48, 40, 50, 50, 160, 169};
const char* const kChannelItems[2] = {"Основной", "Дополн."};
const char* const kSimCardItems[4] = {"Текущая", "1", "2", "Следующая"};

namespace {

// The stored SimCard value for the fourth list item. SetSimCardItem stores it for item 3, and
// SimCardItem shows any stored value of 3 or more as item 3.
constexpr int kSimNext = 15;
// Variant i lives in section i + 7 and the GPRS string counts them in a byte.
constexpr int kMaxVariants = kRMMaxVariantIndex + 1;
// Section number of variant 0.
constexpr uint8_t kFirstVariantSection = 7;

// Strips only spaces and tabs from both ends. Any other whitespace, such as CR, stays, and
// ParseWhole then rejects the text.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A whole number in the given base, nothing else around it but blanks.
std::optional<long long> ParseWhole(std::string_view text, int base) {
  // Blanks are trimmed first, because from_chars accepts neither leading whitespace nor a leading
  // '+'. In base 16 one leading "$" is allowed, so " $1F " gives 31.
  text = Trim(text);
  if (base == 16 && !text.empty() && text.front() == '$') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  long long v = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v, base);
  // Rejects trailing characters and values that overflow long long. A leading '-' parses, so "-5"
  // gives -5, and the callers' range checks reject it.
  if (ec != std::errc() || p != text.data() + text.size()) return std::nullopt;
  return v;
}

// Maps the six numeric columns to their frame fields. Text columns and unknown columns give null.
int32_t* NumberField(TModemInitFrame& f, int column) {
  switch (column) {
    case fcDisconnect: return &f.Disconnect;
    case fcPauseOn: return &f.PauseOn;
    case fcTimeout: return &f.Timeout;
    case fcPause: return &f.Pause;
    case fcRepeats: return &f.Repeats;
    case fcLimit: return &f.Limit;
    default: return nullptr;
  }
}

// The largest value the module's byte or word holds for a column.
int MaxStored(int column) { return column == fcTimeout || column == fcPause ? 0xFFFF : 0xFF; }

// Template texts are display text, so they go through the same hex conversion as texts typed into
// the grid. The numbers are copied unchanged, in stored units.
TModemInitFrame FromTemplate(const TFrameTemplate& t) {
  TModemInitFrame f;
  f.Disconnect = t.Disconnect;
  f.PauseOn = t.PauseOn;
  f.Timeout = t.Timeout;
  f.Pause = t.Pause;
  f.Repeats = t.Repeats;
  f.Limit = t.Limit;
  f.SendText = DisplayTextToHex(t.Text);
  f.AnswerText = DisplayTextToHex(t.Answer);
  return f;
}

// The callers check IsWholeHex first, so the length is even and hex.size() / 2 is the byte count.
std::string HexToBytes(std::string_view hex) { return HexToRawText(hex, 1, hex.size() / 2); }

// An empty string passes, so a frame with no send or answer text is accepted.
bool IsWholeHex(std::string_view hex) {
  if (hex.size() % 2 != 0) return false;
  return std::all_of(hex.begin(), hex.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
  });
}

// Embedded quotes are not escaped.
std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Where the templates connect to; the module's installer changes them.
constexpr std::string_view kApn = kRMDefaultApn;
constexpr std::string_view kStaticApn = "static.internet";
constexpr std::string_view kServer = kRMDefaultServer;

}  // namespace

// New rows start with Timeout 2, Repeats 1 and Limit 255 (shown as "FF"). Every other field is
// zero.
TModemInitFrameStore DefaultFrameStore() {
  TModemInitFrameStore s;
  s.Frame.Timeout = 2;
  s.Frame.Repeats = 1;
  s.Frame.Limit = 255;
  return s;
}

std::string FrameCellText(const TModemInitFrame& frame, int column) {
  switch (column) {
    // Stored units times kFrameTimeStep give milliseconds. The long long product cannot overflow
    // int.
    case fcDisconnect: return std::to_string(kFrameTimeStep * static_cast<long long>(frame.Disconnect));
    case fcPauseOn: return std::to_string(kFrameTimeStep * static_cast<long long>(frame.PauseOn));
    case fcTimeout: return std::to_string(kFrameTimeStep * static_cast<long long>(frame.Timeout));
    case fcPause: return std::to_string(kFrameTimeStep * static_cast<long long>(frame.Pause));
    case fcRepeats: return std::to_string(frame.Repeats);
    case fcLimit: {
      static const char digits[] = "0123456789ABCDEF";
      const auto v = static_cast<uint32_t>(frame.Limit);
      std::string s;
      // Builds upper-case hex with at least two digits: the loop goes on while digits remain or
      // fewer than two have been written. So 10 gives "0A", 255 gives "FF" and 0 gives "00".
      for (uint32_t x = v; x != 0 || s.size() < 2; x >>= 4) s.insert(s.begin(), digits[x & 15]);
      return s;
    }
    case fcText: return HexToDisplayText(frame.SendText);
    case fcAnswer: return HexToDisplayText(frame.AnswerText);
    default: return {};
  }
}

// Returns false with a message in error and leaves the frame unchanged. On success error is not
// touched.
bool SetFrameCell(TModemInitFrame& frame, int column, std::string_view text, std::string& error) {
  if (column == fcText || column == fcAnswer) {
    const std::string hex = DisplayTextToHex(text);
    // The limit is on bytes after conversion, that is half the hex length.
    if (hex.size() / 2 > 255) {
      error = "Текст длиннее 255 байт";
      return false;
    }
    (column == fcText ? frame.SendText : frame.AnswerText) = hex;
    return true;
  }
  int32_t* field = NumberField(frame, column);
  if (!field) {
    error = "Нет такого столбца";
    return false;
  }
  // The columns up to fcPause are the time columns, entered in milliseconds.
  const bool isTime = column <= fcPause;
  // Limit is typed in hex, the way FrameCellText shows it, so "FF" and "$FF" both give 255. The
  // other columns are decimal.
  const auto v = ParseWhole(text, column == fcLimit ? 16 : 10);
  if (!v) {
    error = "\"" + std::string(Trim(text)) + "\" не является целым числом";
    return false;
  }
  // Time columns accept milliseconds up to the stored maximum times the step, for example 0xFFFF *
  // kFrameTimeStep for Timeout. Repeats and Limit are bounded by 255 itself.
  const long long maxShown = isTime ? static_cast<long long>(MaxStored(column)) * kFrameTimeStep : MaxStored(column);
  if (*v < 0 || *v > maxShown) {
    error = "Значение " + std::string(Trim(text)) + " вне диапазона 0.." +
            (column == fcLimit ? std::string("FF") : std::to_string(maxShown));
    return false;
  }
  // The stored value is whole units, so only exact multiples are accepted. 3 * kFrameTimeStep is
  // stored as 3; anything between two multiples is refused.
  if (isTime && *v % kFrameTimeStep != 0) {
    error = "Время " + std::to_string(*v) + " мс не кратно " + std::to_string(kFrameTimeStep) + " мс";
    return false;
  }
  *field = static_cast<int32_t>(isTime ? *v / kFrameTimeStep : *v);
  return true;
}

// The list is built once, on the first call. Each entry has a name, a description, the frames
// appended to the current variant, and optional frames that ApplyTemplate puts into a new variant.
// The frame numbers are in stored units.
const std::vector<TModemInitTemplate>& ModemInitTemplates() {
  static const std::vector<TModemInitTemplate> templates = [] {
    std::vector<TModemInitTemplate> t;
    t.push_back({"GPRSWavecom4xx",
                 "Подключение к GPRS-серверу через Wavecom 4xx",
                 {
                     {0, 0, 2, 0, 1, 255, "AT+IFC=0,0\r", "OK\r\n"},
                     {0, 0, 40, 2, 1, 10, "AT+WIPCFG=1\r", ""},
                     {0, 0, 40, 2, 1, 10, "AT+WIPBR=1,6\r", ""},
                     {0, 0, 40, 2, 1, 255, "AT+WIPBR=2,6,12,1\r", "OK\r\n"},
                     {0, 0, 40, 2, 1, 255, "AT+WIPBR=2,6,11," + Quoted(kApn) + "\r", "OK\r\n"},
                     {0, 0, 40, 2, 1, 255, "AT+WIPBR=2,6,0," + Quoted("kvd") + "\r", "OK\r\n"},
                     {0, 0, 40, 2, 1, 255, "AT+WIPBR=2,6,1," + Quoted("kvd") + "\r", "OK\r\n"},
                     {0, 0, 200, 2, 1, 10, "AT+WIPBR=4,6,0\r", ""},
                     {0, 0, 200, 2, 1, 255, "AT+WIPCREATE=2,1," + Quoted(kServer) + ",5005\r", "OK\r\n"},
                     {0, 0, 200, 0, 1, 255, "AT+WIPDATA=2,1,2\r", "CONNECT\r\n"},
                 },
                 {}});
    t.push_back({"GPRSSimcom",
                 "Подключение к GPRS-серверу через Simcom 300C",
                 {
                     {80, 200, 20, 2, 1, 255, "AT+CIPMODE=1\r", "OK\r\n"},
                     {0, 0, 20, 2, 1, 255, "AT+CSTT=" + Quoted(kApn) + "," + Quoted("kvd") + "," + Quoted("kvd") + "\r", "OK\r\n"},
                     {0, 0, 20, 2, 1, 255, "AT+CDNSORIP=0\r", "OK\r\n"},
                     {0, 0, 600, 2, 1, 255, "AT+CIICR\r", "OK\r\n"},
                     {0, 0, 20, 2, 1, 255, "AT+CIFSR\r", "10."},
                     {0, 0, 160, 0, 1, 255, "AT+CIPSTART=" + Quoted("TCP") + "," + Quoted(kServer) + "," + Quoted("5005") + "\r",
                      "CONNECT\r\n"},
                 },
                 {}});
    t.push_back({"GPRSFargoMaestroWavecomTarvek",
                 "Подключение к GPRS-серверу через Fargo Maestro (Wavecom OpenAT 2.10)",
                 {
                     {0, 0, 100, 2, 1, 255, "AT+WOPEN=1\r", "OK\r\n"},
                     {0, 0, 60, 2, 1, 255, "AT#DLEMODE=0\r", "OK\r\n"},
                     {0, 0, 40, 2, 1, 255, "AT#TCPSERV=" + Quoted(kServer) + "\r", "OK\r\n"},
                     {0, 0, 60, 2, 1, 255, "AT#TCPPORT=5005\r", "OK\r\n"},
                     {0, 0, 60, 2, 1, 255, "AT#APNSERV=" + Quoted(kApn) + "\r", "OK\r\n"},
                     {0, 0, 60, 2, 1, 255, "AT#APNUN=" + Quoted("") + "\r", "OK\r\n"},
                     {0, 0, 60, 2, 1, 255, "AT#APNPW=" + Quoted("") + "\r", "OK\r\n"},
                     {0, 0, 40, 2, 1, 255, "AT+CGREG=1\r", "OK\r\n"},
                     {0, 0, 400, 2, 1, 255, "AT+CGATT=1\r", "OK\r\n"},
                     {0, 0, 2, 200, 1, 255, "AT#CONNECTIONSTART\r", ""},
                     {0, 0, 200, 2, 1, 255, "AT#OTCP\r", "Ok_"},
                 },
                 {}});
    t.push_back({"TestGPRS",
                 "Проверка подкючения к программе \"Норвис\"",
                 {{0, 0, 100, 2, 1, 255, "TEST\r\n", "OK\r\n"}},
                 {}});
    // The only template whose last list is not empty, so applying it also creates a variant after
    // the current one.
    t.push_back({"GPRSServerFargoMaestro",
                 "Инициализация GPRS-сервера для Fargo Maestro (Wavecom OpenAT 2.10)",
                 {{0, 0, 20, 10, 1, 255, "AT#LTCPSTART\r", "OK\r\n"}},
                 {
                     {0, 0, 100, 2, 1, 255, "AT+WOPEN=1\r", "OK\r\n"},
                     {0, 0, 40, 2, 1, 255, "AT#DLEMODE=0\r", "OK\r\n"},
                     {0, 0, 40, 2, 1, 255, "AT#TCPSERV=" + Quoted(kServer) + "\r", "OK\r\n"},
                     {0, 0, 40, 2, 1, 255, "AT#TCPPORT=7001\r", "OK\r\n"},
                     {0, 0, 40, 2, 1, 255, "AT#APNSERV=" + Quoted(kStaticApn) + "\r", "OK\r\n"},
                     {0, 0, 40, 2, 1, 255, "AT+CGREG=1\r", "OK\r\n"},
                     {0, 0, 400, 2, 1, 255, "AT+CGATT=1\r", "OK\r\n"},
                     {0, 0, 2, 200, 1, 255, "AT#CONNECTIONSTART\r", ""},
                     {0, 0, 120, 2, 1, 255, "AT#LTCPSTART\r", "OK"},
                 }});
    t.push_back({"GPRSServerWavecom4xx",
                 "Инициализация GPRS-сервера для Wavecom 4xx",
                 {
                     {0, 0, 40, 2, 1, 10, "AT+WIPCFG=1\r", ""},
                     {0, 0, 40, 2, 1, 10, "AT+WIPBR=1,6\r", ""},
                     {0, 0, 40, 2, 1, 255, "AT+WIPBR=2,6,12,1\r", "OK\r\n"},
                     {0, 0, 40, 2, 1, 255, "AT+WIPBR=2,6,11," + Quoted(kStaticApn) + "\r", "OK\r\n"},
                     {0, 0, 40, 2, 1, 255, "AT+WIPBR=2,6,0," + Quoted("") + "\r", "OK\r\n"},
                     {0, 0, 40, 2, 1, 255, "AT+WIPBR=2,6,1," + Quoted("") + "\r", "OK\r\n"},
                     {0, 0, 200, 2, 1, 10, "AT+WIPBR=4,6,0\r", ""},
                     {0, 0, 200, 2, 1, 255, "AT+WIPCREATE=3,1,7001,1,1\r", "OK\r\n"},
                     {0, 0, 200, 0, 1, 255, "AT+WIPDATA=2,1,2\r", "CONNECT\r\n"},
                 },
                 {}});
    return t;
  }();
  return templates;
}

// Every width is followed by ";": {70, 64} gives "70;64;" and an empty list gives "".
std::string FormatColumnsWidth(const std::vector<int>& widths) {
  std::string s;
  for (int w : widths) s += std::to_string(w) + ";";
  return s;
}

std::vector<std::optional<int>> ParseColumnsWidth(std::string_view text, size_t columns) {
  std::vector<std::string_view> items;
  size_t start = 0;
  // The "<=" lets the empty piece after a final ";" be collected, and the pop below then drops it.
  while (start <= text.size()) {
    const size_t semi = text.find(';', start);
    const size_t end = semi == std::string_view::npos ? text.size() : semi;
    items.push_back(text.substr(start, end - start));
    if (semi == std::string_view::npos) break;
    start = semi + 1;
  }
  // "70;64;" splits into three items, the last one empty: the trailing ";"
  // ends the last width rather than starting another.
  if (!items.empty() && items.back().empty()) items.pop_back();
  std::vector<std::optional<int>> out;
  // Returns at most columns entries. An entry that does not parse or lies outside 1..4000 is
  // nullopt, so "70;;64" gives 70, nullopt, 64. An empty text gives an empty vector.
  for (size_t i = 0; i < std::min(items.size(), columns); ++i) {
    const auto v = ParseWhole(items[i], 10);
    out.push_back(v && *v >= 1 && *v <= 4000 ? std::optional<int>(static_cast<int>(*v)) : std::nullopt);
  }
  return out;
}

// ---- model ----

void TModemInitVarsModel::LoadVariants(TModemInitVariantArray variants, const TModemInitFrameList& frames) {
  // At least one variant is always kept, so Current() always has one to refer to. The selection
  // goes back to the first variant.
  Variants = std::move(variants);
  if (Variants.empty()) Variants.emplace_back();
  FrameList.CopyFrom(frames);
  CurrentVariant = 0;
}

// A row indexes the current variant's Frames, which holds FrameList indexes. The result is null
// for a row outside the range or an index the list does not resolve.
TModemInitFrame* TModemInitVarsModel::RowFrame(int row) {
  const auto& frames = Current().Frames;
  if (row < 0 || row >= static_cast<int>(frames.size())) return nullptr;
  TModemInitFrameStore* s = FrameList.GetFrame(frames[static_cast<size_t>(row)]);
  return s ? &s->Frame : nullptr;
}

// The new variant starts without frames and takes channel and SIM card from the first variant, not
// from the current one. It is inserted right after the current variant and becomes current.
void TModemInitVarsModel::AddVariant() {
  TModemInitVariant v;
  v.Channel = Variants.front().Channel;
  v.SimCard = Variants.front().SimCard;
  Variants.insert(Variants.begin() + CurrentVariant + 1, std::move(v));
  ++CurrentVariant;
}

bool TModemInitVarsModel::DeleteVariant() {
  // The last variant cannot be deleted. After a deletion the selection moves to the next variant,
  // or to the new last one.
  if (Variants.size() <= 1) return false;
  Variants.erase(Variants.begin() + CurrentVariant);
  CurrentVariant = std::min(CurrentVariant, static_cast<int>(Variants.size()) - 1);
  return true;
}

bool TModemInitVarsModel::MoveVariantLeft() {
  if (CurrentVariant < 1) return false;
  // The swapped variant stays selected, so the selection follows it.
  std::swap(Variants[static_cast<size_t>(CurrentVariant)], Variants[static_cast<size_t>(CurrentVariant - 1)]);
  --CurrentVariant;
  return true;
}

bool TModemInitVarsModel::MoveVariantRight() {
  if (CurrentVariant + 1 >= static_cast<int>(Variants.size())) return false;
  std::swap(Variants[static_cast<size_t>(CurrentVariant)], Variants[static_cast<size_t>(CurrentVariant + 1)]);
  ++CurrentVariant;
  return true;
}

int TModemInitVarsModel::ChannelItem() const { return Current().Channel; }

int TModemInitVarsModel::SimCardItem() const { return Current().SimCard < 3 ? Current().SimCard : 3; }

// Items outside the list are ignored.
void TModemInitVarsModel::SetChannelItem(int item) {
  if (item >= 0 && item <= 1) Current().Channel = item;
}

void TModemInitVarsModel::SetSimCardItem(int item) {
  if (item >= 0 && item <= 3) Current().SimCard = item == 3 ? kSimNext : item;
}

// Only adds the frame to the list and returns its index. The caller decides which variant refers
// to it.
int TModemInitVarsModel::AppendFrame(const TModemInitFrame& frame) {
  TModemInitFrameStore s;
  s.Frame = frame;
  return FrameList.AddCopy(s);
}

// The new default frame goes after the selected row, or at the end when no valid row is selected.
// Returns the row to select.
int TModemInitVarsModel::AddFrame(int selected) {
  const int index = FrameList.AddCopy(DefaultFrameStore());
  auto& frames = Current().Frames;
  if (selected >= 0 && selected < static_cast<int>(frames.size())) {
    frames.insert(frames.begin() + selected + 1, index);
    return selected + 1;
  }
  frames.push_back(index);
  return static_cast<int>(frames.size()) - 1;
}

int TModemInitVarsModel::DeleteFrame(int selected) {
  auto& frames = Current().Frames;
  if (selected < 0 || selected >= static_cast<int>(frames.size())) return selected;
  // As the list's MarkDeleted does (that one exists in the configurator's
  // build only, and this unit is built into both).
  if (TModemInitFrameStore* s = FrameList.GetFrame(frames[static_cast<size_t>(selected)])) s->Deleted = -1;
  frames.erase(frames.begin() + selected);
  // Returns -1 when no rows remain. Otherwise it returns the same row number, or the new last row.
  if (frames.empty()) return -1;
  return std::min(selected, static_cast<int>(frames.size()) - 1);
}

int TModemInitVarsModel::MoveFrameUp(int selected) {
  auto& frames = Current().Frames;
  // An edge row or an invalid selection comes back unchanged, which the caller can use to tell
  // that nothing moved.
  if (selected < 1 || selected >= static_cast<int>(frames.size())) return selected;
  std::swap(frames[static_cast<size_t>(selected)], frames[static_cast<size_t>(selected - 1)]);
  return selected - 1;
}

int TModemInitVarsModel::MoveFrameDown(int selected) {
  auto& frames = Current().Frames;
  if (selected < 0 || selected + 1 >= static_cast<int>(frames.size())) return selected;
  std::swap(frames[static_cast<size_t>(selected)], frames[static_cast<size_t>(selected + 1)]);
  return selected + 1;
}

// An index outside the template list is ignored. The frames are appended to the current variant;
// when the template has a second list, AddVariant makes a new current variant for those frames.
void TModemInitVarsModel::ApplyTemplate(int index) {
  const auto& all = ModemInitTemplates();
  if (index < 0 || index >= static_cast<int>(all.size())) return;
  const TModemInitTemplate& t = all[static_cast<size_t>(index)];
  for (const auto& f : t.Frames) Current().Frames.push_back(AppendFrame(FromTemplate(f)));
  if (t.NewVariantFrames.empty()) return;
  AddVariant();
  for (const auto& f : t.NewVariantFrames) Current().Frames.push_back(AppendFrame(FromTemplate(f)));
}

// ---- hand-off ----

void ConfigToVariants(IRMConfig* config, TModemInitVariantArray& variants, TModemInitFrameList& frames) {
  // The outputs are cleared first, so a null config leaves both empty.
  variants.clear();
  frames.Clear();
  if (!config) return;
  auto root = config->GetRoot();
  const std::string params = config->GetGPRS()->GetParams();
  // Variant i lives in section 7 + i: a count above the last such section
  // would wrap onto the user, UART and radio sections and show them as steps.
  const int n = std::min<int>(GprsParamByte(params, 0), kMaxVariants);
  for (int i = 0; i < n; ++i) {
    TModemInitVariant v;
    // Read the tree directly: asking the configuration for a variant view
    // would add an empty section to it.
    if (auto section = root->FindSection(static_cast<uint8_t>(kFirstVariantSection + i), false)) {
      // Byte 0 of the section is the step count, capped at kRMMaxVariantSteps. Step j lives in
      // items 3j + 1 (timings), 3j + 2 (command) and 3j + 3 (answer).
      const int m = std::min<int>(section->GetByte(0, 0), kRMMaxVariantSteps);
      for (int j = 0; j < m; ++j) {
        std::string timings, command, answer;
        const auto base = static_cast<uint8_t>(3 * j);
        section->TryGetString(base + 1, timings);
        section->TryGetString(base + 2, command);
        section->TryGetString(base + 3, answer);
        auto t = [&](size_t k) { return static_cast<int32_t>(GprsParamByte(timings, k)); };
        TModemInitFrameStore s;
        s.Frame.Disconnect = t(0);
        s.Frame.PauseOn = t(1);
        // Timeout and Pause are little-endian words: the bytes 0x2C and 0x01 give 44 + 256 * 1 =
        // 300.
        s.Frame.Timeout = t(2) + 256 * t(3);
        s.Frame.Pause = t(4) + 256 * t(5);
        s.Frame.Repeats = t(6);
        s.Frame.Limit = t(7);
        s.Frame.SendText = TextToHex(command);
        s.Frame.AnswerText = TextToHex(answer);
        v.Frames.push_back(frames.AddCopy(s));
      }
    }
    variants.push_back(std::move(v));
  }
}

bool ApplyVariantsToConfig(const TModemInitVariantArray& variants, const TModemInitFrameList& frames,
                           const TMainFields& fields, std::shared_ptr<IRMConfig>& config, std::string& error) {
  // Fails before any change when there are more variants than sections available for them.
  if (variants.size() > static_cast<size_t>(kMaxVariants)) {
    error = "Вариантов больше " + std::to_string(kMaxVariants);
    return false;
  }
  // Check everything before changing anything.
  std::vector<std::vector<TVariantsFrame>> steps(variants.size());
  for (size_t i = 0; i < variants.size(); ++i) {
    const auto& v = variants[i];
    const std::string where = "Вариант " + std::to_string(i + 1);
    if (v.Frames.size() > static_cast<size_t>(kRMMaxVariantSteps)) {
      error = where + ": фреймов больше " + std::to_string(kRMMaxVariantSteps);
      return false;
    }
    for (size_t j = 0; j < v.Frames.size(); ++j) {
      const TModemInitFrameStore* s = frames.GetFrame(v.Frames[j]);
      if (!s) {
        error = where + ": фрейм " + std::to_string(j + 1) + " отсутствует в списке";
        return false;
      }
      const TModemInitFrame& f = s->Frame;
      const int32_t nums[] = {f.Disconnect, f.PauseOn, f.Timeout, f.Pause, f.Repeats, f.Limit};
      for (int c = 0; c < 6; ++c) {
        // Each value must fit the byte or word it is stored in: Timeout and Pause up to 0xFFFF,
        // the others up to 0xFF.
        if (nums[c] < 0 || nums[c] > MaxStored(c)) {
          error = where + ", фрейм " + std::to_string(j + 1) + ": значение \"" + kFrameColumnCaptions[c] +
                  "\" вне диапазона";
          return false;
        }
      }
      if (!IsWholeHex(f.SendText) || !IsWholeHex(f.AnswerText)) {
        error = where + ", фрейм " + std::to_string(j + 1) + ": текст не в шестнадцатеричном виде";
        return false;
      }
      TVariantsFrame step;
      // Words are split little-endian to match ConfigToVariants: a Timeout of 300 becomes 0x2C and
      // then 0x01.
      step.Timings = {static_cast<char>(f.Disconnect),      static_cast<char>(f.PauseOn),
                      static_cast<char>(f.Timeout & 0xFF),  static_cast<char>((f.Timeout >> 8) & 0xFF),
                      static_cast<char>(f.Pause & 0xFF),    static_cast<char>((f.Pause >> 8) & 0xFF),
                      static_cast<char>(f.Repeats),         static_cast<char>(f.Limit)};
      step.Command = HexToBytes(f.SendText);
      step.Answer = HexToBytes(f.AnswerText);
      steps[i].push_back(std::move(step));
    }
  }

  // With no configuration, the variants are written into a new root.
  auto root = config ? config->GetRoot() : NewFERootSection();
  // Every variant section is written anew; those from the new count on go.
  for (size_t id = kFirstVariantSection; id < root->GetDirectoryLength() && id <= 255; ++id)
    if (root->SectionExists(static_cast<uint8_t>(id))) root->DeleteItem(static_cast<uint8_t>(id));
  // Fresh views over the same tree, so no view of the old configuration
  // holds steps of its own.
  auto updated = CreateRMConfig(root);
  auto gprs = updated->GetGPRS();
  // Writes the new variant count into the parameter string along with the caller's fields.
  gprs->SetParams(GprsParamsWithFields(gprs->GetParams(), static_cast<uint8_t>(variants.size()), fields));
  for (size_t i = 0; i < steps.size(); ++i) {
    // ConfigToVariants reads a missing section back as an empty variant, so the round trip keeps
    // these variants.
    if (steps[i].empty()) continue;  // a variant without steps gets no section
    auto view = updated->GetGPRSVariant(static_cast<int>(i));
    for (size_t j = 0; j < steps[i].size(); ++j) view->SetFrame(static_cast<int>(j), steps[i][j]);
  }
  updated->WriteVariants();
  // The caller's pointer is replaced only on success.
  config = std::move(updated);
  return true;
}

}  // namespace zem
