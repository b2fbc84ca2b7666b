// The 7300.2RC controller's configuration image: reading it from the
// controller section by section, decoding it with its checks, encoding it
// back, writing it, and keeping it in a file.

#include <algorithm>
#include <cmath>
#include <iterator>
#include <stdexcept>

#include "controller/Zem_73002RC.h"
#include "core/HexText.h"
#include "core/ImageFields.h"
#include "core/Mathem.h"

namespace zem {

namespace {

// Bytes 712 to 767 hold the start-up text when the image has no start-up
// section.
constexpr int kInitTextAt = 712;
// The inline start-up text has room for 768 - 712 = 56 bytes.
constexpr size_t kInitTextMax = kRCHeaderSize - kInitTextAt;

// These texts are set with rcError code when a check fails; kBadBaseSum and kBadBase get the base
// number appended.
const char* const kBadHeaderSum = "Неверная контрольная сумма конфигурации";
const char* const kBadListSum = "Неверная контрольная сумма списка адаптеров";
const char* const kBadBasesSum = "Неверная контрольная сумма описателей баз";
const char* const kBadBaseSum = "Неверная контрольная сумма описателя базы №";
const char* const kBadRoutesSum = "Неверная контрольная сумма описателей маршрутов";
const char* const kBadRoutes = "Ошибка в описании маршрутов";
const char* const kBadModemSum = "Неверная контрольная сумма описателя инициализации модема";
const char* const kBadModem = "Ошибка в описании инициализации модема";
const char* const kBadSender = "Ошибка в описании рассылки";
const char* const kBadSize = "Неверный размер конфигурации";
const char* const kBadPlacement = "Разделы конфигурации перекрываются или выходят за пределы образа";
const char* const kInitTextTooLong = "Слишком длинный текст инициализации модема";
const char* const kBadBase = "Ошибка в описании базы №";
const char* const kBadPollTime = "Время опроса не помещается в конфигурацию";

// Sum of count bytes modulo 256. The adapter list plus its check byte must total 255.
int Sum(std::string_view image, size_t from, size_t count) {
  return static_cast<int>(image_fields::HexByteSum(image, from, count) % 256);
}
// Whether the check byte at `at` completes the bytes from..from+count-1 to
// 255 modulo 256.
bool CheckByteOk(std::string_view image, size_t from, size_t count, size_t at) {
  return ImageByteOrZero(image, at) == image_fields::CheckByte(image_fields::HexByteSum(image, from, count));
}

using image_fields::ToBcd;

// Writes into hex text at byte position n; only the low 8 (Put) or 16 (PutWord) bits of v are
// kept.
void Put(std::string& image, size_t n, uint32_t v) { WriteImageByte(image, n, v & 0xFF); }
void PutWord(std::string& image, size_t n, uint32_t v) { WriteImageWord(image, n, v & 0xFFFF); }
// Writes the check byte that makes the covered bytes plus itself pass CheckByteOk, so it must come
// after every byte it covers.
void PutCheck(std::string& image, size_t from, size_t count, size_t at) {
  Put(image, at, image_fields::CheckByte(image_fields::HexByteSum(image, from, count)));
}

// Clock-change moments 0 and 1: month, day, hour at 695 + 3i.
constexpr size_t kRCClockChangeAt = 695;

// Poll times are fractions of a day written as BCD hours and minutes. An
// entry of valid digits is a time even past a day (25 00 is 25:00), so that
// writing the image back keeps it; minutes of 60 or more carry into the
// hours (23 60 is 24:00 and goes back as 24 00). One that is not BCD is
// none (-1).
void DecodePollTimes(std::string_view image, TZem73002RCEprom& e) {
  // There are 120 two-byte entries in bytes 15-254, ending just before the header check byte at
  // 255. PollTimeCount becomes one past the last entry above zero, so a 00:00 entry is not
  // counted.
  e.PollTimeCount = 0;
  for (int i = 0; i < 120; ++i) {
    const int hb = ImageByteOrZero(image, 15 + 2 * i), mb = ImageByteOrZero(image, 16 + 2 * i);
    double& t = e.PollTimes[static_cast<size_t>(i)];
    // FF FF marks an empty slot.
    if (hb == 0xFF && mb == 0xFF) {
      t = -1;
    } else {
      const int h = image_fields::FromBcd(hb), m = image_fields::FromBcd(mb);
      if (h < 0 || m < 0) t = -1;
      else if (h == 0 && m == 0) t = 0.0;
      else t = (h * 60 + m) / 1440.0 + 1E-9;
    }
    if (t > 0) e.PollTimeCount = i + 1;
  }
}

// The hours and minutes a poll time above 0 is written with: the whole
// minutes nearest to it (a time set to the minute is never written a minute
// early), so past a day too. False when the hours take more than two digits.
bool PollTimeDigits(double t, int& hours, int& minutes) {
  // The time is rounded to whole minutes, and below 6000 minutes the hours fit two BCD digits.
  // 8:30 gives 510, which is 8 and 30; 25:00 gives 1500, which is 25 and 0.
  const double whole = std::round(t * 1440);
  if (!(whole < 100 * 60)) return false;
  const int all = static_cast<int>(whole);
  hours = all / 60;
  minutes = all % 60;
  return true;
}

void EncodePollTimes(std::string& image, const TZem73002RCEprom& e) {
  for (int i = 0; i < 120; ++i) {
    const double t = e.PollTimes[static_cast<size_t>(i)];
    int hh = 0, mm = 0;
    if (t > 0 && PollTimeDigits(t, hh, mm)) {
      Put(image, 15 + 2 * i, ToBcd(hh));
      Put(image, 16 + 2 * i, ToBcd(mm));
    } else {
      // A time of zero or none is written as 00 00 in slot 0 and as FF FF in every other slot.
      const int v = i == 0 ? 0 : 0xFF;
      Put(image, 15 + 2 * i, v);
      Put(image, 16 + 2 * i, v);
    }
  }
}

// Only modes 1 and 2 keep a programme; any other mode byte resets the whole descriptor. The
// address is three bytes at 641, low first. The length word at 644 counts units of 5 bytes, so a
// word of 20 means 100 bytes.
void DecodeProgrammDesc(std::string_view image, TProgrammDesc& p) {
  p.ProgMode = ImageByteOrZero(image, 640);
  if (p.ProgMode != 1 && p.ProgMode != 2) {
    p = TProgrammDesc{};
    return;
  }
  p.ProgAddress = ImageByteOrZero(image, 641) + 256 * ImageByteOrZero(image, 642) + 65536 * ImageByteOrZero(image, 643);
  p.ProgLength = ImageWordOrZero(image, 644) * 5;
  p.Param646 = ImageByteOrZero(image, 646);
  p.Param647 = ImageByteOrZero(image, 647);
  p.Param648 = ImageWordOrZero(image, 648);
  p.Param650 = ImageByteOrZero(image, 650);
  p.Param651 = ImageWordOrZero(image, 651);
  const int f = ImageByteOrZero(image, 653);
  // Either bit of 0x90 sets ProgFlag90, and the encoder writes both bits back, so a byte holding
  // only 0x10 returns as 0x90.
  p.ProgFlag90 = (f & 0x90) != 0;
  p.ProgFlag0 = (f & 1) != 0;
  p.ProgFlag1 = (f & 2) != 0;
  p.ProgFlag2 = (f & 4) != 0;
  p.ProgFlag3 = (f & 8) != 0;
  const size_t end = 2 * (static_cast<size_t>(p.ProgAddress) + static_cast<size_t>(p.ProgLength));
  p.ProgText.clear();
  // The text is taken from the image only in mode 2 and only when the image reaches the
  // programme's end; a mode 1 programme lies in Flash and is read by ReadProgramm.
  if (p.ProgMode == 2 && image.size() >= end)
    p.ProgText = std::string(image.substr(2 * p.ProgAddress, 2 * p.ProgLength));
}

void EncodeProgrammDesc(std::string& image, const TProgrammDesc& p) {
  Put(image, 640, p.ProgMode);
  Put(image, 641, p.ProgAddress);
  Put(image, 642, p.ProgAddress >> 8);
  Put(image, 643, p.ProgAddress >> 16);
  PutWord(image, 644, p.ProgLength / 5);
  Put(image, 646, p.Param646);
  Put(image, 647, p.Param647);
  PutWord(image, 648, p.Param648);
  Put(image, 650, p.Param650);
  PutWord(image, 651, p.Param651);
  Put(image, 653, (p.ProgFlag90 ? 0x90 : 0) | (p.ProgFlag0 ? 1 : 0) | (p.ProgFlag1 ? 2 : 0) | (p.ProgFlag2 ? 4 : 0) |
                      (p.ProgFlag3 ? 8 : 0));
  // ProgText is hex, two characters per byte. ImageRefusal has already limited it to 2 x
  // ProgLength even hex digits, so it stays inside the programme's place.
  if (p.ProgMode == 2 && !p.ProgText.empty())
    image.replace(2 * static_cast<size_t>(p.ProgAddress), p.ProgText.size(), p.ProgText);
}

// The 48-byte block of base k starts at 256 + 48k. Byte 0 is the type; byte 1 holds the memory
// type (low nibble) and the extra size (high nibble); bytes 2-4 the start address; byte 5 the
// first and end date fields (high and low nibble); then words for length, maximum and buffer; then
// poll count, period code, adapter count, a 32-byte bitmap at 15-46, and the check byte at 47.
void DecodeBase(std::string_view image, int k, TArchiveBaseDesc& d) {
  const size_t o = 256 + kRCBaseBlockSize * static_cast<size_t>(k);
  d.BaseType = static_cast<uint8_t>(ImageByteOrZero(image, o));
  const int mem = ImageByteOrZero(image, o + 1);
  d.MemoryType = static_cast<uint8_t>(mem & 0x0F);
  d.ExtraSize = static_cast<uint32_t>(mem >> 4);
  d.StartAddress = static_cast<uint32_t>(ImageByteOrZero(image, o + 2) + 256 * ImageByteOrZero(image, o + 3) + 65536 * ImageByteOrZero(image, o + 4));
  const int df = ImageByteOrZero(image, o + 5);
  d.DateEnd = static_cast<uint8_t>(df & 0x0F);
  d.DateFirst = static_cast<uint8_t>(df >> 4);
  d.RecordLength = static_cast<uint32_t>(ImageWordOrZero(image, o + 6));
  d.MaxRecords = static_cast<uint32_t>(ImageWordOrZero(image, o + 8));
  d.BufferAddress = static_cast<uint32_t>(ImageWordOrZero(image, o + 10));
  d.PollCount = static_cast<uint8_t>(ImageByteOrZero(image, o + 12));
  d.PeriodCode = static_cast<uint8_t>(ImageByteOrZero(image, o + 13));
  d.AdapterCount = static_cast<uint8_t>(ImageByteOrZero(image, o + 14));
  for (size_t j = 0; j < d.AdapterSet.size(); ++j) d.AdapterSet[j] = static_cast<uint8_t>(ImageByteOrZero(image, o + 15 + j));
}

// Every value must fit its field: nibbles to 15, the start address to 24 bits, words to 16 bits.
// The byte-wide members always fit.
bool BaseFits(const TArchiveBaseDesc& d) {
  return d.MemoryType <= 15 && d.ExtraSize <= 15 && d.StartAddress <= 0xFFFFFF && d.DateEnd <= 15 &&
         d.DateFirst <= 15 && d.RecordLength <= 0xFFFF && d.MaxRecords <= 0xFFFF && d.BufferAddress <= 0xFFFF;
}

void EncodeBase(std::string& image, int k, const TArchiveBaseDesc& d) {
  const size_t o = 256 + kRCBaseBlockSize * static_cast<size_t>(k);
  Put(image, o, d.BaseType);
  Put(image, o + 1, d.MemoryType | (d.ExtraSize << 4));
  Put(image, o + 2, d.StartAddress);
  Put(image, o + 3, d.StartAddress >> 8);
  Put(image, o + 4, d.StartAddress >> 16);
  Put(image, o + 5, ((d.DateFirst << 4) & 0xF0) + (d.DateEnd & 0x0F));
  PutWord(image, o + 6, d.RecordLength);
  PutWord(image, o + 8, d.MaxRecords);
  PutWord(image, o + 10, d.BufferAddress);
  Put(image, o + 12, d.PollCount);
  Put(image, o + 13, d.PeriodCode);
  Put(image, o + 14, d.AdapterCount);
  for (size_t j = 0; j < d.AdapterSet.size(); ++j) Put(image, o + 15 + j, d.AdapterSet[j]);
}

// A position at which the routes or the start-up section may lie.
bool AllowedPosition(const TZem73002RCEprom& e, int n, long long p) {
  // p must lie at or past the end of the n entries (768 + 32n) and no further than the EPROM size
  // in bytes. Two adapters and 18 KB allow 832 to 18432.
  return p >= kRCHeaderSize + kRCEntrySize * n && p <= static_cast<long long>(e.EPROMSize) * 1024;
}

}  // namespace

// ------------------------------------------------------------------ decoding

void TZem73002RC::DecodeImage(const std::string& AImage) {
  SetResult(rcOK);
  std::string_view image = AImage;
  // The text holds two characters per byte. Anything past the 18432-byte image is ignored; less
  // than the 768-byte header is refused.
  if (image.size() > 2 * static_cast<size_t>(kRCImageSize)) image = image.substr(0, 2 * kRCImageSize);
  if (image.size() < 2 * static_cast<size_t>(kRCHeaderSize)) {
    SetResult(rcError.Code, kBadSize);
    return;
  }
  // A decoding that stops halfway must leave the image object as it was.
  auto fresh = std::make_unique<TZem73002RCEprom>();
  // The copy starts from the current object, so fields the decoder does not set keep their values.
  fresh->Assign(*Eprom());
  if (DecodeInto(image, *fresh)) Eprom()->Assign(*fresh);
}

bool TZem73002RC::DecodeInto(std::string_view img, TZem73002RCEprom& e) {
  // The header check covers bytes 0-254 with its check byte at 255.
  if (!CheckByteOk(img, 0, 255, 255)) {
    SetResult(rcError.Code, kBadHeaderSum);
    return false;
  }
  e.SerialNumber = static_cast<uint16_t>(ImageWordOrZero(img, 0));
  e.NetworkNumber = static_cast<uint8_t>(ImageByteOrZero(img, 2));
  // Bytes 12, 13 and 703 share one packing: speed or code in the low nibble, format in bits 4-5,
  // flag in bit 7. 0x96 gives 6, format 1, flag 1.
  const int link = ImageByteOrZero(img, 12);
  e.LinkSpeed = static_cast<uint8_t>(link & 0x0F);
  e.LinkFlag = (link >> 7) & 1;
  e.LinkFormat = (link >> 4) & 3;
  const int rcDealer = ImageByteOrZero(img, 13);
  e.RCDealerCode = rcDealer & 0x0F;
  e.RCDealerFlag = (rcDealer >> 7) & 1;
  e.RCDealerFormat = (rcDealer >> 4) & 3;
  const int dealer = ImageByteOrZero(img, 703);
  // Bit 6 of byte 703 forces dealer code 5. The encoder never writes bit 6, so such a byte comes
  // back as 0x05.
  if (dealer & 0x40) {
    e.DealerCode = 5;
    e.DealerFlag = 0;
    e.DealerFormat = 0;
  } else {
    e.DealerCode = dealer & 0x0F;
    e.DealerFlag = (dealer >> 7) & 1;
    e.DealerFormat = (dealer >> 4) & 3;
  }
  // Upper-address words become sizes in KB: word 71 gives 72 x 256 / 1024 = 18 KB, and
  // KBToUpperAddress(18) gives 71 again.
  e.RAMSize = TZem73002RCEprom::UpperAddressToKB(ImageWordOrZero(img, 3));
  e.EPROMSize = TZem73002RCEprom::UpperAddressToKB(ImageWordOrZero(img, 5));
  e.FlashSize = TZem73002RCEprom::UpperAddressToKB(ImageWordOrZero(img, 7));
  e.SummerTime = image_fields::ReadClockChange(img, kRCClockChangeAt);
  e.WinterTime = image_fields::ReadClockChange(img, kRCClockChangeAt + image_fields::kClockChangeBytes);
  // Word 10 keeps the code in its low nibble, and the rest times 800 as the time: 0x35 gives 2400
  // and code 5. The encoder divides by 800, so other times round down.
  const int field10 = ImageWordOrZero(img, 10);
  e.Field10Time = (field10 >> 4) * 800;
  e.Field10Code = field10 & 15;

  const int n = ImageByteOrZero(img, 14);
  if (n > MaxAdapters()) {
    SetResult(rcImageAdapterCount);
    return false;
  }
  e.AdapterCount = static_cast<uint8_t>(n);
  const size_t listEnd = kRCHeaderSize + kRCEntrySize * static_cast<size_t>(n);
  // Bytes 768 through 768 + 32n must sum to 255, with the check byte as the last of them, and the
  // text must reach that byte. With no adapters there is no list check.
  if (n > 0 && (2 * (listEnd + 1) > img.size() || Sum(img, kRCHeaderSize, listEnd + 1 - kRCHeaderSize) != 255)) {
    SetResult(rcError.Code, kBadListSum);
    return false;
  }
  // This check covers bytes 256-686 with its byte at 687: the base blocks and the descriptor bytes
  // up to the routes' place.
  if (!CheckByteOk(img, 256, 431, 687)) {
    SetResult(rcError.Code, kBadBasesSum);
    return false;
  }
  e.WatchDog = ImageWordOrZero(img, 672);
  // A zero byte means daily restart is on; the encoder writes 0 for true.
  e.DailyRestart = ImageByteOrZero(img, 674) == 0;
  e.TechOutput = (ImageByteOrZero(img, 654) & 1) == 1;
  DecodePollTimes(img, e);
  // Routes come before the adapters, because an adapter on a route takes its channel from the
  // route's first variant.
  DecodeRoutesSection(img, e);

  // The entries are rebuilt from the image, replacing the ones copied from the current object.
  e.ClearAdapters();
  for (int i = 0; i < n; ++i) DecodeAdapterEntry(img, e, i);

  // Byte 9 counts the used bases; blocks from that count on are unused. A block that fails its
  // check becomes unused and is marked in BaseFailed; decoding goes on, and the result keeps the
  // last failure.
  const int bases = ImageByteOrZero(img, 9);
  for (int k = 0; k < 8; ++k) {
    TArchiveBaseDesc& d = e.Bases[static_cast<size_t>(k)];
    e.BaseFailed[static_cast<size_t>(k)] = false;
    if (k >= bases) {
      d.BaseType = kBaseUnused;
      continue;
    }
    const size_t o = 256 + kRCBaseBlockSize * static_cast<size_t>(k);
    if (!CheckByteOk(img, o, 47, o + 47)) {
      SetResult(rcError.Code, kBadBaseSum + std::to_string(k));
      d.BaseType = kBaseUnused;
      e.BaseFailed[static_cast<size_t>(k)] = true;
      continue;
    }
    DecodeBase(img, k, d);
  }

  // Byte 704: the modem is present only with all of 0x0D set; 0x20 flags a start-up section, 0x10
  // and 0x02 are options, and the top two bits give the mode. 0x6D is present, with a section,
  // mode 1.
  const int v = ImageByteOrZero(img, 704);
  e.ModemPresent = (v & 0x0D) == 0x0D;
  e.ModemOption10 = (v & 0x10) != 0;
  const bool sectionFlagged = e.ModemPresent && (v & 0x20) != 0;
  e.ModemInitPresent = sectionFlagged;
  if (e.ModemPresent) {
    e.ModemMode = v >> 6;
    e.ModemParam705 = ImageByteOrZero(img, 705);
    e.ModemParam706 = ImageByteOrZero(img, 706);
    // Times are kept in units of 50 ms: a byte of 4 is 200 ms.
    e.ModemTime707 = ImageByteOrZero(img, 707) * 50;
    e.ModemTime708 = ImageByteOrZero(img, 708) * 50;
    if (sectionFlagged) {
      const int r = DecodeModemInitSection(img, e);
      // Only a start-up section that does not parse stops the decoding; a missing one or one with
      // a wrong check byte just clears ModemInitPresent.
      if (r < 0) return false;
      e.ModemInitPresent = r > 0;
    }
    e.ModemOption02 = (v & 0x02) != 0;
  } else {
    e.ModemParam714 = 0;
    e.ModemOption02 = false;
  }
  if (sectionFlagged) {
    // Bytes 709-713 hold the section's place.
    e.InitParam = 10;
    e.InitTime = 50;
    e.InitText.clear();
  } else {
    // Without a section: byte 709 is the parameter, byte 710 the time in 50 ms units, byte 711 the
    // text length (capped at 56), and the text starts at byte 712.
    e.InitParam = ImageByteOrZero(img, 709);
    e.InitTime = ImageByteOrZero(img, 710) * 50;
    const size_t t = std::min<size_t>(static_cast<size_t>(ImageByteOrZero(img, 711)), kInitTextMax);
    e.InitText = HexToBytesLoose(img.substr(2 * kInitTextAt, 2 * t));
  }

  DecodeProgrammDesc(img, e.Programm);
  DecodeSender(img, e.Sender);
  if (e.Sender.Enabled > 0 && !DecodeSenderBlock(img, e.Sender)) {
    SetResult(rcError.Code, kBadSender);
    return false;
  }
  // The password takes seven bytes, 688-694, as 14 hex characters.
  e.Password = TZem73002Eprom::DecodeAccessPassword(HexToBytesLoose(img.substr(2 * 688, 14)));
  const int correction = static_cast<int>(ReadValueAt(img, 701, kFormatBcdLE, 2));
  // The two BCD bytes give 0-9999, and values above 5000 stand for negatives: 9990 is -10.
  e.ClockCorrection = correction > 5000 ? correction - 10000 : correction;
  return true;
}

// The place is the word at 683 and the length the word at 685. A length of 0 or a place out of
// range leaves the routes cleared with no error. A wrong check sets kBadRoutesSum, and a parse
// failure sets kBadRoutes; neither stops DecodeInto.
void TZem73002RC::DecodeRoutesSection(std::string_view img, TZem73002RCEprom& e) {
  if (e.Routes) e.Routes->Clear();
  const int p = ImageWordOrZero(img, 683), l = ImageWordOrZero(img, 685);
  const size_t bytes = img.size() / 2;
  if (l == 0 || static_cast<size_t>(p) > bytes || !AllowedPosition(e, e.AdapterCount, p)) return;
  // The section's last byte is its check byte over the l - 1 bytes before it.
  if (static_cast<size_t>(p) + static_cast<size_t>(l) > bytes || !CheckByteOk(img, p, l - 1, p + l - 1)) {
    SetResult(rcError.Code, kBadRoutesSum);
    return;
  }
  if (!e.Routes) e.Routes = std::make_unique<TZemRoutes>(p);
  e.Routes->Position = p;
  if (!e.Routes->Parse(img)) SetResult(rcError.Code, kBadRoutes);
}

// The place is the word at 710 and the length the word at 712; the same object is reused when one
// exists.
int TZem73002RC::DecodeModemInitSection(std::string_view img, TZem73002RCEprom& e) {
  const int p = ImageWordOrZero(img, 710), l = ImageWordOrZero(img, 712);
  if (!AllowedPosition(e, e.AdapterCount, p)) return 0;
  if (l == 0 || 2 * (static_cast<size_t>(p) + static_cast<size_t>(l)) > img.size() ||
      !CheckByteOk(img, p, l - 1, p + l - 1)) {
    SetResult(rcError.Code, kBadModemSum);
    return 0;
  }
  if (e.ModemStartup) e.ModemStartup->Clear();
  else e.ModemStartup = std::make_unique<TModemInitialization>(p);
  e.ModemStartup->Position = p;
  // A section of no variants (00 and its check byte) is well formed: the
  // section is there.
  if (e.ModemStartup->Parse(img) == TModemInitialization::TParseResult::Damaged) {
    SetResult(rcError.Code, kBadModem);
    return -1;
  }
  // Byte 715 has no use: the encoder writes byte 714 alone.
  e.ModemParam714 = ImageByteOrZero(img, 714);
  return 1;
}

// A 32-byte entry at 768 + 32i: type 0, address 1, channel 2, speed 3, timeout 4, attempts 5,
// settings text from 6, parameter mask at 27-31.
void TZem73002RC::DecodeAdapterEntry(std::string_view img, TZem73002RCEprom& e, int i) {
  const size_t at = kRCHeaderSize + kRCEntrySize * static_cast<size_t>(i);
  const int code = ImageByteOrZero(img, at);
  std::unique_ptr<TCustomAdapter> made = CreateAdapter(RCAdapterClassByType(static_cast<uint8_t>(code)), &e);
  made->Attributes.TypeCode = static_cast<uint8_t>(code);
  auto* a = dynamic_cast<TZem73002SeriesAdapter*>(made.get());
  // Entries are decoded in order, so inserting at min(i, size) appends them in list order.
  e.Adapters.insert(e.Adapters.begin() + std::min<size_t>(static_cast<size_t>(i), e.Adapters.size()), std::move(made));
  // An adapter not of the series class keeps only its type code.
  if (!a) return;
  a->Address = static_cast<uint8_t>(ImageByteOrZero(img, at + 1));
  a->PollTimeout = static_cast<TZem73002SeriesAdapter::TPollTimeout>(ImageByteOrZero(img, at + 4));
  const int attempts = ImageByteOrZero(img, at + 5);
  a->PollAttempts = static_cast<uint8_t>(attempts & 15);
  a->SpeedFlag = static_cast<uint8_t>((attempts >> 7) & 1);
  const int c = ImageByteOrZero(img, at + 2);
  const int kind = c & 7;
  // Kinds 4 and 5 mean a route. Its index is bits 3-7 of the channel byte plus bits 5-6 of the
  // attempts byte, and kind 5 adds 128. Channel byte 0x1C with attempts 0x23 gives 3 + 32 = 35.
  if (kind == 4 || kind == 5) {
    a->RouteIndex = (c >> 3) | (attempts & 0x60);
    if (kind == 5) a->RouteIndex += 128;
    a->ChannelGroup = 0;
    a->Channel = 0;
    a->SubChannel = 0;
    if (e.HasRoutes() && a->RouteIndex < e.Routes->RouteCount()) {
      // A route without variants keeps the adapter on it, on channel 0.
      const TZemRouteArray& variants = e.Routes->Routes[static_cast<size_t>(a->RouteIndex)].Variants;
      if (!variants.empty()) {
        a->Channel = static_cast<uint8_t>(variants[0].Channel);
        a->SubChannel = variants[0].SubChannel;
      }
    } else {
      // An index with no route behind it becomes -1, which the encoder writes as a direct channel.
      a->RouteIndex = -1;
    }
  } else if (kind == 6) {
    a->Channel = 6;
    a->ChannelGroup = c >> 3;
    a->SubChannel = 0;
  } else {
    a->Channel = static_cast<uint8_t>(kind);
    a->ChannelGroup = (c & 0x3F) >> 3;
    a->SubChannel = c >> 6;
  }
  // Speed byte: code in the low nibble, frame format in bits 4-5, line format in bits 6-7.
  const int speed = ImageByteOrZero(img, at + 3);
  a->SpeedCode = static_cast<uint8_t>(speed & 15);
  a->FrameFormat = (speed & 0x30) >> 4;
  a->LineFormat = (speed & 0xC0) >> 6;
  a->UnselectAll();
  // The field mask has bits for parameters 0 to 39 only.
  for (int j = 0; j < 40 && j < a->ParameterCount; ++j)
    a->Parameters[static_cast<size_t>(j)].Selected = ((ImageByteOrZero(img, at + 27 + j / 8) >> (j % 8)) & 1) != 0;
  // The settings are normalised to uppercase hex and padded with '0' to their fixed length.
  a->SettingsText = BytesToHexUpper(HexToBytesLoose(img.substr(2 * (at + 6), kSettingsTextLength)));
  a->SettingsText.resize(kSettingsTextLength, '0');
  // Type codes up to 98 get the address appended to their name.
  if (code <= 98) a->Attributes.Name += " №" + std::to_string(a->GetAddress());
}

// ------------------------------------------------------------------ encoding

std::string TZem73002RC::ImageRefusal(std::string& text) {
  TZem73002RCEprom& e = *Eprom();
  const size_t n = e.Adapters.size();
  // More adapters than the controller holds would be written and then
  // refused when read back.
  if (n > MaxAdapters()) return rcImageAdapterCount.Text;
  // The check byte after the entries counts as part of the list only when there are adapters.
  const int listEnd = kRCHeaderSize + kRCEntrySize * static_cast<int>(n) + (n > 0 ? 1 : 0);

  for (double t : e.PollTimes) {
    int hh = 0, mm = 0;
    if (t > 0 && !PollTimeDigits(t, hh, mm)) return kBadPollTime;
  }

  // Bases: one that failed its check would renumber the ones after it.
  for (size_t k = 0; k < 8; ++k) {
    const TArchiveBaseDesc& d = e.Bases[k];
    if (d.BaseType != kBaseUnused && !BaseFits(d)) return kBadBase + std::to_string(k);
    // The encoder packs used bases into consecutive blocks, so a failed block followed by any used
    // base would shift that base's number.
    if (!e.BaseFailed[k] || d.BaseType != kBaseUnused) continue;
    for (size_t j = k + 1; j < 8; ++j)
      if (e.Bases[j].BaseType != kBaseUnused) return kBadBaseSum + std::to_string(k);
  }

  // The sections, each [start, end), in image order.
  struct Span {
    long long start, end;
  };
  // Span 0 covers the header and list; the EPROM limit below is not applied to it.
  std::vector<Span> spans{{0, listEnd}};
  long long next = listEnd;
  if (e.HasRoutes()) {
    e.Routes->Position = listEnd;
    if (!AllowedPosition(e, static_cast<int>(n), listEnd)) return kBadPlacement;
    if (!e.Routes->CanSerialize(text)) return kBadRoutes;
    next += e.Routes->Size();
    spans.push_back({listEnd, next});
  }
  if (e.ModemPresent) {
    if (e.ModemInitPresent) {
      if (!e.ModemStartup) e.ModemStartup = std::make_unique<TModemInitialization>(static_cast<int32_t>(next));
      // The probe serialises into a copy of text, and the position is restored afterwards, so only
      // EncodeImage moves the section.
      const int32_t saved = e.ModemStartup->Position;
      e.ModemStartup->Position = static_cast<int32_t>(next);
      const bool fits = e.ModemStartup->Size() > 0 && AllowedPosition(e, static_cast<int>(n), next);
      std::string probe = text;
      const bool ok = fits && e.ModemStartup->Serialize(probe);
      e.ModemStartup->Position = saved;
      // An empty section or a forbidden place answers kBadPlacement; a failed serialisation
      // answers kBadModem.
      if (!ok) return fits ? kBadModem : kBadPlacement;
      spans.push_back({next, next + e.ModemStartup->Size()});
    } else {
      if (e.InitText.size() > kInitTextMax) return kInitTextTooLong;
      // The parameter and the time in 50 ms units must each fit a byte.
      if (e.InitParam < 0 || e.InitParam > 255 || e.InitTime < 0 || e.InitTime / 50 > 255) return kBadModem;
    }
  }
  if (e.SenderEnabled()) {
    const long long block = e.Sender.BlockPosition;
    const long long blockEnd = block + SenderBlockSize(e.Sender);
    spans.push_back({block, blockEnd});
    // The alarm records lie right after the sender block.
    if (e.Sender.HasAlarms)
      spans.push_back({blockEnd, blockEnd + static_cast<long long>(kAlarmRecordSize) * SenderAlarmCount(e.Sender)});
  }
  if (e.ProgrammPresent()) {
    const TProgrammDesc& p = e.Programm;
    // The address must fit 24 bits, and the length must be a multiple of 5 whose fifth fits a
    // word.
    if (p.ProgAddress < 0 || p.ProgAddress > 0xFFFFFF || p.ProgLength < 0 || p.ProgLength / 5 > 0xFFFF ||
        p.ProgLength % 5 != 0)
      return kBadPlacement;
    if (p.ProgMode == 2) {
      if (p.ProgText.size() > 2 * static_cast<size_t>(p.ProgLength) || p.ProgText.size() % 2 != 0 ||
          !std::all_of(p.ProgText.begin(), p.ProgText.end(), [](char c) { return IsHexDigit(c); }))
        return kBadPlacement;
      if (p.ProgLength > 0) spans.push_back({p.ProgAddress, static_cast<long long>(p.ProgAddress) + p.ProgLength});
    }
  }
  // The sections must also lie in the controller's EPROM, where the image
  // is read from again.
  const long long eprom = std::min<long long>(kRCImageSize, static_cast<long long>(e.EPROMSize) * 1024);
  for (size_t i = 1; i < spans.size(); ++i)
    if (spans[i].end > eprom) return kBadPlacement;
  // Spans are sorted by start before the overlap check; spans that only touch (one's end equal to
  // the next start) pass.
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
  for (size_t i = 0; i < spans.size(); ++i) {
    if (spans[i].end > kRCImageSize) return kBadPlacement;
    if (i > 0 && spans[i].start < spans[i - 1].end) return kBadPlacement;
  }
  // The sender's own limits (its place past the header, the widths of its
  // numbers and texts) once its place in the image is known to be free.
  if (e.SenderEnabled() && !CanEncodeSender(text, e.Sender)) return kBadSender;
  return {};
}

void TZem73002RC::EncodeImage(std::string& AImage) {
  SetResult(rcOK);
  AImage.clear();
  TZem73002RCEprom& e = *Eprom();
  // The image starts as full-size all-'0' hex text; a refusal leaves AImage empty.
  std::string text(2 * static_cast<size_t>(kRCImageSize), '0');
  if (const std::string refusal = ImageRefusal(text); !refusal.empty()) {
    SetResult(rcError.Code, refusal);
    return;
  }
  const int n = static_cast<int>(e.Adapters.size());
  // AdapterCount is set to the list length written.
  e.AdapterCount = static_cast<uint8_t>(n);

  PutWord(text, 0, e.SerialNumber);
  Put(text, 2, e.NetworkNumber);
  Put(text, 14, n);
  Put(text, 12, ((e.LinkFlag & 1) << 7) | (e.LinkSpeed & 15) | ((e.LinkFormat & 3) << 4));
  Put(text, 13, ((e.RCDealerFlag & 1) << 7) | (e.RCDealerCode & 15) | ((e.RCDealerFormat & 3) << 4));
  Put(text, 703, ((e.DealerFlag & 1) << 7) | (e.DealerCode & 15) | ((e.DealerFormat & 3) << 4));
  PutWord(text, 3, TZem73002RCEprom::KBToUpperAddress(e.RAMSize));
  PutWord(text, 5, TZem73002RCEprom::KBToUpperAddress(e.EPROMSize));
  PutWord(text, 7, TZem73002RCEprom::KBToUpperAddress(e.FlashSize));
  image_fields::WriteClockChange(text, kRCClockChangeAt, e.SummerTime);
  image_fields::WriteClockChange(text, kRCClockChangeAt + image_fields::kClockChangeBytes, e.WinterTime);
  EncodePollTimes(text, e);
  PutWord(text, 672, e.WatchDog);
  Put(text, 674, e.DailyRestart ? 0 : 1);
  Put(text, 654, e.TechOutput ? 1 : 0);
  PutWord(text, 10, ((e.Field10Time / 800) << 4) + (e.Field10Code & 15));

  for (int i = 0; i < n; ++i) EncodeAdapterEntry(text, i);
  const int listEnd = e.AdapterListEnd();
  // The list check byte sits at 768 + 32n, covering the n entries.
  if (n > 0) PutCheck(text, kRCHeaderSize, kRCEntrySize * static_cast<size_t>(n), kRCHeaderSize + kRCEntrySize * n);
  if (e.HasRoutes()) e.Routes->Position = listEnd;

  int used = 0;
  // Used bases are packed into blocks 0, 1, 2 and so on, skipping unused descriptors.
  for (const TArchiveBaseDesc& d : e.Bases) {
    if (d.BaseType == kBaseUnused) continue;
    EncodeBase(text, used, d);
    ++used;
  }
  // Unused blocks carry the check byte of their bytes as they stand.
  for (int k = 0; k < 8; ++k) {
    const size_t o = 256 + kRCBaseBlockSize * static_cast<size_t>(k);
    PutCheck(text, o, 47, o + 47);
  }
  // The base count is written before the header check at 255, which covers it.
  Put(text, 9, used);
  PutCheck(text, 0, 255, 255);

  if (e.ModemPresent) {
    Put(text, 704, 0x0D | (e.ModemOption10 ? 0x10 : 0) | (e.ModemMode << 6) | (e.ModemInitPresent ? 0x20 : 0) |
                       (e.ModemOption02 ? 0x02 : 0));
    Put(text, 705, e.ModemParam705);
    Put(text, 706, e.ModemParam706);
    // Milliseconds go back to 50 ms units, rounded down.
    Put(text, 707, e.ModemTime707 / 50);
    Put(text, 708, e.ModemTime708 / 50);
    if (e.ModemInitPresent) {
      // The start-up section goes straight after the routes, or after the list, which is where
      // ImageRefusal tested it.
      const int p = e.HasRoutes() ? e.Routes->Position + e.Routes->Size() : listEnd;
      e.ModemStartup->Position = p;
      e.ModemStartup->Serialize(text);
      PutWord(text, 710, p);
      PutWord(text, 712, e.ModemStartup->Size());
      Put(text, 714, e.ModemParam714);
    } else {
      Put(text, 709, e.InitParam);
      Put(text, 710, e.InitTime / 50);
      Put(text, 711, e.InitText.size());
      // InitText holds raw bytes; they are written as uppercase hex from byte 712.
      text.replace(2 * kInitTextAt, 2 * e.InitText.size(), BytesToHexUpper(e.InitText));
    }
  } else {
    Put(text, 704, 0);
  }
  EncodeProgrammDesc(text, e.Programm);
  if (e.SenderEnabled()) EncodeSender(text, e.Sender);
  if (e.HasRoutes()) {
    PutWord(text, 683, e.Routes->Position);
    PutWord(text, 685, e.Routes->Size());
    e.Routes->Serialize(text);
  }
  // This check comes after everything in 256-686 is written: bases, programme, tech output,
  // watchdog, restart and the routes' place.
  PutCheck(text, 256, 431, 687);
  text.replace(2 * 688, 14, BytesToHexUpper(TZem73002Eprom::EncodeAccessPassword(e.Password)));
  // Negative corrections are written plus 10000: -10 becomes 9990, stored as BCD bytes 90 then 99.
  const int correction = e.ClockCorrection < 0 ? e.ClockCorrection + 10000 : e.ClockCorrection;
  Put(text, 701, ToBcd(correction % 100));
  Put(text, 702, ToBcd((correction / 100) % 100));

  // The text is cut at the last section's end, and never below the 768-byte header.
  text.resize(2 * static_cast<size_t>(ImageEnd()));
  AImage = std::move(text);
}

// Takes the largest of the sections' end, the sender block and alarm ends, the end of a mode 2
// programme, and the header size.
int TZem73002RC::ImageEnd() const {
  const TZem73002RCEprom& e = *Eprom();
  int end = e.SectionsEnd();
  if (e.SenderEnabled()) {
    end = std::max(end, e.Sender.BlockPosition + e.Sender.BlockLength);
    if (e.Sender.HasAlarms)
      end = std::max(end, e.Sender.AlarmPosition + static_cast<int>(kAlarmRecordSize) * e.Sender.AlarmCount);
  }
  if (e.ProgrammPresent() && e.Programm.ProgMode == 2)
    end = std::max(end, e.Programm.ProgAddress + e.Programm.ProgLength);
  return std::max(end, kRCHeaderSize);
}

void TZem73002RC::EncodeAdapterEntry(std::string& text, int i) {
  TCustomAdapter* made = Eprom()->Adapters[static_cast<size_t>(i)].get();
  const size_t at = kRCHeaderSize + kRCEntrySize * static_cast<size_t>(i);
  // A null entry writes type 0 and nothing else; a non-series adapter writes only its type.
  Put(text, at, made ? made->Attributes.TypeCode : 0);
  auto* a = dynamic_cast<TZem73002SeriesAdapter*>(made);
  if (!a) return;
  Put(text, at + 1, a->Address);
  int channel, attempts;
  if (a->RouteIndex == -1) {
    channel = (a->Channel | (a->ChannelGroup * 8) | (a->SubChannel << 6)) & 0xFF;
    attempts = (a->PollAttempts & 15) | (a->SpeedFlag << 7) | ((a->ChannelGroup << 6) & 0x60);
  } else {
    // This mirrors the decoder: bits 0-4 of the index times 8 plus kind 4, or kind 5 above 127;
    // bits 5-6 go into the attempts byte. Index 35 gives channel byte 0x1C and adds 0x20 to
    // attempts.
    channel = (a->RouteIndex & 0x1F) * 8 + (a->RouteIndex > 127 ? 5 : 4);
    attempts = (a->PollAttempts & 15) | (a->RouteIndex & 0x60) | (a->SpeedFlag << 7);
  }
  Put(text, at + 2, channel);
  Put(text, at + 5, attempts);
  Put(text, at + 3, a->SpeedCode + ((a->FrameFormat & 3) << 4) + ((a->LineFormat & 3) << 6));
  Put(text, at + 4, static_cast<uint32_t>(a->PollTimeout));
  uint8_t mask[5] = {};
  for (int j = 0; j < 40 && j < a->ParameterCount; ++j)
    if (a->Parameters[static_cast<size_t>(j)].Selected) mask[j / 8] |= static_cast<uint8_t>(1 << (j % 8));
  for (size_t b = 0; b < 5; ++b) Put(text, at + 27 + b, mask[b]);
  a->StoreRequestMask();
  std::string settings = a->SettingsText;
  // Padding to the fixed length keeps the replace from changing the text's length.
  settings.resize(kSettingsTextLength, '0');
  text.replace(2 * (at + 6), kSettingsTextLength, settings);
}

// --------------------------------------------------- controller and files

void TZem73002RC::ReadProgramm() {
  // The programme is read from Flash in mode 1 and from EPROM in mode 2; a failed read keeps the
  // old text.
  TZem73002RCEprom& e = *Eprom();
  if (!e.ProgrammPresent()) return;
  std::string data;
  if (ReadProgrammText(e.Programm, data)) e.Programm.ProgText = data;
}

bool TZem73002RC::ReadProgrammText(const TProgrammDesc& AProgramm, std::string& AText) {
  // One memory read moves at most 65535 bytes; a longer programme is not
  // cut short silently.
  if (AProgramm.ProgLength < 0 || AProgramm.ProgLength > 0xFFFF) {
    SetResult(rcBadParameters);
    return false;
  }
  BeginAction(0, "Чтение программы анализа АС", 2 * AProgramm.ProgLength, 1);
  RestartDetail();
  ReadMemory(static_cast<uint32_t>(AProgramm.ProgAddress), static_cast<uint16_t>(AProgramm.ProgLength),
             AProgramm.ProgMode == 1 ? mkFlash : mkEPROM, AText);
  EndDetail();
  return Succeeded();
}

void TZem73002RC::ReadConfiguration() {
  // The progress weight is 1 or 2 depending on LinkFlag.
  const int u = Eprom()->LinkFlag == 1 ? 1 : 2;
  std::string text(2 * static_cast<size_t>(kRCImageSize), '0');
  // Reads count bytes from address into the working text; false when the
  // read failed (LastResult holds why).
  auto read = [&](int address, int count) {
    std::string data;
    ReadMemory(static_cast<uint32_t>(address), static_cast<uint16_t>(count), mkEPROM, data);
    if (!Succeeded()) return false;
    text.replace(2 * static_cast<size_t>(address), data.size(), data);
    return true;
  };
  BeginAction(0, "Чтение конфигурации устройства", 769 * u, 1);
  // The header plus byte 768 come first, because the header names every other section; a failed
  // read stops with nothing decoded.
  if (!read(0, kRCHeaderSize + 1)) return;
  // An adapter count the decoder refuses is refused here already, before
  // up to 255 entries are read for nothing.
  if (ImageByteOrZero(text, 14) > MaxAdapters()) {
    SetResult(rcImageAdapterCount);
    return;
  }
  // Every section the header names must lie after the adapter list and
  // within the image and the controller's EPROM; one that does not is not
  // read (the decoder then finds it missing or wrong).
  const int limit = std::min(kRCImageSize, TZem73002RCEprom::UpperAddressToKB(ImageWordOrZero(text, 5)) * 1024);
  const int n = ImageByteOrZero(text, 14);
  const int listStart = kRCHeaderSize + kRCEntrySize * n;
  const int listEnd = listStart + (n > 0 ? 1 : 0);
  const auto inside = [&](long long at, long long count) {
    return count > 0 && at >= listStart && at + count <= limit;
  };
  if (n > 0) {
    BeginAction(0, "Загрузка параметров адаптеров", kRCEntrySize * n * u, 1);
    // The list and its check byte are read only when they fit under the limit; otherwise they stay
    // '0', and the decoder then reports the list check.
    if (listEnd <= limit && !read(kRCHeaderSize, kRCEntrySize * n + 1)) return;
  }
  const int routesAt = ImageWordOrZero(text, 683), routesLength = ImageWordOrZero(text, 685);
  if (inside(routesAt, routesLength) && !read(routesAt, routesLength)) return;
  TZemSender sender;
  // The sender is decoded from the header alone to learn where its block and alarms lie.
  DecodeSender(text, sender);
  if (sender.Enabled > 0) {
    BeginAction(0, "Загрузка настроек рассылки", sender.BlockLength * u, 1);
    if (inside(sender.BlockPosition, sender.BlockLength) && !read(sender.BlockPosition, sender.BlockLength)) return;
    const long long alarms = static_cast<long long>(kAlarmRecordSize) * sender.AlarmCount;
    if (sender.HasAlarms && inside(sender.AlarmPosition, alarms) &&
        !read(sender.AlarmPosition, static_cast<int>(alarms)))
      return;
  }
  TProgrammDesc programm;
  DecodeProgrammDesc(text, programm);
  // ReadProgrammText refuses programmes above 65535 bytes, which stops the whole read.
  if (programm.ProgMode == 2 && inside(programm.ProgAddress, programm.ProgLength)) {
    std::string data;
    if (!ReadProgrammText(programm, data)) return;
    text.replace(2 * static_cast<size_t>(programm.ProgAddress), data.size(), data);
  }
  // 0x2D is the modem bits 0x0D plus the section flag 0x20, the same test the decoder makes.
  if ((ImageByteOrZero(text, 704) & 0x2D) == 0x2D) {
    const int at = ImageWordOrZero(text, 710), length = ImageWordOrZero(text, 712);
    if (inside(at, length) && !read(at, length)) return;
  }
  DecodeImage(text);
}

// The whole encoded image is written from address 0 in one call. Progress is counted in blocks: a
// 1000-byte image with 64-byte blocks gives 16 blocks and 204 units.
void TZem73002RC::WriteConfiguration() {
  std::string image;
  EncodeImage(image);
  if (!Succeeded()) return;
  const int length = static_cast<int>(image.size() / 2);
  const int block = std::max<int>(1, BlockSize());
  const int blocks = length / block + (length % block ? 1 : 0);
  BeginAction(0, "Запись конфигурации устройства", 12 * blocks + 12, 1);
  RestartDetail();
  WriteMemory(0, image, static_cast<uint32_t>(length), mkEPROM);
  EndDetail();
}

}  // namespace zem
