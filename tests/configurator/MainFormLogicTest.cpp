// The main window's logic: the fields and the configuration, "*.map" files,
// and reading and writing a simulated radio module on a pseudo-terminal.

#include "common/WaitUntil.h"
#include "common/TempDir.h"
#include "configurator/MainFormLogic.h"
#include "configurator/TestConfigs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

#include "core/Port.h"
#include "devsim/PtyTransport.h"
#include "devsim/RadioModule.h"
#include "core/HexText.h"
#include "radio/FlexTestUtil.h"
#include "radio/rm_net_impl.h"

namespace zem {
namespace {

devsim::RadioModule::Faults Silent(int n) {
  devsim::RadioModule::Faults f;
  f.silent = n;
  return f;
}

// A configuration with something in every section the window does not show.
std::shared_ptr<IRMConfig> RichConfig() {
  auto c = NewConfig();
  c->GetUser()->SetUserText("object 7");
  c->GetRMNET()->SetWord2(555);
  c->GetRMUART()->SetByte1(33);
  c->GetPTP()->SetWord1(4242);
  c->GetCC1100PHY()->SetByte2(9);
  c->GetUart()->SetUartByte(0xC5);  // bits 6-7 set: not shown by the window
  c->GetUart()->SetNetAddress(12);
  c->GetUart()->SetSerialNumber(4321);
  c->GetGPRS()->SetParams(std::string("\x02\x84\x03\x0A\x01\x77\x88", 7));
  c->GetModemSettings()->SetRestartsPerDay(3);
  return c;
}

// RichConfig with two start-up variants, as the variant count says.
std::shared_ptr<IRMConfig> ConfigWithTwoVariants() {
  auto c = RichConfig();
  for (int v = 0; v < 2; ++v)
    c->GetGPRSVariant(v)->SetFrame(0, {std::string(8, '\x05'), "AT+CGATT=1\r", "OK\r\n"});
  c->WriteVariants();
  return c;
}

// Where the root's entry for a sub-section points: that section's length word.
uint32_t RootSectionAt(const std::string& image, uint8_t id) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(image.at(i)); };
  for (uint32_t k = 0; k < byte(4); ++k)
    if (byte(5 + 4 * k) == id) return byte(5 + 4 * k + 2) | (byte(5 + 4 * k + 3) << 8);
  ADD_FAILURE() << "no section " << int(id);
  return 0;
}

// A path in the test program's own folder, removed when the program ends.
std::string TempPath(const std::string& name) {
  static const testing::TempDir dir;
  return dir / name;
}

// A picked format and speed read back as picked; a list without a
// selection keeps its bits of the byte.
TEST(MainFields, UartByteReadsBackAsPicked) {
  struct Case {
    uint8_t current;
    int baud, format;
    uint8_t expected;
  };
  const Case cases[] = {
      {0x00, 4, 0, 0x04},  {0x3F, 1, 0, 0x01},    // both lists picked
      {0xC0, 5, 2, 0x25},  {0x45, 5, 0, 0x05},    // bits 4-7 named no format: the picked one replaces them
      {0xA7, -1, 1, 0x17},                         // no baud selection: bits 0-3 kept
      {0xB7, 2, -1, 0xB2}, {0xFF, -1, -1, 0xFF},  // no format selection: bits 4-7 kept
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.current));
    EXPECT_EQ(UartByteWithFields(c.current, c.baud, c.format), c.expected);
    // The window's way: the fields read, the lists picked, written, read.
    auto config = NewConfig();
    config->GetUart()->SetUartByte(c.current);
    TMainFields f = ConfigToFields(*config);
    f.BaudIndex = c.baud;
    f.FormatIndex = c.format;
    FieldsToConfig(f, *config);
    EXPECT_EQ(config->GetUart()->GetUartByte(), c.expected);
    const TMainFields read = ConfigToFields(*config);
    if (c.format >= 0) {
      EXPECT_EQ(read.FormatIndex, c.format);
    }
    EXPECT_EQ(read.BaudIndex, c.expected & 0x0F);
  }
}

TEST(MainFields, GprsStringBytesBeyondTheFieldsSurvive) {
  TMainFields f;
  f.Rein = 0x1234;
  f.BytePause = 7;
  f.IgnoreCD = true;
  EXPECT_EQ(GprsParamsWithFields(std::string("\x03\0\0\0\0\x55\x66", 7), 3, f),
            std::string("\x03\x34\x12\x07\x01\x55\x66", 7));
  // A short string is completed with zeros where the fields do not write.
  EXPECT_EQ(GprsParamsWithFields("", 0, f), std::string("\x00\x34\x12\x07\x01", 5));
  EXPECT_EQ(GprsParamByte(std::string("\x02\x01", 2), 1), 1);
  EXPECT_EQ(GprsParamByte(std::string("\x02\x01", 2), 4), 0);

  // Reading a short string gives zeros for the missing bytes.
  auto c = NewConfig();
  c->GetGPRS()->SetParams(std::string("\x01\x10", 2));
  TMainFields read = ConfigToFields(*c);
  EXPECT_EQ(read.Rein, 0x10);
  EXPECT_EQ(read.BytePause, 0);
  EXPECT_FALSE(read.IgnoreCD);
}

TEST(MainFields, RoundTripThroughTheConfiguration) {
  auto c = RichConfig();
  TMainFields f = ConfigToFields(*c);
  EXPECT_EQ(f.SerialNum, 4321);
  EXPECT_EQ(f.NetAddr, 12);
  EXPECT_EQ(f.BaudIndex, 5);
  EXPECT_EQ(f.FormatIndex, -1);  // 0xC5 >> 4 names no format
  EXPECT_EQ(f.Rein, 900);
  EXPECT_EQ(f.BytePause, 10);
  EXPECT_TRUE(f.IgnoreCD);
  EXPECT_EQ(f.RestartCount, 3);

  f.SerialNum = 65535;
  f.NetAddr = 254;
  f.BaudIndex = 2;
  f.Rein = 32000;
  f.BytePause = 255;
  f.IgnoreCD = false;
  f.RestartCount = 24;
  FieldsToConfig(f, *c);
  EXPECT_EQ(c->GetUart()->GetUartByte(), 0xC2);
  EXPECT_EQ(c->GetGPRS()->GetParams(), std::string("\x02\x00\x7D\xFF\x00\x77\x88", 7));
  EXPECT_EQ(ConfigToFields(*c), f);
  // Sections the window does not show are untouched.
  EXPECT_EQ(c->GetUser()->GetUserText(), "object 7");
  EXPECT_EQ(c->GetRMNET()->GetWord2(), 555);
  EXPECT_EQ(c->GetPTP()->GetWord1(), 4242);
}

