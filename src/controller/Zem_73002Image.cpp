// The 7300.2 controller's configuration image: decoding it with its checks,
// encoding it, reading and writing it in the controller, and keeping it in
// a file.

#include <algorithm>
#include <string>

#include "controller/Zem_73002.h"
#include "core/DeviceCodes.h"
#include "core/HexText.h"
#include "core/ImageFields.h"
#include "core/Mathem.h"

namespace zem {

// ---------------------------------------------------------------- image text

namespace {

// The image is this many bytes; it is handled as hex text of twice as many characters.
constexpr size_t kImageBytes = 4480;
constexpr size_t kEntriesAt = 256;          // adapter entry 0
// Entry n starts at byte 256 + 32n.
constexpr size_t kEntrySize = 32;
constexpr size_t kEntrySettingsAt = 6;      // the settings block in an entry
constexpr size_t kEntrySelectionAt = 27;    // the 40 selection bits in an entry
constexpr size_t kSelectionBits = 40;
constexpr size_t kCheck1At = 255;           // over bytes 0 to 254
constexpr size_t kCheck2At = 4352;          // over bytes 256 to 4350
constexpr size_t kCheck2LastByte = 4350;
constexpr size_t kPasswordAt = 4353;
constexpr size_t kPasswordBytes = 7;
constexpr size_t kClockChangeAt = 4360;     // moments 0 and 1: month, day, hour
constexpr size_t kCorrectionAt = 4366;      // 4 BCD digits
constexpr size_t kPollTimesAt = 15;         // 120 x hour, minute
constexpr int kStartUpTimeStep = 50;        // ms per unit of the start-up time byte
// A dealer byte with this bit set, or with no dealer code, stands for the
// image's default dealer fields.
constexpr uint8_t kDealerDefaultsBit = 0x40;
constexpr int32_t kNoDealerCode = 0;
using image_fields::ToBcd;

// Rows of the image field table.
enum : int {
  // Row numbers passed to GetImageField and SetImageField. Rows 13 to 18 are read per adapter,
  // with the entry's byte offset added.
  rowSerial = 0, rowNetwork = 1, rowRamSize = 2, rowMaxRecords = 3, rowPointer = 4, rowReportPeriod = 5,
  rowPolls = 6, rowRecordLength = 7, rowLinkSpeed = 8, rowDealer = 9, rowAdapterCount = 10,
  rowType = 13, rowAddress = 14, rowChannel = 15, rowSpeed = 16, rowTimeout = 17, rowAttempts = 18,
};

// The check byte over bytes AFirst to ALast of a hex image.
uint8_t ImageCheckByte(std::string_view AHex, size_t AFirst, size_t ALast) {
  // The count passed on is ALast-AFirst+1: bytes 0 to 254 make 255 bytes.
  return image_fields::CheckByte(image_fields::HexByteSum(AHex, AFirst, ALast - AFirst + 1));
}

// Does no bounds check; callers index only within the kImageBytes bytes decoded from the image.
uint8_t ByteAt(const std::string& ABytes, size_t AAt) { return static_cast<uint8_t>(ABytes[AAt]); }

}  // namespace

// The checks run in this order: the size, the first check byte, and the adapter count against
// MaxAdapters(). A failure in any of them returns with the device's image untouched. A bad second
// check byte only sets an error: decoding goes on and the device's image is still replaced.
void TZem73002::DecodeImage(const std::string& AImage) {
  SetResult(rcOK);
  TZem73002Eprom* target = Eprom();
  if (AImage.size() < 2 * kImageBytes) {
    SetResult(rcImageSize);
    return;
  }
  // Only the first 4480 bytes are decoded; any text after them is ignored.
  const std::string bytes = HexToBytesLoose(std::string_view(AImage).substr(0, 2 * kImageBytes));
  auto field = [&](int row, uint32_t entry = 0) { return GetImageField(AImage, entry, row); };
  auto byteField = [&](int row, uint32_t entry = 0) { return static_cast<uint8_t>(field(row, entry)); };

  if (ByteAt(bytes, kCheck1At) != ImageCheckByte(AImage, 0, kCheck1At - 1)) {
    SetResult(rcError.Code, "Неверная контрольная сумма конфигурации");
    return;
  }
  // More entries than the controller takes do not lie in the image: refused
  // before anything is decoded.
  const uint8_t count = byteField(rowAdapterCount);
  if (count > MaxAdapters()) {
    SetResult(rcImageAdapterCount);
    return;
  }

  // Decoded into a new object; the device's image changes only at the end.
  TZem73002Eprom d;
  // Starting from the device's current fields keeps those that the image does not carry.
  d.AssignImageFields(*target);
  d.SerialNumber = static_cast<uint16_t>(field(rowSerial));
  d.NetworkNumber = byteField(rowNetwork);
  d.RAMSizeCode = byteField(rowRamSize);
  d.MaxRecords = static_cast<uint16_t>(field(rowMaxRecords));
  d.ReportPeriod = static_cast<uint8_t>(field(rowReportPeriod));
  const uint8_t polls = byteField(rowPolls);
  d.PollsPerHour = polls & 0x7F;
  d.PollsFlag = polls >> 7;
  const uint8_t link = byteField(rowLinkSpeed);
  d.LinkSpeed = link & 0x0F;
  d.LinkFlag = link >> 7;
  d.LinkFormat = (link >> 4) & 0x03;
  // Dealer byte layout: bits 0 to 3 are the code, bits 4 and 5 the format, bit 6 the defaults bit
  // and bit 7 the flag.
  const uint8_t dealer = byteField(rowDealer);
  d.DealerCode = dealer & 0x0F;
  d.DealerFlag = dealer >> 7;
  d.DealerFormat = (dealer >> 4) & 0x03;
  if ((dealer & kDealerDefaultsBit) != 0 || d.DealerCode == kNoDealerCode) {
    const TZem73002Eprom defaults;
    d.DealerCode = defaults.DealerCode;
    d.DealerFlag = defaults.DealerFlag;
    d.DealerFormat = defaults.DealerFormat;
  }
  d.SummerTime = image_fields::ReadClockChange(AImage, kClockChangeAt);
  d.WinterTime = image_fields::ReadClockChange(AImage, kClockChangeAt + image_fields::kClockChangeBytes);
  d.AdapterCount = count;

  if (ByteAt(bytes, kCheck2At) != ImageCheckByte(AImage, kEntriesAt, kCheck2LastByte))
    SetResult(rcError.Code, "Неверная контрольная сумма конфигурации!");

  d.PollTimeCount = 0;
  // Each poll time takes two bytes from byte 15: the hour in BCD with bit 7 as its flag, then the
  // minute in BCD. An unreadable time is stored as -1. PollTimeCount becomes the index of the last
  // nonzero time plus two: a last nonzero time at index 3 gives 5, and no nonzero time gives 1.
  // 00:00 decodes to 0, which is stored but not counted.
  for (size_t i = 0; i < d.PollTimes.size(); ++i) {
    const uint8_t b = ByteAt(bytes, kPollTimesAt + 2 * i);
    d.PollTimeFlags[i] = b > 127;
    const int hour = image_fields::FromBcd(b & 0x7F),
              minute = image_fields::FromBcd(ByteAt(bytes, kPollTimesAt + 2 * i + 1));
    TDateTime t = 0;
    if (hour >= 0 && minute >= 0 && TryEncodeTime(hour, minute, 0, 0, t)) {
      d.PollTimes[i] = t;
      if (t != 0) d.PollTimeCount = static_cast<int32_t>(i + 1);
    } else {
      d.PollTimes[i] = -1;
    }
  }
  ++d.PollTimeCount;

  // Every entry gets an adapter built from its type code, and every entry gets a channel from the
  // low 3 bits of the channel byte. Only a series adapter reads the rest of the entry. For it, the
  // channel byte divided by 8 is the group. The speed byte holds the speed code in bits 0 to 3,
  // the frame format in bits 4 and 5, and the flag in bit 6. Selection bit i is bit i%8 of entry
  // byte 27+i/8, up to 40 parameters. kSettingsBytes bytes from entry byte 6 are kept as uppercase
  // hex.
  for (uint8_t n = 0; n < count; ++n) {
    const uint32_t entry = static_cast<uint32_t>(kEntrySize * n);
    const size_t at = kEntriesAt + entry;
    const uint8_t code = byteField(rowType, entry);
    std::unique_ptr<TCustomAdapter> a = CreateAdapter(AdapterClassByType(code), target);
    a->Attributes.TypeCode = code;
    const uint8_t channel = byteField(rowChannel, entry);
    a->Channel = channel % 8;
    if (auto* s = dynamic_cast<TZem73002SeriesAdapter*>(a.get())) {
      s->Address = byteField(rowAddress, entry);
      s->ChannelGroup = channel / 8;
      const uint8_t speed = byteField(rowSpeed, entry);
      s->SpeedCode = speed & 0x0F;
      s->FrameFormat = (speed >> 4) & 0x03;
      s->SpeedFlag = (speed >> 6) & 0x01;
      s->PollTimeout = byteField(rowTimeout, entry);
      s->PollAttempts = byteField(rowAttempts, entry);
      s->UnselectAll();
      const size_t selectable = std::min<size_t>(static_cast<size_t>(std::max(0, s->ParameterCount)), kSelectionBits);
      for (size_t i = 0; i < selectable; ++i)
        s->Parameters[i].Selected = (ByteAt(bytes, at + kEntrySelectionAt + i / 8) >> (i % 8)) & 1;
      s->SettingsText = BytesToHexUpper(std::string_view(bytes).substr(at + kEntrySettingsAt, kSettingsBytes));
      s->UpdateCaption();
    }
    d.Adapters.push_back(std::move(a));
  }

  // The modem section starts one byte past the entries: with 3 adapters that is byte 353. A length
  // byte of zero means no modem. Otherwise it is followed by the start-up parameter, the start-up
  // time in 50 ms units (4 gives 200 ms), and that many bytes of text.
  const size_t start = kEntriesAt + kEntrySize * count + 1;
  const uint8_t length = ByteAt(bytes, start);
  d.ModemPresent = length != 0;
  if (d.ModemPresent) {
    d.InitParam = ByteAt(bytes, start + 1);
    d.InitTime = ByteAt(bytes, start + 2) * kStartUpTimeStep;
    d.InitText = bytes.substr(start + 3, length);
  }
  d.Password = TZem73002Eprom::DecodeAccessPassword(std::string_view(bytes).substr(kPasswordAt, kPasswordBytes));
  const int correction = static_cast<int>(ReadValueAt(AImage, kCorrectionAt, kFormatBcdLE, 2));
  // The four BCD digits hold a signed value: anything above 5000 stands for a negative one, so
  // 9990 gives -10.
  d.ClockCorrection = correction > 5000 ? correction - 10000 : correction;

  // The old adapters are cleared before the new list is moved in, and d is left without adapters.
  target->SerialNumber = d.SerialNumber;
  target->NetworkNumber = d.NetworkNumber;
  target->PollsPerHour = d.PollsPerHour;
  target->PollsFlag = d.PollsFlag;
  target->AssignImageFields(d);
  target->ClearAdapters();
  target->Adapters = std::move(d.Adapters);
}

// On any refusal AImage stays empty. The image starts as all zero bytes, so unwritten poll times
// and unused entries read as zero. The first check byte is written after the header and poll
// times, and the second after every entry, modem, password and correction byte. Each check byte
// covers only bytes already written.
void TZem73002::EncodeImage(std::string& AImage) {
  SetResult(rcOK);
  AImage.clear();
  const TZem73002Eprom* e = Eprom();
  // What does not fit in the image is refused before anything is written.
  if (e->Adapters.size() > MaxAdapters()) {
    SetResult(rcImageAdapterCount);
    return;
  }
  const size_t start = kEntriesAt + kEntrySize * e->Adapters.size() + 1;
  // The text length must fit the modem length byte. The text must also end before the second check
  // byte at 4352: start + 3 + length may be at most 4351.
  if (e->ModemPresent && (e->InitText.size() > 255 || start + 3 + e->InitText.size() > kCheck2LastByte + 1)) {
    SetResult(rcImageTextLength);
    return;
  }

  std::string image(2 * kImageBytes, '0');
  auto put = [&](int row, Extended v, uint32_t entry = 0) { SetImageField(image, entry, row, v); };
  auto putByte = [&](size_t at, unsigned v) {
    // Writes one byte as two uppercase hex digits at byte offset at.
    image[2 * at] = kHexUpperDigits[(v >> 4) & 0x0F];
    image[2 * at + 1] = kHexUpperDigits[v & 0x0F];
  };
  put(rowSerial, e->SerialNumber);
  put(rowNetwork, e->NetworkNumber);
  put(rowRamSize, e->RAMSizeCode);
  put(rowMaxRecords, e->MaxRecords);
  put(rowPointer, 0);
  put(rowReportPeriod, e->ReportPeriod);
  // With no polls per hour the whole byte is 0, and the flag is dropped.
  put(rowPolls, e->PollsPerHour == 0 ? 0 : (e->PollsPerHour & 0x7F) | (e->PollsFlag ? 0x80 : 0));
  put(rowRecordLength, e->RecordLength());
  put(rowLinkSpeed, (e->LinkSpeed & 0x0F) | ((e->LinkFormat & 0x03) << 4) | ((e->LinkFlag & 1) << 7));
  put(rowDealer, (e->DealerCode & 0x0F) | ((e->DealerFormat & 0x03) << 4) | ((e->DealerFlag & 1) << 7));
  image_fields::WriteClockChange(image, kClockChangeAt, e->SummerTime);
  image_fields::WriteClockChange(image, kClockChangeAt + image_fields::kClockChangeBytes, e->WinterTime);
  put(rowAdapterCount, static_cast<Extended>(e->Adapters.size()));
  for (size_t i = 0; i < e->PollTimes.size(); ++i) {
    if (!(e->PollTimes[i] > 0)) continue;
    const TTimeParts t = DecodeTime(e->PollTimes[i]);
    putByte(kPollTimesAt + 2 * i, ToBcd(t.Hour) | (e->PollTimeFlags[i] ? 0x80 : 0));
    putByte(kPollTimesAt + 2 * i + 1, ToBcd(t.Minute));
  }
  putByte(kCheck1At, ImageCheckByte(image, 0, kCheck1At - 1));

  for (size_t n = 0; n < e->Adapters.size(); ++n) {
    TCustomAdapter* a = e->Adapters[n].get();
    if (!a) continue;
    const uint32_t entry = static_cast<uint32_t>(kEntrySize * n);
    const size_t at = kEntriesAt + entry;
    put(rowType, a->Attributes.TypeCode, entry);
    auto* s = dynamic_cast<TZem73002SeriesAdapter*>(a);
    // Channel plus 8 times the group is the reverse of the decoder's %8 and /8.
    put(rowChannel, a->Channel + 8 * (s ? s->ChannelGroup : 0), entry);
    if (!s) continue;
    put(rowAddress, s->Address, entry);
    put(rowSpeed, (s->SpeedCode & 0x0F) + 16 * (s->FrameFormat & 3) + 64 * (s->SpeedFlag & 1), entry);
    put(rowTimeout, s->PollTimeout, entry);
    put(rowAttempts, s->PollAttempts, entry);
    const size_t selectable = std::min<size_t>(static_cast<size_t>(std::max(0, s->ParameterCount)), kSelectionBits);
    uint8_t selection[5] = {};
    for (size_t i = 0; i < selectable; ++i)
      if (s->Parameters[i].Selected) selection[i / 8] = static_cast<uint8_t>(selection[i / 8] | (1u << (i % 8)));
    for (size_t k = 0; k < 5; ++k) putByte(at + kEntrySelectionAt + k, selection[k]);
    // Encoding also updates each series adapter's stored request mask.
    s->StoreRequestMask();
    const std::string settings = HexToBytesLoose(s->SettingsText);
    // Settings shorter than kSettingsBytes are padded with zero bytes; any bytes past that length
    // are not written.
    for (size_t k = 0; k < kSettingsBytes; ++k)
      putByte(at + kEntrySettingsAt + k, k < settings.size() ? static_cast<uint8_t>(settings[k]) : 0);
  }

  if (e->ModemPresent) {
    putByte(start, static_cast<unsigned>(e->InitText.size()));
    putByte(start + 1, static_cast<unsigned>(e->InitParam));
    putByte(start + 2, static_cast<unsigned>(e->InitTime / kStartUpTimeStep));
    for (size_t k = 0; k < e->InitText.size(); ++k) putByte(start + 3 + k, static_cast<uint8_t>(e->InitText[k]));
  }
  const std::string password = TZem73002Eprom::EncodeAccessPassword(e->Password);
  for (size_t k = 0; k < kPasswordBytes; ++k) putByte(kPasswordAt + k, static_cast<uint8_t>(password[k]));
  // A negative correction is written as value + 10000 (-10 becomes 9990), the reverse of
  // DecodeImage.
  WriteValueAt(image, kCorrectionAt, 0, 2, e->ClockCorrection < 0 ? e->ClockCorrection + 10000 : e->ClockCorrection);
  putByte(kCheck2At, ImageCheckByte(image, kEntriesAt, kCheck2LastByte));
  AImage = std::move(image);
}

// ---------------------------------------------------------------- configuration

void TZem73002::ReadConfiguration() {
  // Reads ImageSize() bytes of EPROM from address 0 and decodes them only if the read succeeded.
  const int32_t size = Eprom()->ImageSize();
  BeginAction(0, "Чтение конфигурации устройства", 2 * size, 1);
  RestartDetail();
  std::string image;
  ReadMemory(0, static_cast<uint16_t>(size), mkEPROM, image);
  if (Succeeded()) DecodeImage(image);
  EndDetail();
}

void TZem73002::WriteConfiguration() {
  std::string image;
  EncodeImage(image);
  // An image that cannot be encoded is never written, not even in part.
  if (!Succeeded() || image.empty()) return;
  const uint32_t size = static_cast<uint32_t>(image.size() / 2);
  // Block count for the progress range only, with a block size of at least 1. 4480 bytes in
  // 64-byte blocks give 70 blocks and a range of 852.
  const uint32_t block = std::max<uint32_t>(1, BlockSize());
  const uint32_t blocks = size / block + (size % block ? 1 : 0);
  BeginAction(0, "Запись конфигурации устройства", static_cast<int32_t>(12 * blocks + 12), 1);
  RestartDetail();
  WriteMemory(0, image, size, mkEPROM);
  EndDetail();
}

}  // namespace zem
