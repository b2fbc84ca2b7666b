// What the two controller generations do alike, or differ in by design:
// poll times and clock-change moments in their images, their record
// commands, and their image files.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/ByteText.h"
#include "controller/ControllerRig.h"
#include "controller/Zem_73002RC.h"
#include "core/HexText.h"
#include "core/ImageHex.h"

namespace zem {
namespace {

using devsim::ControllerDevice;

// One generation: its controller, and an empty image of it whose check bytes
// are right, as bytes.
struct Generation {
  const char* name;
  std::function<std::unique_ptr<TZem73002>()> make;
  size_t clockChangeAt;
  std::string (*emptyImage)();
};

// Builds an empty 7300.2 image of 4480 zero bytes. Each check byte must equal 0xFF minus the sum
// of the bytes it covers. Over all-zero bytes that is 0xFF, so the image decodes as correct.
std::string Empty73002() {
  std::string b(4480, '\0');
  b[255] = '\xFF';   // over bytes 0-254
  b[4352] = '\xFF';  // over bytes 256-4350
  return b;
}

// Builds the 768-byte RC image the same way, with its two check bytes at 255 and 687.
std::string EmptyRC() {
  std::string b(768, '\0');
  b[255] = '\xFF';  // over bytes 0-254
  b[687] = '\xFF';  // over bytes 256-686
  return b;
}

const Generation kGenerations[] = {
    {"7300.2", [] { return std::make_unique<TZem73002>(); }, 4360, Empty73002},
    {"7300.2RC", [] { return std::make_unique<TZem73002RC>(); }, 695, EmptyRC},
};

// The batches start at minutes 1, 121, …, 1321, giving twelve images per generation. The last
// batch stops at 1439, so it holds 119 poll times. Minute 0 is never written.
TEST(Generations, EveryMinuteOfADayIsWrittenAsItsPollTimeAndReadBack) {
  for (const Generation& g : kGenerations) {
    // 1439 minutes, 120 poll times an image.
    for (int first = 1; first < 1440; first += 120) {
      auto z = g.make();
      for (int i = 0; i < 120 && first + i < 1440; ++i)
        z->Eprom()->PollTimes[static_cast<size_t>(i)] = EncodeTime((first + i) / 60, (first + i) % 60, 0);
      std::string image;
      z->EncodeImage(image);
      ASSERT_EQ(z->LastResult().Code, 0) << g.name << ": " << z->LastResult().Text;
      auto back = g.make();
      back->DecodeImage(image);
      ASSERT_EQ(back->LastResult().Code, 0) << g.name << ": " << back->LastResult().Text;
      for (int i = 0; i < 120 && first + i < 1440; ++i) {
        const int minute = first + i;
        // The image is hex text, and poll time i sits at hex offset 30 + 4*i as two BCD bytes,
        // hour then minute. For example, minute 125 is 02:05, which is written as "0205".
        const std::string bcd = HexByte(static_cast<unsigned>(minute / 60 / 10 * 16 + minute / 60 % 10)) +
                                HexByte(static_cast<unsigned>(minute % 60 / 10 * 16 + minute % 10));
        EXPECT_EQ(image.substr(30 + 4 * static_cast<size_t>(i), 4), bcd) << g.name << " minute " << minute;
        // Decoded poll times are fractions of a day, so times 1440, rounded, gives back the
        // minute.
        EXPECT_EQ(std::lround(back->Eprom()->PollTimes[static_cast<size_t>(i)] * 1440), minute)
            << g.name << " minute " << minute;
      }
    }
  }
}

// The three bytes are BCD month, day and hour. Hour 0x0A or 0x1F reads as hour 0, which is still a
// valid moment. Day 0x2A or month 0x0A reads as 0, which gives no moment at all. The same happens
// for out-of-range values such as month 0x13, 30 February or hour 0x24.
TEST(Generations, ClockChangeBytesReadAsBcdValuesWhereADigitAToFMakesThatValue0) {
  struct Case {
    int month, day, hour;
    int m, d, h;  // the moment read; m = 0: none
  } cases[] = {
      {0x03, 0x25, 0x02, 3, 25, 2},  {0x03, 0x25, 0x0A, 3, 25, 0}, {0x10, 0x31, 0x1F, 10, 31, 0},
      {0x03, 0x2A, 0x02, 0, 0, 0},   {0x0A, 0x25, 0x02, 0, 0, 0},  {0x13, 0x13, 0x13, 0, 0, 0},
      {0x02, 0x30, 0x02, 0, 0, 0},   {0x03, 0x25, 0x24, 0, 0, 0},
  };
  for (const Generation& g : kGenerations) {
    for (const Case& c : cases) {
      std::string b = g.emptyImage();
      // Offset +3 lies past the last byte that either generation's second check byte covers (4350
      // and 686). That is why the empty image's check bytes stay right.
      b[g.clockChangeAt + 3] = static_cast<char>(c.month);  // moment 1, outside every check byte's cover
      b[g.clockChangeAt + 4] = static_cast<char>(c.day);
      b[g.clockChangeAt + 5] = static_cast<char>(c.hour);
      auto z = g.make();
      z->DecodeImage(BytesToHexUpper(b));
      ASSERT_EQ(z->LastResult().Code, 0) << g.name << ": " << z->LastResult().Text;
      // A moment is read in year 1999. A TDateTime of 0 stands for "no moment".
      const TDateTime want = c.m == 0 ? 0 : EncodeDateTime(1999, c.m, c.d, c.h, 0, 0);
      EXPECT_DOUBLE_EQ(z->Eprom()->WinterTime, want) << g.name << std::hex << " " << c.month << " " << c.day << " "
                                                      << c.hour;
    }
  }
}

TEST(Generations, RecordCommandsDifferWhereTheirControllersDo) {
  // The RC's base 0 answers what the 7300.2's archive answers.
  struct Case {
    const char* what;
    bool rc;
    int command;        // whose reply is replaced
    std::string reply;  // status and data
    int result;         // -2: a range error
    int code;
  } cases[] = {
      {"count 0", false, 0x04, Bytes({0, 0, 0}), -1, 0},
      {"count 0", true, 0x84, Bytes({0, 0, 0}), 0, 1},
      {"count 1", false, 0x04, Bytes({0, 1, 0}), 0, 0},
      {"count 1", true, 0x84, Bytes({0, 1, 0}), 0, 0},
      {"short count", false, 0x04, Bytes({0, 1}), 0, 1},
      {"short count", true, 0x84, Bytes({0, 1}), 0, 1},
      {"short search reply", false, 0x0D, Bytes({0, 5}), -1, 0},
      {"short search reply", true, 0x8D, Bytes({0, 5}), -2, 0},
      {"search", false, 0x0D, Bytes({0, 5, 1}), 261, 0},
      {"search", true, 0x8D, Bytes({0, 5, 1}), 261, 0},
  };
  // Both rigs are built against the same model, but only the one for the case's generation is sent
  // the request.
  for (const Case& c : cases) {
    const auto model = c.rc ? ControllerDevice::Model::k73002RC : ControllerDevice::Model::k73002;
    RigOf<TZem73002RC> rc(model, true);
    RigOf<TZem73002> plain(model, true);
    // Binding through the base type lets one run lambda serve both generations.
    TZem73002& z = c.rc ? static_cast<TZem73002&>(rc.zem) : plain.zem;
    (c.rc ? rc.sim : plain.sim).SetReplyOverride(static_cast<uint8_t>(c.command), c.reply);
    // Gives the RC a periodic base 0. Per the note above, the RC's record commands go to that
    // base, standing in for the 7300.2's archive.
    rc.zem.Eprom()->Bases[0] = {kBasePeriodic, 0, 0, 5};
    const bool search = c.command == 0x0D || c.command == 0x8D;
    const auto run = [&] { return search ? z.FindRecord(EncodeDateTime(2024, 3, 7, 14, 5, 0)) : z.ReadMaxRecords(); };
    // On the RC, a search reply too short for its two data bytes throws instead of returning. The
    // case then ends without checking a result.
    if (c.result == -2) {
      EXPECT_THROW(run(), std::out_of_range) << c.what << (c.rc ? " RC" : "");
      continue;
    }
    // A search reply's data bytes 05 01 are read low byte first, giving 0x0105 = 261. A count of 1
    // reads as 0. On the 7300.2, a count of 0 reads as -1 with no error, while the RC reports it
    // as an error.
    EXPECT_EQ(run(), c.result) << c.what << (c.rc ? " RC" : "");
    EXPECT_EQ(z.LastResult().Code, c.code) << c.what << (c.rc ? " RC" : "");
    if (c.code != 0 && !search) {
      EXPECT_EQ(z.LastResult().Text, "некорректное количество записей") << c.what;
    }
  }
}

class ImageFiles : public ::testing::Test {
 protected:
  // Each process gets its own directory under the test temp dir, and it is removed after every
  // test.
  void SetUp() override {
    dir_ = std::filesystem::path(::testing::TempDir()) / ("image_files_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(ImageFiles, AreReadFromPlainFilesOnlyAndUpToTheImageSize) {
  const std::string fifo = (dir_ / "fifo").string();
  // The FIFO has no writer, so opening it for reading would block. The loader must refuse anything
  // that is not a plain file, and a refusal must leave the image object untouched.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const Generation& g : kGenerations) {
    // A FIFO with no writer would block the loader for ever.
    auto z = g.make();
    z->Eprom()->SerialNumber = 0x1111;
    z->LoadImageFromFile(fifo);
    EXPECT_EQ(z->LastResult().Text, "Ошибка чтения файла!") << g.name;
    EXPECT_EQ(z->Eprom()->SerialNumber, 0x1111) << g.name;

    // A longer file gives its start.
    std::string b = g.emptyImage();
    // Bytes 0 and 1 hold serial 0x1234, low byte first. Their sum, 0x34 + 0x12 = 0x46, is taken
    // off check byte 255 to keep it right. The 20000 trailing 0x5A bytes lie beyond the image size
    // and must be ignored.
    b[0] = 0x34;
    b[1] = 0x12;
    b[255] = static_cast<char>(static_cast<uint8_t>(b[255]) - 0x46);
    const std::string name = (dir_ / "long.bin").string();
    std::ofstream(name, std::ios::binary | std::ios::trunc) << b + std::string(20000, '\x5A');
    z->LoadImageFromFile(name);
    EXPECT_EQ(z->LastResult().Code, 0) << g.name << ": " << z->LastResult().Text;
    EXPECT_EQ(z->Eprom()->SerialNumber, 0x1234) << g.name;

    // A file that does not exist gets the same read error as the FIFO.
    z->LoadImageFromFile((dir_ / "missing.bin").string());
    EXPECT_EQ(z->LastResult().Text, "Ошибка чтения файла!") << g.name;
  }
}

TEST(Generations, SpeedAndFrameNamesOfThe73002) {
  // Both name tables are compared whole, so their order is part of what is checked.
  const std::vector<std::string> speeds(std::begin(kSpeedNames), std::end(kSpeedNames));
  EXPECT_EQ(speeds, (std::vector<std::string>{"57600", "28800", "19200", "9600", "4800", "2400", "1200", "600", "300",
                                              "150", "110", "100", "75", "50"}));
  const std::vector<std::string> frames(std::begin(kFrameNames), std::end(kFrameNames));
  EXPECT_EQ(frames, (std::vector<std::string>{"8N1", "8O1", "8E1"}));
}

}  // namespace
}  // namespace zem