TEST(MapFile, SaveAndLoadGiveTheSameConfiguration) {
  auto c = RichConfig();
  const std::string path = TempPath("same.map");
  std::string error;
  ASSERT_TRUE(SaveMapFile(path, *c, error)) << error;
  std::shared_ptr<IRMConfig> loaded;
  ASSERT_TRUE(LoadMapFile(path, loaded, error)) << error;
  EXPECT_EQ(ImageOf(*loaded), ImageOf(*c));
  std::remove(path.c_str());
}

TEST(MapFile, ConfigurationsOfAnySizeTheWriterMakesLoadBack) {
  // Three start-up templates make an image well past 1 KiB.
  auto c = RichConfig();
  for (int v = 0; v < 3; ++v) {
    auto variant = c->GetGPRSVariant(v);
    for (int k = 0; k < 6; ++k)
      variant->SetFrame(k, {std::string(8, '\x05'), "AT+CSTT=\"internet.operator.example\",\"user\",\"pass\"\r",
                            "OK\r\n"});
  }
  c->WriteVariants();
  // Sixteen 4000-byte strings come close to the largest image there is.
  auto root = NewFERootSection();
  for (uint8_t id = 0; id < 16; ++id) root->FindSection(0, true)->SetString(id, std::string(4000, 'a' + id));
  auto biggest = CreateRMConfig(root);

  for (auto& config : {c, biggest}) {
    const std::string image = ImageOf(*config);
    SCOPED_TRACE(image.size());
    ASSERT_GT(image.size(), 1024u);
    const std::string path = TempPath("large.map");
    std::string error;
    ASSERT_TRUE(SaveMapFile(path, *config, error)) << error;
    std::shared_ptr<IRMConfig> loaded;
    bool whole = false;
    ASSERT_TRUE(LoadMapFile(path, loaded, error, &whole)) << error;
    EXPECT_TRUE(whole);
    EXPECT_EQ(ImageOf(*loaded), image);
    std::remove(path.c_str());
  }
}

