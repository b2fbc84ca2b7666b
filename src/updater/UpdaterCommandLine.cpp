#include "updater/UpdaterCommandLine.h"

#include <algorithm>
#include <charconv>

#include "updater/jx_CommandLineParser.h"

namespace zem {

namespace {

bool EqualsIgnoringCase(const std::string& a, const char* b) {
  const std::string bs(b);
  return a.size() == bs.size() && std::equal(a.begin(), a.end(), bs.begin(), [](char x, char y) {
           auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
           return lower(x) == lower(y);
         });
}

}  // namespace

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

TUpdaterCommandLine ReadUpdaterCommandLine(const std::vector<std::string>& arguments) {
  auto parser = CreateCommandLineParser(arguments);
  parser->AddKey(ukPort, "Port", 1, 1, false);
  parser->AddKey(ukBaudRate, "BR", 1, 1, false);
  parser->AddKey(ukFirmware, "Firmware", 1, 1, false);
  parser->AddKey(ukMode, "Mode", 1, 1, false);
  parser->AddKey(ukCloseIfOK, "CloseIfOK", 0, 0, false);
  parser->AddKey(ukTimeOut, "TimeOut", 1, 1, false);
  parser->AddKey(ukForceHighSpeed, "ForceHighSpeed", 1, 1, false);
  const auto parsed = parser->Parse();

  // The first value of the first command of that key, when it has no error.
  auto value = [&](int id) -> std::optional<std::string> {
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
  auto reject = [&](int id) {
    if (auto c = parsed->CommandByID(id)) cl.Rejected.push_back(written(c));
  };
  for (int i = 0; i < parsed->Count(); ++i) {
    auto c = parsed->Item(i);
    if (!c->IsKnown() || c->HasError()) cl.Rejected.push_back(written(c));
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
  cl.Firmware = value(ukFirmware);
  cl.RunRequested = parsed->IndexOfID(ukMode) >= 0;
  if (auto mode = value(ukMode)) {
    if (EqualsIgnoringCase(*mode, "Auto"))
      cl.Mode = TUpdaterRunMode::Auto;
    else if (EqualsIgnoringCase(*mode, "Upload"))
      cl.Mode = TUpdaterRunMode::Upload;
    else
      reject(ukMode);
  }
  cl.CloseIfOK = value(ukCloseIfOK).has_value();
  if (auto t = value(ukTimeOut)) {
    // A time-out of 0 or below would make every request fail at once or
    // wait without end: such a value is ignored like a non-integer.
    if (auto n = ParseCommandLineInteger(*t); n && *n > 0) cl.TimeOut = *n;
    else reject(ukTimeOut);
  }
  if (auto f = value(ukForceHighSpeed)) {
    if (auto n = ParseCommandLineInteger(*f)) cl.ForceHighSpeed = *n != 0;
    else reject(ukForceHighSpeed);
  }
  return cl;
}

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
    "скорость (115200)",
};

std::string CommandLineHelpText() {
  std::string text;
  for (std::size_t i = 0; i < kCommandLineHelpLines.size(); ++i) {
    if (i > 0) text += "\r\n";
    text += kCommandLineHelpLines[i];
  }
  return text;
}

}  // namespace zem
