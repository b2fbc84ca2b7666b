// Command-line parser: the input is split into arguments at NUL bytes; any
// arguments must parse, and the updater's reading must give sane settings.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "updater/UpdaterCommandLine.h"
#include "updater/jx_CommandLineParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Starts with one empty argument and opens a new one at each NUL byte. So the bytes a NUL b give
  // {"a", "b"}, a trailing NUL adds an empty last argument, and empty input gives {""}.
  std::vector<std::string> args(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) args.emplace_back();
    else args.back().push_back(static_cast<char>(data[i]));
  }

  auto parser = zem::CreateCommandLineParser(args);
  parser->AddKey(1, "Port", 1, 1, false);
  parser->AddKey(2, "Exact", 0, 3, true);
  parser->AddKey(3, "Порт", 0, 0, false);
  auto result = parser->Parse();
  for (int i = 0; i < result->Count(); ++i) {
    auto c = result->Item(i);
    const int n = c->Values()->Count();
    // Key 1 must report an error exactly when it holds other than one value.
    if (c->ID() == 1 && c->HasError() != (n != 1)) std::abort();
    // An item with ID -1 that carries values must be flagged as an error.
    if (c->ID() == -1 && n > 0 && !c->HasError()) std::abort();
    // Reads every value, from index 0 to n - 1, to check that each one is readable.
    for (int k = 0; k < n; ++k) (void)c->Values()->Get(k);
  }

  const auto cl = zem::ReadUpdaterCommandLine(args);
  // A time-out, when one is read, must be positive, and a speed must be one of kUpdaterBaudRates.
  if (cl.TimeOut && *cl.TimeOut <= 0) std::abort();
  if (cl.BaudRate && std::find(zem::kUpdaterBaudRates.begin(), zem::kUpdaterBaudRates.end(), *cl.BaudRate) ==
                         zem::kUpdaterBaudRates.end())
    std::abort();
  return 0;
}