TEST(MapFile, ImagesNotReadWholeGiveWhatWasReadAndSaySo) {
  struct Case {
    const char* name;
    std::string image;
    const char* userText;  // what section 0 gives after the load
  };
  auto rich = RichConfig();
  const std::string image = ImageOf(*rich);
  // Damage the last sub-section's check byte: the other sections still read.
  std::string damaged = image;
  damaged.back() = static_cast<char>(damaged.back() ^ 0x40);
  const Case cases[] = {
      {"skipped item type", test::ImageWithSkippedItem(), "AB"},
      {"damaged sub-section", damaged, "object 7"},
      {"cut short", image.substr(0, image.size() - 3), "object 7"},
      {"bytes after its end", image + "\xFF\xFF", "object 7"},
      {"an empty root and bytes after it", test::Bytes("04 00 00 00 00 00 FF"), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<IRMConfig> config;
    std::string error;
    bool whole = true;
    ASSERT_TRUE(ConfigFromImage(c.image, config, error, &whole)) << error;
    EXPECT_FALSE(whole);
    EXPECT_EQ(config->GetUser()->GetUserText(), c.userText);
    // The same through a file.
    const std::string path = TempPath("partial.map");
    std::ofstream(path, std::ios::binary) << c.image;
    whole = true;
    std::shared_ptr<IRMConfig> loaded;
    ASSERT_TRUE(LoadMapFile(path, loaded, error, &whole)) << error;
    EXPECT_FALSE(whole);
    EXPECT_EQ(loaded->GetUser()->GetUserText(), c.userText);
    std::remove(path.c_str());
  }
}

// What a partial read skipped is named, so that a save can say what its
// file lacks.
TEST(MapFile, TheSkippedPartsOfAnImageAreNamed) {
  const std::string image = ImageOf(*ConfigWithTwoVariants());
  // The second start-up variant's header no longer passes its check.
  std::string variant = image;
  const uint32_t second = RootSectionAt(image, 8);
  variant[second + 2 + 2] = static_cast<char>(variant[second + 2 + 2] ^ 0x01);
  // The user text's entry points past its section; the check byte is made
  // right again, so only the entry is damaged.
  std::string entry = image;
  const uint32_t user = RootSectionAt(image, 0);
  const uint32_t length = static_cast<uint8_t>(entry[user]) | (static_cast<uint8_t>(entry[user + 1]) << 8);
  ASSERT_EQ(static_cast<uint8_t>(entry[user + 2 + 3]), 10);  // the first entry: item 10, the text
  entry[user + 2 + 3 + 2] = static_cast<char>(0xF0);
  uint8_t check = 0;
  for (uint32_t i = 0; i + 1 < length; ++i) check ^= static_cast<uint8_t>(entry[user + 2 + i]);
  entry[user + 2 + length - 1] = static_cast<char>(check);
  // Sections lie in id order: the second variant comes last.
  ASSERT_GT(second, RootSectionAt(image, 7));

  struct Case {
    const char* name;
    std::string image;
    TSkippedParts parts;
  };
  const Case cases[] = {
      {"whole", image, {}},
      {"damaged variant", variant, {{"раздел 8 (вариант запуска 2)"}, {}}},
      {"damaged entry", entry, {{"параметр 10 раздела 0 (текст пользователя)"}, {}}},
      {"entry of a type that cannot be kept", test::ImageWithSkippedItem(),
       {{"параметр 11 раздела 0 (текст пользователя)"}, {}}},
      {"cut short", image.substr(0, image.size() - 3), {{"раздел 8 (вариант запуска 2)"}, {}}},
      {"bytes after its end", image + "\xFF\xFF\xFF", {{"байты после конца образа: 3"}, {}}},
      // An id given twice is read (the later entry), not skipped.
      {"a byte given twice", test::RootWith({{1, test::UartWithAddressTwice()}}),
       {{}, {"параметр 2 раздела 1 (UART) указан дважды, прочитан последний"}}},
      {"a sub-section given twice",
       test::RootWith({{4, test::Header(0, {test::Entry(1, feByte, 1)}, "")},
                 {4, test::Header(0, {test::Entry(1, feByte, 2)}, "")}}),
       {{}, {"раздел 4 (RMUART) указан дважды, прочитан последний"}}},
      {"a section and then a byte under id 0",
       test::Bytes("0C 00 00 00 02 00 00 0E 00 00 01 33 00 3E 08 00 00 00 01 0A 01 44 00 4E"),
       {{}, {"раздел 0 (текст пользователя) указан дважды (второй раз как параметр), прочитан последний"}}},
      {"a byte and then a section under id 6",
       test::Header(0, {test::Entry(6, feByte, 7), test::Entry(6, feSection, 14)}, "") +
           test::Header(0, {test::Entry(1, feByte, 2)}, ""),
       {{}, {"параметр 6 корневого раздела указан дважды (второй раз как раздел), прочитан последний"}}},
      {"a byte with a high byte and a byte given twice",
       test::RootWith({{1, test::Header(0, {test::Entry(1, feByte, 0x0125), test::Entry(2, feByte, 5),
                                      test::Entry(2, feByte, 33)},
                                  "")}}),
       {{"параметр 1 раздела 1 (UART)"}, {"параметр 2 раздела 1 (UART) указан дважды, прочитан последний"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TSkippedParts parts = SkippedImageParts(c.image);
    EXPECT_EQ(parts.Unread, c.parts.Unread);
    EXPECT_EQ(parts.Repeated, c.parts.Repeated);
  }
}

// What a partial read tells, from the image to the texts the user sees: the
// box after the read, the question before a write to the module, the text
// after a save to a file and the question before a save of a changed
// configuration. An id given twice is read (the later entry) and is told so,
// never as a part that was not understood; the earlier entry is what a
// write to the module drops and what the saved file keeps.
TEST(MapFile, APartialReadToldInEachTextSaysWhatWasSkippedAndWhatWasGivenTwice) {
  const std::string uartTwice = test::RootWith({{1, test::UartWithAddressTwice()}});
  const std::string twoRepeats = test::RootWith({{1, test::UartWithAddressTwice()},
                                           {4, test::Header(0, {test::Entry(1, feByte, 1)}, "")},
                                           {4, test::Header(0, {test::Entry(1, feByte, 2)}, "")}});
  const std::string mixed = test::RootWith({{1, test::Header(0,
                                                       {test::Entry(1, feByte, 0x0125), test::Entry(2, feByte, 5),
                                                        test::Entry(2, feByte, 33)},
                                                       "")}});
  struct Case {
    const char* name;
    std::string image;
    std::string read, write, saved, changedSave;
  };
  const Case cases[] = {
      {"a part not understood", test::ImageWithSkippedItem(),
       "Конфигурация прочитана не полностью: часть образа не распознана и пропущена. Запись такой конфигурации "
       "в устройство сотрёт пропущенное. Пропущено: параметр 11 раздела 0 (текст пользователя).",
       "Конфигурация была прочитана не полностью. Запись в устройство сотрёт в нём всё, что не было прочитано. "
       "Записать?",
       "Файл /tmp/a.map записан. Конфигурация была прочитана из устройства не полностью: программа не смогла "
       "разобрать эти части образа: параметр 11 раздела 0 (текст пользователя). Файл хранит их такими, какими "
       "они были прочитаны: его чтение снова предупредит об этом, а запись в устройство спросит подтверждения.",
       "Конфигурация была прочитана из устройства не полностью (пропущено: параметр 11 раздела 0 (текст "
       "пользователя)) и после чтения изменена. Чтобы пропущенное не пропало, в файл записывается образ в том "
       "виде, как он был прочитан, без этих изменений. Записать?"},
      {"an id given twice", uartTwice,
       "Конфигурация прочитана, но в образе параметр 2 раздела 1 (UART) указан дважды, прочитан последний. "
       "Запись такой конфигурации в устройство не сохранит более ранний.",
       "В прочитанном образе параметр 2 раздела 1 (UART) указан дважды, прочитан последний. Запись в "
       "устройство не сохранит более ранний. Записать?",
       "Файл /tmp/a.map записан. В образе, прочитанном из устройства, параметр 2 раздела 1 (UART) указан "
       "дважды, прочитан последний. Файл хранит образ таким, каким он был прочитан, вместе с более ранним: его "
       "чтение снова предупредит об этом, а запись в устройство спросит подтверждения.",
       "В образе, прочитанном из устройства, параметр 2 раздела 1 (UART) указан дважды, прочитан последний; "
       "после чтения конфигурация изменена. Чтобы более ранний не пропал, в файл записывается образ в том "
       "виде, как он был прочитан, без этих изменений. Записать?"},
      {"two ids given twice", twoRepeats,
       "Конфигурация прочитана, но в образе параметр 2 раздела 1 (UART) указан дважды, прочитан последний; "
       "раздел 4 (RMUART) указан дважды, прочитан последний. Запись такой конфигурации в устройство не "
       "сохранит более ранние.",
       "В прочитанном образе параметр 2 раздела 1 (UART) указан дважды, прочитан последний; раздел 4 (RMUART) "
       "указан дважды, прочитан последний. Запись в устройство не сохранит более ранние. Записать?",
       "Файл /tmp/a.map записан. В образе, прочитанном из устройства, параметр 2 раздела 1 (UART) указан "
       "дважды, прочитан последний; раздел 4 (RMUART) указан дважды, прочитан последний. Файл хранит образ "
       "таким, каким он был прочитан, вместе с более ранними: его чтение снова предупредит об этом, а запись в "
       "устройство спросит подтверждения.",
       "В образе, прочитанном из устройства, параметр 2 раздела 1 (UART) указан дважды, прочитан последний; "
       "раздел 4 (RMUART) указан дважды, прочитан последний; после чтения конфигурация изменена. Чтобы более "
       "ранние не пропали, в файл записывается образ в том виде, как он был прочитан, без этих изменений. "
       "Записать?"},
      {"a part not understood and an id given twice", mixed,
       "Конфигурация прочитана не полностью: часть образа не распознана и пропущена. Запись такой конфигурации "
       "в устройство сотрёт пропущенное. Пропущено: параметр 1 раздела 1 (UART). Кроме того, в образе параметр "
       "2 раздела 1 (UART) указан дважды, прочитан последний. Запись в устройство не сохранит и более ранний.",
       "Конфигурация была прочитана не полностью. Запись в устройство сотрёт в нём всё, что не было прочитано. "
       "Кроме того, в образе параметр 2 раздела 1 (UART) указан дважды, прочитан последний, и запись не "
       "сохранит более ранний. Записать?",
       "Файл /tmp/a.map записан. Конфигурация была прочитана из устройства не полностью: программа не смогла "
       "разобрать эти части образа: параметр 1 раздела 1 (UART). Кроме того, в образе параметр 2 раздела 1 "
       "(UART) указан дважды, прочитан последний. Файл хранит их такими, какими они были прочитаны, вместе с "
       "более ранним: его чтение снова предупредит об этом, а запись в устройство спросит подтверждения.",
       "Конфигурация была прочитана из устройства не полностью (пропущено: параметр 1 раздела 1 (UART); кроме "
       "того, в образе параметр 2 раздела 1 (UART) указан дважды, прочитан последний) и после чтения изменена. "
       "Чтобы пропущенное и более ранний не пропали, в файл записывается образ в том виде, как он был "
       "прочитан, без этих изменений. Записать?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<IRMConfig> config;
    std::string error;
    bool whole = true;
    ASSERT_TRUE(ConfigFromImage(c.image, config, error, &whole)) << error;
    ASSERT_FALSE(whole);
    const TSkippedParts parts = SkippedImageParts(c.image);
    EXPECT_EQ(NotWholeText(parts), c.read);
    EXPECT_EQ(WritePartialQuestion(parts), c.write);
    EXPECT_EQ(PartialSaveText("/tmp/a.map", "из устройства", parts), c.saved);
    EXPECT_EQ(PartialSaveChangedQuestion("из устройства", parts), c.changedSave);
  }
}

// A partial save writes the image as it was read: the text says the file
// keeps the parts the program could not make sense of, never that it lacks
// them.
TEST(MapFile, APartialSaveSaysTheFileKeepsWhatWasNotUnderstood) {
  EXPECT_EQ(PartialSaveText("/tmp/a.map", "из устройства",
                            {{"раздел 8 (вариант запуска 2)", "байты после конца образа: 2"}, {}}),
            "Файл /tmp/a.map записан. Конфигурация была прочитана из устройства не полностью: программа не "
            "смогла разобрать эти части образа: раздел 8 (вариант запуска 2); байты после конца образа: 2. "
            "Файл хранит их такими, какими они были прочитаны: его чтение снова предупредит об этом, а запись "
            "в устройство спросит подтверждения.");
}

// A load that fails leaves no configuration; a save that fails leaves the
// file as it was.
TEST(MapFile, AFailedLoadLeavesNoConfigurationAndAFailedSaveTheFileAsItWas) {
  auto before = RichConfig();
  const std::string image = ImageOf(*before);

  struct Case {
    const char* name;
    std::string bytes;
    bool loads;
  };
  const Case cases[] = {
      {"whole.map", image, true},
      {"tail.map", image + std::string(2000, '\x5A'), true},  // bytes after the image are not read
      {"limit.map", image + std::string(kMapFileLimit - image.size(), '\x5A'), true},
      {"over.map", image + std::string(kMapFileLimit + 1 - image.size(), '\x5A'), false},
      {"empty.map", "", false},
      {"garbage.map", std::string(300, '\xEE'), false},  // not even the root reads
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = TempPath(c.name);
    std::ofstream(path, std::ios::binary) << c.bytes;
    // A configuration from before (another file, another module) is gone
    // whatever the load gives: nothing may write it in its place.
    auto config = NewConfig();
    std::string error;
    EXPECT_EQ(LoadMapFile(path, config, error), c.loads) << error;
    if (c.loads) {
      ASSERT_NE(config, nullptr);
      EXPECT_EQ(ImageOf(*config), image);
    } else {
      EXPECT_EQ(config, nullptr);
      EXPECT_NE(error.find(path), std::string::npos) << error;
    }
    std::remove(path.c_str());
  }

  // Names that are not plain files are refused at once as unreadable ones;
  // a FIFO nobody writes to must not block the window.
  const std::string fifo = TempPath("pipe.map");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, std::string("/dev/null"), ::testing::TempDir()}) {
    SCOPED_TRACE(path);
    std::shared_ptr<IRMConfig> none;
    std::string error;
    EXPECT_FALSE(LoadMapFile(path, none, error));
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(error.rfind("Не удалось открыть файл " + path + ": ", 0), 0u) << error;
  }
  std::remove(fifo.c_str());

  std::shared_ptr<IRMConfig> none;
  std::string error;
  auto big = NewConfig();
  big->GetUser()->SetUserText(std::string(1500, 'x'));

  EXPECT_FALSE(LoadMapFile(TempPath("missing.map"), none, error));
  EXPECT_NE(error.find("missing.map"), std::string::npos);

  // A save that cannot write leaves the old file whole.
  const std::string dir = TempPath("ro_dir");
  ::mkdir(dir.c_str(), 0755);
  const std::string kept = dir + "/kept.map";
  std::ofstream(kept, std::ios::binary) << image;
  const std::string nowhere = dir + "/no/such/dir.map";
  EXPECT_FALSE(SaveMapFile(nowhere, *before, error));
  // Named once: the reason already says which file it could not write.
  EXPECT_EQ(error.find(nowhere), error.rfind(nowhere)) << error;
  EXPECT_NE(error.find(nowhere), std::string::npos) << error;
  if (::geteuid() != 0) {
    // Neither the folder nor the file takes the new image (a writable file
    // in a read-only folder is written in place).
    ::chmod(kept.c_str(), 0444);
    ::chmod(dir.c_str(), 0555);
    EXPECT_FALSE(SaveMapFile(kept, *big, error));
    ::chmod(dir.c_str(), 0755);
    ::chmod(kept.c_str(), 0644);
  }
  std::shared_ptr<IRMConfig> back;
  ASSERT_TRUE(LoadMapFile(kept, back, error)) << error;
  EXPECT_EQ(ImageOf(*back), image);
  std::remove(kept.c_str());
  ::rmdir(dir.c_str());
}

TEST(MainLogs, WaitProgressLines) {
  EXPECT_EQ(WaitProgressLine(0, 1, 5000, 4700, "0005"), "RC:0/1  W:0.3/5.0 sec.  A:0005");
  EXPECT_EQ(WaitProgressShortLine(2, 3), "RC:2/3");
  // The waits before a request's first frame: what for, how long so far and
  // how long at most.
  EXPECT_EQ(LineWaitProgressLine(TWaitFor::OwedAnswers, 10000, 10000),
            "Ожидание ответов на прежние запросы: 0.0 с, не более 10.0 с");
  EXPECT_EQ(LineWaitProgressLine(TWaitFor::QuietLine, 15000, 13800),
            "Ожидание тишины на линии: 1.2 с, не более 15.0 с");
}

// ---------------------------------------------------------------- module

struct ModuleRig {
  ModuleRig() : line(module) {
    module.SetSpeed(19200);
    EXPECT_TRUE(line.Start());
    port.Settings().SetPortName(line.Path());
    port.Settings().SetBaudRate(19200);
    rm.SetPort(&port);
    rm.SetDeviceId(255);
    rm.SetTransactions(1);
    rm.PacketMode = 1;
    rm.SetTimeOutMs(3000);
    EXPECT_NE(port.Open(), INVALID_HANDLE_VALUE);
  }
  ~ModuleRig() {
    port.Close();
    rm.SetPort(nullptr);
    line.Stop();
  }
  devsim::RadioModule module{3};
  devsim::PtyTransport line;
  TPort port;
  TRM6150 rm;
};

// The image's last frame asks one byte, and the module sends that frame's
// answer twice, a byte at a time as a serial line delivers it, the copy a
// little later: the read of the restarts-per-day byte that follows never
// takes the copy (the image's last byte) for its own, and the write that
// follows stores the module's own value.
TEST(ModuleLogic, TheRestartsByteIsTheModulesOwnAfterAnImageWhoseLastAnswerComesTwice) {
  ModuleRig rig;
  auto original = RichConfig();
  // An image whose last frame asks one byte, which is not the restarts byte.
  std::string image;
  std::vector<TRMReadFrame> frames;
  for (size_t n = 0; n < 64; ++n) {
    original->GetUser()->SetUserText(std::string(n, 'x') + "\x42");
    image = ImageOf(*original);
    frames = RMReadFrames(0, static_cast<uint32_t>(image.size()), 32);
    if (frames.back().Count == 1) break;
  }
  ASSERT_EQ(frames.back().Count, 1u);
  rig.module.SetConfigImage(image);
  rig.module.WriteEEPROM(kRestartsPerDayAddress, "\x05");
  ASSERT_NE(image.back(), '\x05');
  devsim::RadioModule::Faults f;
  f.twiceAt = {static_cast<int>(frames.size())};  // the size is answer 0
  f.copyDelay = std::chrono::milliseconds(50);
  f.bytePace = std::chrono::microseconds(1000);
  rig.module.SetFaults(f);

  std::shared_ptr<IRMConfig> config;
  std::string error, note;
  ASSERT_TRUE(ReadModuleConfiguration(rig.rm, config, error, note)) << error;
  EXPECT_TRUE(note.empty()) << note;
  TMainFields fields = ConfigToFields(*config);
  EXPECT_EQ(fields.RestartCount, 5) << "the image's last byte taken for the restarts byte";

  rig.module.SetFaults({});
  ASSERT_TRUE(WriteModuleConfiguration(rig.rm, config, error, note)) << error;
  EXPECT_EQ(rig.module.ReadEEPROM(kRestartsPerDayAddress, 1), "\x05");
}

TEST(ModuleLogic, ReadTakesTheRestartsByteAndWriteStoresItWithARestart) {
  ModuleRig rig;
  auto original = RichConfig();
  rig.module.SetConfigImage(ImageOf(*original));
  rig.module.WriteEEPROM(kRestartsPerDayAddress, "\x05");

  std::shared_ptr<IRMConfig> config;
  std::string error, note;
  ASSERT_TRUE(ReadModuleConfiguration(rig.rm, config, error, note)) << error;
  EXPECT_TRUE(note.empty()) << note;
  TMainFields f = ConfigToFields(*config);
  EXPECT_EQ(f.RestartCount, 5);
  EXPECT_EQ(f.SerialNum, 4321);

  f.NetAddr = 99;
  f.RestartCount = 7;
  FieldsToConfig(f, *config);
  ASSERT_TRUE(WriteModuleConfiguration(rig.rm, config, error, note)) << error;
  EXPECT_TRUE(note.empty()) << note;
  testing::WaitUntil([&] { return rig.module.Restarts() != 0; });
  EXPECT_EQ(rig.module.Restarts(), 1);
  EXPECT_EQ(rig.module.ReadEEPROM(kRestartsPerDayAddress, 1), "\x07");
  std::shared_ptr<IFERootSection> root;
  ASSERT_TRUE(LoadFERootSectionChecked(rig.module.ConfigImage(), root));
  auto stored = CreateRMConfig(root);
  EXPECT_EQ(stored->GetUart()->GetNetAddress(), 99);
  EXPECT_EQ(stored->GetModemSettings()->GetRestartsPerDay(), 7);
  EXPECT_EQ(stored->GetUser()->GetUserText(), "object 7");
  EXPECT_EQ(stored->GetGPRS()->GetParams().substr(5), "\x77\x88");
}

// A module that knows item types this program does not: read, saved,
// loaded and written back, its image comes back byte for byte.
TEST(ModuleLogic, ItemsOfUnknownTypesSurviveReadSaveLoadAndWrite) {
  auto config = CreateRMConfig(LoadFERootSection(test::ImageWithUnknownTypes()));
  TMainFields fields = ConfigToFields(*RichConfig());
  FieldsToConfig(fields, *config);
  const std::string image = ImageOf(*config);
  ASSERT_NE(image.find(test::Bytes("01 02 03 04 05 06 07 08 02 01 02")), std::string::npos);

  ModuleRig rig;
  rig.module.SetConfigImage(image);
  rig.module.WriteEEPROM(kRestartsPerDayAddress, std::string(1, static_cast<char>(fields.RestartCount)));
  std::shared_ptr<IRMConfig> read;
  std::string error, note;
  bool whole = false;
  ASSERT_TRUE(ReadModuleConfiguration(rig.rm, read, error, note, &whole)) << error;
  EXPECT_TRUE(whole);

  const std::string path = TempPath("unknown.map");
  ASSERT_TRUE(SaveMapFile(path, *read, error)) << error;
  std::ifstream in(path, std::ios::binary);
  const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(BytesToHexUpper(saved), BytesToHexUpper(image));

  std::shared_ptr<IRMConfig> loaded;
  whole = false;
  ASSERT_TRUE(LoadMapFile(path, loaded, error, &whole)) << error;
  EXPECT_TRUE(whole);
  rig.module.SetConfigImage(ImageOf(*RichConfig()));
  ASSERT_TRUE(WriteModuleConfiguration(rig.rm, loaded, error, note)) << error;
  EXPECT_EQ(BytesToHexUpper(rig.module.ConfigImage()), BytesToHexUpper(image));
  std::remove(path.c_str());
}

TEST(ModuleLogic, AFailedRestartsByteKeepsTheImageValue) {
  ModuleRig rig;
  rig.rm.SetTimeOutMs(300);
  rig.module.SetConfigImage(ImageOf(*RichConfig()));
  // Silence the module just for the EEPROM read.
  rig.rm.OnDetailedInfo = [&](TCustomDevice*, TDeviceDetailMode mode, const std::string& text, int32_t) {
    if (mode == dmStart && text == "Чтение области памяти") rig.module.SetFaults(Silent(1));
  };
  std::shared_ptr<IRMConfig> config;
  std::string error, note;
  ASSERT_TRUE(ReadModuleConfiguration(rig.rm, config, error, note)) << error;
  EXPECT_FALSE(note.empty());
  EXPECT_EQ(ConfigToFields(*config).RestartCount, 3);
}

// A read that fails leaves no configuration: the one read before (from
// another module, perhaps) is never what a write then sends. A write that
// fails writes nothing more.
TEST(ModuleLogic, FailedReadsLeaveNoConfigurationAndAFailedWriteWritesNothingMore) {
  ModuleRig rig;
  rig.rm.SetTimeOutMs(300);
  const auto before = RichConfig();
  std::string error, note;

  rig.module.SetConfigImage(ImageOf(*before).substr(0, 20));  // an image that does not read whole
  auto config = before;
  EXPECT_FALSE(ReadModuleConfiguration(rig.rm, config, error, note));
  EXPECT_EQ(config, nullptr);
  EXPECT_FALSE(error.empty());

  rig.module.SetFaults(Silent(100));
  config = before;
  EXPECT_FALSE(ReadModuleConfiguration(rig.rm, config, error, note));
  EXPECT_EQ(config, nullptr);
  EXPECT_NE(error.find("нет ответа"), std::string::npos) << error;

  config = before;
  devsim::RadioModule::Faults denied;
  denied.status = 80;
  rig.module.SetFaults(denied);
  EXPECT_FALSE(WriteModuleConfiguration(rig.rm, config, error, note));
  EXPECT_NE(error.find("Доступ запрещен"), std::string::npos) << error;
  rig.module.SetFaults({});
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(rig.module.Restarts(), 0);
  for (const auto& r : rig.module.Requests())
    EXPECT_FALSE(r.command.size() > 2 && static_cast<uint8_t>(r.command[0]) == 0x40 &&
                 static_cast<uint8_t>(r.command[1]) == 133 && static_cast<uint8_t>(r.command[2]) == 1)
        << "EEPROM written after a failed write";
}

// The stages a write tells, and a stop in its last one: the restarts byte's
// write is stopped, and nothing more goes out, the restart included; the
// configuration stays written and the module in its service mode.
TEST(ModuleLogic, AStopDuringTheRestartsByteSendsNothingMore) {
  ModuleRig rig;
  rig.rm.SetTimeOutMs(1000);
  rig.module.SetConfigImage(ImageOf(*NewConfig()));
  auto config = RichConfig();
  // The EEPROM write's answer comes late, so that its wait calls the wait
  // procedure, which stops the device as a close answered "Да" would.
  const std::string eepromWrite = MemOperationCaption(rmOpWrite) + " \"" + MemTypeName(rmMemPureEEPROM) + "\"";
  bool inEepromWrite = false;
  rig.rm.OnAction = [&](TCustomDevice*, uint8_t, const std::string& text, int32_t, uint8_t) {
    if (text.rfind(eepromWrite, 0) != 0) return;
    inEepromWrite = true;
    devsim::RadioModule::Faults late;
    late.answerDelay = std::chrono::milliseconds(400);
    rig.module.SetFaults(late);
  };
  bool stopped = false;
  rig.rm.ExternalWaitProc2 = [&](TCustomDevice*, TExtWaitProcParams&) {
    if (inEepromWrite && !stopped) {
      stopped = true;
      rig.rm.Stop();
    }
  };
  std::vector<std::string> sentAfterStop;
  TDeviceListener sends;
  sends.OnSendPacket = [&](TCustomDevice*, const std::string&, const std::string& request) {
    if (stopped) sentAfterStop.push_back(request);
  };
  sends.SetDevice(&rig.rm);
  std::vector<TWriteStage> stages;
  std::string error, restartsError;
  EXPECT_TRUE(WriteModuleConfiguration(rig.rm, config, error, restartsError,
                                       [&](TWriteStage stage, bool) { stages.push_back(stage); }))
      << error;
  sends.SetDevice(nullptr);
  EXPECT_TRUE(stopped);
  EXPECT_EQ(stages, (std::vector<TWriteStage>{TWriteStage::Checking, TWriteStage::Finishing}));
  EXPECT_TRUE(sentAfterStop.empty()) << ::testing::PrintToString(sentAfterStop);
  EXPECT_NE(restartsError.find("прервана"), std::string::npos) << restartsError;
  EXPECT_NE(restartsError.find("не перезапущен"), std::string::npos) << restartsError;
  rig.module.SetFaults({});
  EXPECT_EQ(rig.module.Restarts(), 0);
  EXPECT_TRUE(rig.module.InServiceMode());
  EXPECT_EQ(BytesToHexUpper(rig.module.ConfigImage()), BytesToHexUpper(ImageOf(*config)));
}

// What a write leaves undone is told as the answers show it: whether the
// module took the service mode (one that did not is written all the same,
// and may be in that mode or not), and whether the restarts byte's write
// failed or only its read-back (the byte may have gone in). The stages
// carry the service mode to the close questions, and the lines after a
// stopped or failed restart say of the service mode what is known.
TEST(ModuleLogic, WhatAWriteLeavesUndoneIsToldAsTheAnswersShowIt) {
  enum Point { kNowhere, kServiceMode, kByteWrite, kByteReadBack, kRestart };
  struct Case {
    const char* name;
    std::set<Point> silentAt;  // the module does not answer these requests
    Point stopAt;    // stopped while this request waits
    bool serviceModeTaken;
    TWriteStage lastStage;
    std::string restartsError;
  };
  const std::string byteFailed =
      "Конфигурация записана, но не удалось записать количество рестартов за сутки: " + rcNoAnswer.Text;
  const std::string byteUnconfirmed =
      "Конфигурация записана, но запись количества рестартов за сутки не подтвердилась: записанные байты не "
      "удалось прочитать обратно (" +
      rcNoAnswer.Text + "): " + kRMMayHoldOtherBytes;
  const std::string restartStopped = "Перезапуск модуля прерван: модуль не перезапущен и остался в технологическом режиме";
  const Case cases[] = {
      {"the byte's write unanswered, the restart stopped", {kByteWrite}, kRestart, true,
       TWriteStage::RestartingAfterByteFailed, byteFailed + "\n" + restartStopped},
      {"the byte's read-back unanswered, the restart stopped", {kByteReadBack}, kRestart, true,
       TWriteStage::RestartingAfterByteUnconfirmed, byteUnconfirmed + "\n" + restartStopped},
      {"the service mode unanswered, the byte's write unanswered, the restart stopped", {kServiceMode, kByteWrite},
       kRestart,
       false, TWriteStage::RestartingAfterByteFailed,
       byteFailed + "\nПерезапуск модуля прерван: модуль не перезапущен и может оставаться в технологическом режиме"},
      {"stopped during the byte's write", {}, kByteWrite, true, TWriteStage::Finishing,
       "Конфигурация записана, но запись количества рестартов за сутки прервана; модуль не перезапущен и остался в "
       "технологическом режиме"},
      {"stopped during the byte's read-back", {}, kByteReadBack, true, TWriteStage::Finishing,
       "Конфигурация записана, но проверка записанного количества рестартов за сутки прервана; модуль не "
       "перезапущен и остался в технологическом режиме"},
      {"the service mode unanswered, stopped during the byte's write", {kServiceMode}, kByteWrite, false,
       TWriteStage::Finishing,
       "Конфигурация записана, но запись количества рестартов за сутки прервана; модуль не перезапущен и может "
       "оставаться в технологическом режиме"},
  };
  const std::string eepromWrite = MemOperationCaption(rmOpWrite) + " \"" + MemTypeName(rmMemPureEEPROM) + "\"";
  const std::string eepromRead = MemOperationCaption(rmOpRead) + " \"" + MemTypeName(rmMemPureEEPROM) + "\"";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModuleRig rig;
    rig.rm.SetTimeOutMs(300);
    rig.module.SetConfigImage(ImageOf(*NewConfig()));
    auto config = RichConfig();
    // The request under way, as its frames begin.
    Point at = kNowhere;
    rig.rm.OnAction = [&](TCustomDevice*, uint8_t, const std::string& text, int32_t, uint8_t) {
      Point now = kNowhere;
      if (text == "Переход в технологический режим") now = kServiceMode;
      if (text.rfind(eepromWrite, 0) == 0) now = kByteWrite;
      if (text.rfind(eepromRead, 0) == 0 && at >= kByteWrite) now = kByteReadBack;
      if (text.rfind("Restart", 0) == 0) now = kRestart;
      if (now == kNowhere) return;
      at = now;
      devsim::RadioModule::Faults f;
      if (c.silentAt.count(now)) f.silent = 1;
      // An answer that comes late keeps the request waiting, where the stop
      // comes.
      if (c.stopAt == now) f.answerDelay = std::chrono::milliseconds(250);
      rig.module.SetFaults(f);
    };
    bool stopped = false;
    rig.rm.ExternalWaitProc2 = [&](TCustomDevice*, TExtWaitProcParams&) {
      if (at == c.stopAt && !stopped) {
        stopped = true;
        rig.rm.Stop();
      }
    };
    std::vector<std::pair<TWriteStage, bool>> stages;
    std::string error, restartsError;
    ASSERT_TRUE(WriteModuleConfiguration(rig.rm, config, error, restartsError,
                                         [&](TWriteStage stage, bool taken) { stages.emplace_back(stage, taken); }))
        << error;
    EXPECT_TRUE(stopped);
    EXPECT_EQ(restartsError, c.restartsError);
    std::vector<std::pair<TWriteStage, bool>> expected{{TWriteStage::Checking, c.serviceModeTaken},
                                                       {TWriteStage::Finishing, c.serviceModeTaken}};
    if (c.lastStage != TWriteStage::Finishing) expected.emplace_back(c.lastStage, c.serviceModeTaken);
    EXPECT_EQ(stages, expected);
    // What the texts say outright holds.
    EXPECT_EQ(rig.module.Restarts(), 0);
    if (c.serviceModeTaken) {
      EXPECT_TRUE(rig.module.InServiceMode());
    }
    EXPECT_EQ(BytesToHexUpper(rig.module.ConfigImage()), BytesToHexUpper(ImageOf(*config)));
    rig.module.SetFaults({});
  }
}

// Each close question says of the service mode and the restarts byte only
// what is known at its stage: a module that did not take the service mode
// may stay in it, and a byte whose write was answered and whose read-back
// failed is not said to have failed to be written.
TEST(ModuleLogic, TheCloseQuestionsSayWhatIsKnown) {
  const std::string stays = "модуль не будет перезапущен и останется в технологическом режиме";
  const std::string mayStay = "модуль не будет перезапущен и может остаться в технологическом режиме";
  const std::string byteFailed = "записать количество рестартов за сутки не удалось";
  const std::string byteUnconfirmed = "записанное количество рестартов за сутки не удалось подтвердить чтением обратно";
  struct Case {
    TWriteStage stage;
    bool taken;
    std::string says, never;
  };
  const Case cases[] = {
      {TWriteStage::Writing, true, mayStay, stays},
      {TWriteStage::Writing, false, mayStay, stays},
      {TWriteStage::Checking, true, stays, mayStay},
      {TWriteStage::Checking, false, mayStay, stays},
      {TWriteStage::Finishing, true, stays, mayStay},
      {TWriteStage::Finishing, false, mayStay, stays},
      {TWriteStage::RestartingAfterByteFailed, true, stays + ", а количество рестартов", byteUnconfirmed},
      {TWriteStage::RestartingAfterByteFailed, false, mayStay + ", а количество рестартов", stays},
      {TWriteStage::RestartingAfterByteUnconfirmed, true, stays + ", а количество рестартов", byteFailed},
      {TWriteStage::RestartingAfterByteUnconfirmed, false, mayStay + ", а количество рестартов", byteFailed},
  };
  for (const Case& c : cases) {
    const std::string question = CloseDuringWriteQuestion(c.stage, c.taken);
    SCOPED_TRACE(question);
    EXPECT_NE(question.find(c.says), std::string::npos);
    EXPECT_EQ(question.find(c.never), std::string::npos);
  }
  EXPECT_EQ(CloseDuringWriteQuestion(TWriteStage::Writing, true), kCloseDuringWriteQuestion);
  EXPECT_NE(CloseDuringWriteQuestion(TWriteStage::RestartingAfterByteFailed, true).find(byteFailed), std::string::npos);
  EXPECT_NE(CloseDuringWriteQuestion(TWriteStage::RestartingAfterByteUnconfirmed, false).find(byteUnconfirmed),
            std::string::npos);
}

// The module's requests held a write of its configuration area or size.
bool ConfigAreaWritten(const devsim::RadioModule& module) {
  for (const auto& r : module.Requests())
    if (r.command.size() > 2 && static_cast<uint8_t>(r.command[0]) == 0x40 &&
        (static_cast<uint8_t>(r.command[1]) == rmMemConfig || static_cast<uint8_t>(r.command[1]) == rmMemConfigSize) &&
        static_cast<uint8_t>(r.command[2]) == rmOpWrite)
      return true;
  return false;
}

// A failed write says that the module may hold an incomplete configuration
// once any of the image went out to it, and only then: a write refused
// before (an image that does not build, a stop during the service mode, a
// line the port could not write to) left the module's configuration as it
// was.
TEST(ModuleLogic, AFailedWriteSaysWhetherTheModuleMayHoldPartOfTheImage) {
  auto tooLarge = CreateRMConfig(NewFERootSection());
  for (uint8_t id = 0; id < 17; ++id) tooLarge->GetRoot()->FindSection(0, true)->SetString(id, std::string(4000, 'a'));
  struct Case {
    const char* name;
    std::shared_ptr<IRMConfig> config;
    std::function<void(ModuleRig&)> arrange;
    bool mayHoldPart;
    const char* reason = "";  // a part of the reason the text gives
  };
  const Case cases[] = {
      {"the image does not build", tooLarge, [](ModuleRig&) {}, false},
      {"stopped during the service mode", RichConfig(),
       [](ModuleRig& rig) {
         rig.module.SetFaults(Silent(1));
         rig.rm.ExternalWaitProc2 = [&rig](TCustomDevice*, TExtWaitProcParams&) { rig.rm.Stop(); };
       },
       false},
      // The port could not write even the size, the image's first frame.
      {"the line gone before the image", RichConfig(), [](ModuleRig& rig) { rig.line.Stop(); }, false,
       "Ошибка канала передачи данных"},
      {"refused by the module",
       RichConfig(),
       [](ModuleRig& rig) {
         devsim::RadioModule::Faults denied;
         denied.status = 80;
         rig.module.SetFaults(denied);
       },
       true},
      {"the read-back of a write on a line out of step fails", RichConfig(),
       [](ModuleRig& rig) {
         // An answer nobody asked for came in a block of its own: the
         // write must confirm itself by reading back.
         rig.port.Ledger().BlockArrived();
         rig.port.Ledger().AnswerArrived(&rig.rm);
         rig.port.Ledger().BlockDelivered();
         ASSERT_TRUE(rig.port.Ledger().OutOfStep());
         rig.rm.OnAction = [&rig](TCustomDevice*, uint8_t, const std::string& text, int32_t, uint8_t) {
           if (text == "Чтение конфигурации") rig.module.SetFaults(Silent(100));
         };
       },
       true, "записанную конфигурацию не удалось прочитать обратно"},
      {"silence during the image", RichConfig(),
       [](ModuleRig& rig) {
         rig.rm.OnAction = [&rig](TCustomDevice*, uint8_t, const std::string& text, int32_t, uint8_t) {
           const std::string dataWrite = MemOperationCaption(rmOpWrite) + " \"" + MemTypeName(rmMemConfig) + "\"";
           if (text.rfind(dataWrite, 0) == 0) rig.module.SetFaults(Silent(100));
         };
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ModuleRig rig;
    rig.rm.SetTimeOutMs(300);
    const std::string before = ImageOf(*NewConfig());
    rig.module.SetConfigImage(before);
    c.arrange(rig);
    std::string error, restartsError;
    EXPECT_FALSE(WriteModuleConfiguration(rig.rm, c.config, error, restartsError));
    EXPECT_EQ(error.rfind("Не удалось записать конфигурацию: ", 0), 0u) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    const size_t said = error.find(kRMMayHoldIncompleteConfiguration);
    EXPECT_EQ(said != std::string::npos, c.mayHoldPart) << error;
    if (said != std::string::npos) {
      EXPECT_EQ(error.rfind(kRMMayHoldIncompleteConfiguration), said) << error;  // said once
    }
    EXPECT_EQ(ConfigAreaWritten(rig.module), c.mayHoldPart);
    if (!c.mayHoldPart) {
      EXPECT_EQ(rig.module.ConfigImage(), before);
    }
    EXPECT_EQ(rig.module.Restarts(), 0);
  }

  // Where the library's reason says it already, it is not said twice.
  const std::string reason = std::string("нет ответа от устройства: ") + kRMMayHoldIncompleteConfiguration;
  EXPECT_EQ(WriteFailureText({rcNoAnswer.Code, reason}, true), "Не удалось записать конфигурацию: " + reason);
  EXPECT_EQ(WriteFailureText(rcNoAnswer, true),
            std::string("Не удалось записать конфигурацию: нет ответа от устройства: ") +
                kRMMayHoldIncompleteConfiguration);
  EXPECT_EQ(WriteFailureText(rcBadParameters, false),
            "Не удалось записать конфигурацию: некорректные значения входных параметров");
}

}  // namespace
}  // namespace zem
