/*
 * Turns the program's arguments into a TUpdaterCommandLine. It registers the switches with the
 * parser and records every command as written in Given. It names in Rejected each command that is
 * unknown, erroneous or carries a value it cannot use, and each key repeated with a different
 * meaning. It converts the accepted first values into the fields: the speed or Auto, an absolute
 * firmware path, the run mode, a positive time-out and the high-speed flag. The help text is kept
 * once as marked-up lines, joined with CRLF for the window or stripped of its tags for plain
 * output.
 */
#include "updater/UpdaterCommandLine.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>

#include "updater/jx_CommandLineParser.h"

namespace zem {

namespace {

// Only ASCII A–Z are folded (adding 32 turns 'A' into 'a'), so Cyrillic letters compare exactly.
// The length check comes first because std::equal walks b only as far as a's length.
bool EqualsIgnoringCase(const std::string& a, const char* b) {
  const std::string bs(b);
  return a.size() == bs.size() && std::equal(a.begin(), a.end(), bs.begin(), [](char x, char y) {
           auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
           return lower(x) == lower(y);
         });
}

}  // namespace

// from_chars takes no leading '+', so one is skipped here: "+5" gives 5, while "++5", "+-5" and
// "+" alone give nothing. The whole text must be consumed, so "12a" and "" fail, and a number
// outside int fails with result_out_of_range.
std::optional<int> ParseCommandLineInteger(const std::string& text) {
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (first != last && *first == '+') {
    ++first;
    if (first != last && (*first == '+' || *first == '-')) return std::nullopt;
  }
  int value = 0;
  auto [ptr, ec] = std::from_chars(first, last, value);
  if (ec != std::errc() || ptr != last) return std::nullopt;
  return value;
}

// An empty text, or one std::filesystem::absolute cannot handle, is returned as given.
std::string AbsoluteFilePath(const std::string& path) {
  if (path.empty()) return path;
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  if (ec) return path;
  // "." parts and doubled separators go; ".." stays, since after a symbolic
  // link it leads to the parent of the link's target, not back to the
  // folder the text names.
  std::filesystem::path clean;
  for (const auto& part : absolute) {
    if (part.empty() || part == ".") continue;
    clean /= part;
  }
  // A trailing separator shows up as an empty last part, which the loop skips, so it is put back
  // here: "/a/b/" stays "/a/b/". A lone root already ends in '/' and gets no second one.
  if (absolute.native().back() == '/' && clean.native().back() != '/') clean += "/";
  return clean.string();
}

// Equal texts match even when the file does not exist. Otherwise equivalent() decides, which needs
// both files to exist; any error counts as different.
bool SameFirmwareFile(const std::string& a, const std::string& b) {
  const std::string absoluteA = AbsoluteFilePath(a);
  const std::string absoluteB = AbsoluteFilePath(b);
  if (absoluteA == absoluteB) return true;
  std::error_code ec;
  return std::filesystem::equivalent(absoluteA, absoluteB, ec) && !ec;
}

namespace {

std::optional<TUpdaterRunMode> RunModeOf(const std::string& value) {
  if (EqualsIgnoringCase(value, "Auto")) return TUpdaterRunMode::Auto;
  // "UploadOnly" is the name the help text gives; both spellings give the same mode.
  if (EqualsIgnoringCase(value, "Upload") || EqualsIgnoringCase(value, "UploadOnly")) return TUpdaterRunMode::Upload;
  return std::nullopt;
}

// What a switch's value means, for telling whether a repeated switch asks
// for something else: "-BR=auto" and "-BR=Auto", "-Mode=Upload" and
// "-Action=UploadOnly" ask for the same thing. A value the switch does not
// take stands for itself. Firmware files are compared by SameFirmwareFile.
std::string Meaning(int id, const std::vector<std::string>& values) {
  // Zero values (CloseIfOK) give "" on both sides, so repeats match. Several values are each ended
  // by a NUL, so ["a","b"] and ["ab"] differ.
  if (values.size() != 1) {
    std::string all;
    for (const auto& v : values) all += v + '\0';
    return all;
  }
  const std::string& v = values[0];
  switch (id) {
    case ukBaudRate:
      if (EqualsIgnoringCase(v, "Auto")) return "auto";
      // "+9600" and "9600" both become "9600".
      if (auto n = ParseCommandLineInteger(v)) return std::to_string(*n);
      return v;
    case ukMode:
      if (auto mode = RunModeOf(v)) return std::to_string(static_cast<int>(*mode));
      return v;
    case ukTimeOut:
      if (auto n = ParseCommandLineInteger(v)) return std::to_string(*n);
      return v;
    case ukForceHighSpeed:
      // Any nonzero integer means on, so "1" and "2" ask for the same thing.
      if (auto n = ParseCommandLineInteger(v)) return *n != 0 ? "on" : "off";
      return v;
    default:
      return v;
  }
}

bool SameMeaning(int id, const std::vector<std::string>& a, const std::vector<std::string>& b) {
  if (id == ukFirmware && a.size() == 1 && b.size() == 1) return SameFirmwareFile(a[0], b[0]);
  return Meaning(id, a) == Meaning(id, b);
}

}  // namespace

// Mode and Action share ukMode, so a later Action counts as a repeat of an earlier Mode.
TUpdaterCommandLine ReadUpdaterCommandLine(const std::vector<std::string>& arguments) {
  auto parser = CreateCommandLineParser(arguments);
  parser->AddKey(ukPort, "Port", 1, 1, false);
  parser->AddKey(ukBaudRate, "BR", 1, 1, false);
  parser->AddKey(ukFirmware, "Firmware", 1, 1, false);
  parser->AddKey(ukMode, "Mode", 1, 1, false);
  parser->AddKey(ukMode, "Action", 1, 1, false);
  parser->AddKey(ukCloseIfOK, "CloseIfOK", 0, 0, false);
  parser->AddKey(ukTimeOut, "TimeOut", 1, 1, false);
  parser->AddKey(ukForceHighSpeed, "ForceHighSpeed", 1, 1, false);
  const auto parsed = parser->Parse();

  // The first value of the first command of that key, when it has no error.
  auto value = [&](int id) -> std::optional<std::string> {
    // CommandByID gives the key's first command. A key without values yields "", so has_value()
    // still shows that the key was given.
    auto c = parsed->CommandByID(id);
    if (!c || c->HasError()) return std::nullopt;
    return c->Values()->Count() > 0 ? c->Values()->Get(0) : std::string();
  };

  TUpdaterCommandLine cl;
  // The switch as written, for the message that refuses a run.
  auto written = [](const std::shared_ptr<ICLParsedCommand>& c) {
    std::string text = c->Name();
    const auto values = c->Values();
    for (int i = 0; values && i < values->Count(); ++i) text += (i == 0 ? "=" : ",") + values->Get(i);
    return text;
  };
  // Names a command once.
  auto name = [&](const std::shared_ptr<ICLParsedCommand>& c) {
    // The check keeps a command named both as a repeat and for a bad value from appearing twice.
    const std::string text = written(c);
    if (std::find(cl.Rejected.begin(), cl.Rejected.end(), text) == cl.Rejected.end()) cl.Rejected.push_back(text);
  };
  auto reject = [&](int id) {
    if (auto c = parsed->CommandByID(id)) name(c);
  };
  auto valuesOf = [](const std::shared_ptr<ICLParsedCommand>& c) {
    std::vector<std::string> values;
    for (int i = 0; i < c->Values()->Count(); ++i) values.push_back(c->Values()->Get(i));
    return values;
  };
  for (int i = 0; i < parsed->Count(); ++i) {
    auto c = parsed->Item(i);
    cl.Given.push_back(written(c));
    if (!c->IsKnown() || c->HasError()) {
      // Unknown and erroneous commands are added directly, without the duplicate check.
      cl.Rejected.push_back(written(c));
      continue;
    }
    // A later command of a key that asks for something else than the first
    // one: both are named, unless the first is named already for an error
    // of its own.
    const auto first = parsed->CommandByID(c->ID());
    // Example: "-BR=9600 -BR=+9600" names nothing, while "-BR=9600 -BR=Auto" names both commands.
    if (first == c || first->HasError()) continue;
    if (SameMeaning(c->ID(), valuesOf(c), valuesOf(first))) continue;
    name(first);
    name(c);
  }

  // The raw arguments are searched rather than the parsed commands, so "/?" is found whatever the
  // parser made of it.
  for (const std::string& a : arguments) {
    for (const char* help : {"--help", "-h", "-?", "/?"})
      cl.HelpRequested = cl.HelpRequested || EqualsIgnoringCase(a, help);
  }
  cl.Port = value(ukPort);
  if (auto br = value(ukBaudRate)) {
    if (EqualsIgnoringCase(*br, "Auto")) {
      cl.AutoSpeed = true;
    } else if (auto n = ParseCommandLineInteger(*br);
               n && std::find(kUpdaterBaudRates.begin(), kUpdaterBaudRates.end(), *n) != kUpdaterBaudRates.end()) {
      cl.BaudRate = *n;
    } else {
      reject(ukBaudRate);
    }
  }
  if (auto fw = value(ukFirmware)) cl.Firmware = AbsoluteFilePath(*fw);
  // RunRequested is true whenever a Mode or Action command exists, even an erroneous one or one
  // with an unknown value; Mode is set only for a known value.
  cl.RunRequested = parsed->IndexOfID(ukMode) >= 0;
  if (auto mode = value(ukMode)) {
    if (auto m = RunModeOf(*mode)) cl.Mode = *m;
    else reject(ukMode);
  }
  cl.CloseIfOK = value(ukCloseIfOK).has_value();
  if (auto t = value(ukTimeOut)) {
    // A time-out of 0 or below would make every request fail at once or
    // wait without end: such a value is ignored like a non-integer.
    if (auto n = ParseCommandLineInteger(*t); n && *n > 0) cl.TimeOut = *n;
    else reject(ukTimeOut);
  }
  if (auto f = value(ukForceHighSpeed)) {
    // Any nonzero integer turns the switch on.
    if (auto n = ParseCommandLineInteger(*f)) cl.ForceHighSpeed = *n != 0;
    else reject(ukForceHighSpeed);
  }
  return cl;
}

std::string NoWindowNoRunMessage(const TUpdaterCommandLine& commandLine) {
  std::string text =
      "Нет дисплея, на котором можно показать окно, а командная строка не задаёт работы "
      "(-Mode=Auto или -Mode=Upload): программа завершена.";
  if (!commandLine.Given.empty()) {
    text += " Не использованы:";
    // Every given command, rejected ones too, is listed in order, separated by ", ".
    for (std::size_t i = 0; i < commandLine.Given.size(); ++i) text += (i ? ", " : " ") + commandLine.Given[i];
  }
  return text;
}

// The declared count of 23 must match the number of lines listed.
const std::array<const char*, 23> kCommandLineHelpLines = {
    "Параметры автоматизации приложения:",
    "<b>-Port=</b><u>COM1</u> - рабочий порт. Если не указан будет взят последний использованный.",
    "",
    "<b>-BR</b>=<u>115200 / 57600 / 38400 / 19200 / 9600 / 4800 / 2400 / 1200 / Auto </u>- один из указанных ",
    "вариантов. Если выбрано Auto, скорость подбирается автоматически. Если параметр ",
    "не задач, будет использована скорость по умолчанию (последняя использованная).",
    "",
    "<b>-Firmware</b>=<u>\"filename.fw\"</u> - файл прошивки. Если параметр не задан, будет взята ",
    "последняя использованная.",
    "",
    "<b>-Action</b>=<u>Auto / UploadOnly</u> - автоматизация операций. Auto-автоматически определить ",
    "режим работы устройства и провести необходимые операции. ",
    "UploadOnly - предполагается, что устройство находится в режиме ",
    "загрузчика. Операции по переходу в этот режим не требуются. Если ",
    "параметр не указан, загружается диалоговое окно без автоматизации действий.",
    "",
    "<b>-CloseIFOK</b> - закрывать программу, при удачном завершении операций автоматиции.",
    "(Используется только с Action)",
    "",
    "<b>-TimeOut</b>=xxx, где xxx - время в миллисекундах",
    "",
    "<b>-ForceHighSpeed</b>=xx - разрешить/запретить перевод загрузчика на выскокую ",
    "скорость (57600)",
};

std::string CommandLineHelpText() {
  std::string text;
  for (std::size_t i = 0; i < kCommandLineHelpLines.size(); ++i) {
    // CRLF goes between lines, with none after the last.
    if (i > 0) text += "\r\n";
    text += kCommandLineHelpLines[i];
  }
  return text;
}

std::string CommandLineHelpPlainText() {
  std::string text;
  for (const char* line : kCommandLineHelpLines) {
    std::string plain = line;
    for (const char* mark : {"<b>", "</b>", "<u>", "</u>"}) {
      // The search goes on from where the mark was erased, so repeated marks on one line all go.
      for (auto at = plain.find(mark); at != std::string::npos; at = plain.find(mark, at))
        plain.erase(at, std::strlen(mark));
    }
    while (!plain.empty() && plain.back() == ' ') plain.pop_back();
    // Trailing spaces left by the removed tags are dropped, and every line ends with "\n", the
    // last one too.
    text += plain + "\n";
  }
  return text;
}

}  // namespace zem
