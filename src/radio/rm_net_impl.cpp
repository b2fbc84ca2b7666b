#include "radio/rm_net_impl.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "core/HexText.h"
#include "core/Mathem.h"
#include "core/PacketFrame.h"

namespace zem {

bool RMResultFromByte(uint8_t AByte, TResultCode& AResult) {
  switch (AByte) {
    case 0: AResult = rcOK; return true;
    case 2: AResult = {2, "неверные параметры команды"}; return true;
    case 3: AResult = {kRMUnknownCommandCode, "неизвестная команда"}; return true;
    case 4: AResult = {4, "временно невозможно выполнить команду"}; return true;
    case 5: AResult = {5, "заняты все ресурсы"}; return true;
    case 6: AResult = {6, "достигнута предельная глубина сети"}; return true;
    case 7: AResult = {7, "неверная CS у запрошенных данных"}; return true;
    case 16: AResult = {16, "обращение к неизвестной задаче"}; return true;
    case 17: AResult = {17, "Буфер полон"}; return true;
    case 18: AResult = {18, "Неизвестный узел"}; return true;
    case 19: AResult = {19, "узел вне сети (временно недоступен)"}; return true;
    case 20: AResult = {20, "время ожидания истекло"}; return true;
    case 21: AResult = {21, "Доставить сообщение не удалось"}; return true;
    case 22: AResult = {22, "Неизвстный маршрут доставки"}; return true;
    case 80: AResult = {80, "Доступ запрещен"}; return true;
    case 81: AResult = {81, "Операция не поддерживается"}; return true;
    default: return false;
  }
}

std::string MemTypeName(uint8_t ACode) {
  switch (ACode) {
    case 0: return "Config";
    case 1: return "ConfigSize";
    case 3: return "NodeTable";
    case 4: return "NodeTableSize";
    case 5: return "NodeTableCount";
    case 6: return "NodeTableItemSize";
    case 7: return "NodeTableItem";
    case 16: return "RoutePair";
    case 17: return "RoutePairCnt";
    case 49: return "WorkParams";
    case 50: return "WorkParamsSize";
    case 53: return "ProductionInfo";
    case 54: return "ProdInfoSize";
    case 55: return "ProdInfoCommit";
    case 133: return "PureEEPROM";
    case 134: return "PureEEPROMSize";
    case 136: return "PureMemory";
    case 137: return "PureMemorySize";
    case 144: return "PureFRAM";
    case 145: return "PureFRAMSize";
    case 160: return "PureDataFlash";
    case 161: return "PureDataFlashsize";
    default: return "Unknown MT!";
  }
}

std::string MemOperationCaption(uint8_t AOperation) {
  switch (AOperation) {
    case rmOpRead: return "Чтение области";
    case rmOpWrite: return "Запись области";
    case rmOpReadParam: return "Чтение параметра ";
    case rmOpErase: return "Стирание области ";
    default: return "";
  }
}

TRM6150::TRM6150() = default;

std::string TRM6150::ReplyText() const {
  std::lock_guard lock(EngineLock());
  return FReplyText;
}

bool TRM6150::Prepare(TCustomDevice* ADevice, uint8_t AAttempt) {
  {
    std::lock_guard lock(EngineLock());
    FReplyText.clear();
    FRefused = false;
  }
  return TDevice::Prepare(ADevice, AAttempt);
}

std::string TRM6150::BuildRequest(const std::string& ARequest) {
  if (PacketMode != 1) return BuildAsciiFrame(DeviceId(), FunctionCode, ARequest);
  std::string body;
  body.push_back(static_cast<char>(DeviceId()));
  body.push_back(static_cast<char>(FunctionCode));
  body += HexToBytesLoose(ARequest);
  return BuildPacketFrame(body);
}

bool TRM6150::Ours(uint8_t AFunction, uint8_t AAddress) const {
  const uint8_t id = DeviceId();
  return AFunction == FunctionCode && (id == 255 || AAddress == id);
}

bool TRM6150::Fits(uint8_t AAddress, uint8_t AResult, std::string AContent) {
  if (AContent.empty()) return false;
  const int shape = AnswerShape();
  const size_t dataBytes = AContent.size() - 1;
  const int answerShape = AResult == 0 ? static_cast<int>(dataBytes) : TAnswerLedger::kAnyShape;
  if (!TAnswerLedger::Fits(shape, answerShape)) return false;
  // Where the length cannot tell it, the content can: a copy of an answer
  // another request took is that request's.
  return MayBeOwnAnswer(RMAnswerId(AAddress, AResult, std::move(AContent)));
}

TAnswerLedger::TAnswerId TRM6150::RMAnswerId(uint8_t AAddress, uint8_t AResult, std::string AContent) {
  TAnswerLedger::TAnswerId id;
  id.Shape = AResult == 0 ? static_cast<int>(AContent.size()) - 1 : TAnswerLedger::kAnyShape;
  // The module that sent it belongs to what it is: two modules on one line
  // may well answer alike.
  id.Content = static_cast<char>(AAddress) + std::move(AContent);
  return id;
}

void TRM6150::CheckReply(std::string& ABuffer) {
  std::lock_guard lock(EngineLock());
  FReplyText.clear();
  uint8_t result = 0;
  // An answer of another length than the request asked for is an earlier
  // frame's (a copy, a late or held answer): passed over, and counted as
  // such once the attempt ends.
  if (PacketMode == 1) {
    // Decoded: function code, address, result byte, data, check byte. The
    // decoder takes nothing shorter than those four.
    // The search goes on from the bytes it saw in the last call.
    auto m = ReplySearch().Find(ABuffer, [&](std::string_view d) {
      return Ours(static_cast<uint8_t>(d[0]), static_cast<uint8_t>(d[1])) &&
             Fits(static_cast<uint8_t>(d[1]), static_cast<uint8_t>(d[2]), std::string(d.substr(2, d.size() - 3)));
    });
    if (!m) return;
    result = static_cast<uint8_t>(m->decoded[2]);
    FReplyText = BytesToHexUpper(std::string_view(m->decoded).substr(2, m->decoded.size() - 3));
    SetTakenAnswer(m->start, PacketFrameEnd(ABuffer, m->start));
  } else {
    auto m = AsciiSearch().Find(ABuffer, [&](const AsciiMatch& a) {
      return Ours(a.senderId, a.deviceId) && Fits(a.deviceId, a.status, HexToBytesLoose(a.payload));
    });
    if (!m) return;
    result = m->status;
    FReplyText = m->payload;
    SetTakenAnswer(m->start, AsciiFrameEnd(ABuffer, m->start));
  }
  TResultCode r;
  if (RMResultFromByte(result, r)) {
    FRefused = result != 0;
    SetResult(r);
  }
}

TAnswerLedger::TAnswerId TRM6150::IdentifyAnswer(const std::string& ABuffer, size_t AStart, size_t AEnd) {
  const std::string_view frame = std::string_view(ABuffer).substr(AStart, AEnd - AStart);
  if (PacketMode == 1) {
    std::string decoded;
    if (!UnstuffPacket(frame, decoded)) return TCustomDevice::IdentifyAnswer(ABuffer, AStart, AEnd);
    return RMAnswerId(static_cast<uint8_t>(decoded[1]), static_cast<uint8_t>(decoded[2]),
                      decoded.substr(2, decoded.size() - 3));
  }
  const auto m = FindAsciiReply(frame, [&](const AsciiMatch& a) { return Ours(a.senderId, a.deviceId); });
  if (!m) return TCustomDevice::IdentifyAnswer(ABuffer, AStart, AEnd);
  return RMAnswerId(m->deviceId, m->status, HexToBytesLoose(m->payload));
}

bool TRM6150::FindAnswer(const std::string& ABuffer, size_t& AStart, size_t& AEnd) {
  size_t end = std::string::npos;
  if (PacketMode == 1) {
    const auto m = FindPacketReply(ABuffer, [&](std::string_view d) {
      return Ours(static_cast<uint8_t>(d[0]), static_cast<uint8_t>(d[1]));
    });
    if (m) {
      AStart = m->start;
      end = PacketFrameEnd(ABuffer, m->start);
    }
  } else {
    const auto m = FindAsciiReply(ABuffer, [&](const AsciiMatch& a) { return Ours(a.senderId, a.deviceId); });
    if (m) {
      AStart = m->start;
      end = AsciiFrameEnd(ABuffer, m->start);
    }
  }
  if (end == std::string::npos) return false;
  AEnd = end;
  return true;
}

std::string TRM6150::ExtractReply(const std::string&) {
  std::lock_guard lock(EngineLock());
  return FReplyText;
}

void TRM6150::ReadBlock(uint32_t, uint8_t, uint8_t, std::string&) { SetResult(rcError); }
void TRM6150::WriteBlock(uint32_t, const std::string&, uint8_t, uint8_t) { SetResult(rcError); }

void TRM6150::OpenAction(uint8_t ACode, const std::string& ACaption, int32_t ASize, uint8_t AType) {
  BeginAction(ACode, ACaption, ASize, AType);
  RestartDetail();
}

bool TRM6150::Command(const std::string& ARequest) {
  Transact(ARequest, 1, Transactions());
  return Ok();
}

bool TRM6150::MemoryCommand(uint8_t AOperation, uint8_t AMemoryType, uint8_t ACount, uint32_t AAddress,
                            std::string& AData) {
  const int shape = AOperation == rmOpRead ? ACount : AOperation == rmOpWrite ? 0 : TAnswerLedger::kAnyShape;
  return MemoryExchange(AOperation, AMemoryType, ACount, AAddress, AData, shape);
}

bool TRM6150::MemoryExchange(uint8_t AOperation, uint8_t AMemoryType, uint8_t ACount, uint32_t AAddress,
                             std::string& AData, int AShape) {
  char caption[160];
  std::snprintf(caption, sizeof caption, "%s \"%s\" (%6.6x, %d items)", MemOperationCaption(AOperation).c_str(),
                MemTypeName(AMemoryType).c_str(), AAddress, ACount);
  OpenAction(0, caption, 24, 1);
  std::string request = "40" + HexByte(AMemoryType) + HexByte(AOperation);
  for (int i = 0; i < 4; ++i) request += HexByte(AAddress >> (8 * i));
  request += HexByte(ACount) + BytesToHexUpper(AData);
  SetAnswerShape(AShape);
  const bool ok = Command(request);
  if (ok) {
    const std::string reply = ReplyText();
    if (reply.size() > 3) AData = HexToBytesLoose(reply.substr(2, 2 * (reply.size() / 2 - 1)));
  }
  EndDetail();
  return ok;
}

std::optional<TRMReadFrame> RMNextReadFrame(uint32_t AFirst, uint32_t ACount, uint32_t ANext, uint32_t APerFrame,
                                            uint32_t AElementSize, const std::set<int>& AInUse) {
  const int64_t first = AFirst;
  const int64_t end = first + ACount;
  const int64_t next = ANext;
  const int64_t per = APerFrame;
  const int64_t es = std::max<uint32_t>(AElementSize, 1);
  const int64_t rest = end - next;
  if (rest <= 0 || per <= 0) return std::nullopt;
  const auto usable = [&](int64_t n) {
    return n >= 1 && n <= per && n * es <= std::numeric_limits<int>::max() &&
           AInUse.count(static_cast<int>(n * es)) == 0;
  };
  const auto frame = [](int64_t AAddress, int64_t ACountOf) {
    return TRMReadFrame{static_cast<uint32_t>(AAddress), static_cast<uint32_t>(ACountOf)};
  };
  const int64_t most = std::min(per, rest);
  if (usable(most)) return frame(next, most);
  // The last frame: a little more, beginning among what was read already.
  if (rest <= per)
    for (int64_t n = rest + 1; n <= per; ++n)
      if (usable(n) && end - n >= first) return frame(end - n, n);
  // A little less, and the rest after it.
  for (int64_t n = most - 1; n >= 1; --n)
    if (usable(n)) return frame(next, n);
  // Nothing within the read: a little more, outside it.
  for (int64_t n = rest + 1; n <= per; ++n)
    if (usable(n)) return frame(end - n >= 0 ? end - n : next, n);
  return std::nullopt;
}

std::vector<TRMReadFrame> RMReadFrames(uint32_t AFirst, uint32_t ACount, uint32_t APerFrame, std::vector<int> ARecent) {
  std::vector<TRMReadFrame> frames;
  if (APerFrame < kRMMinReadFrame) return frames;
  uint64_t next = AFirst;
  const uint64_t end = static_cast<uint64_t>(AFirst) + ACount;
  while (next < end) {
    std::set<int> inUse(ARecent.end() - std::min<ptrdiff_t>(2, static_cast<ptrdiff_t>(ARecent.size())), ARecent.end());
    inUse.insert(static_cast<int>(kRMSizeBytes));
    const auto f = RMNextReadFrame(AFirst, ACount, static_cast<uint32_t>(next), APerFrame, 1, inUse);
    if (!f) break;
    frames.push_back(*f);
    ARecent.push_back(static_cast<int>(f->Count));
    next = std::max<uint64_t>(next, static_cast<uint64_t>(f->Address) + f->Count);
  }
  return frames;
}

bool TRM6150::MemoryTransfer(uint8_t AOperation, uint8_t AMemoryType, std::string& AData, uint32_t AAddress,
                             uint32_t ACount, uint8_t AElementSize, uint32_t AMaxBytes) {
  const bool read = AOperation != rmOpWrite;
  const std::string source = read ? std::string() : AData;
  if (read) AData.clear();
  const uint32_t es = AElementSize ? AElementSize : 1;
  const uint32_t perFrame = std::min<uint32_t>(255, std::max<uint32_t>(1, AMaxBytes / es));
  if (ACount == 0 || (!read && source.size() < static_cast<uint64_t>(ACount) * es) ||
      (read && perFrame < kRMMinReadFrame)) {
    SetResult(rcBadParameters);
    return false;
  }
  const uint64_t end = static_cast<uint64_t>(AAddress) + ACount;
  uint64_t next = AAddress;
  while (next < end) {
    if (!read) {
      const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(end - next, perFrame));
      std::string frame = source.substr(static_cast<size_t>(next - AAddress) * es, static_cast<size_t>(n) * es);
      if (!MemoryExchange(AOperation, AMemoryType, static_cast<uint8_t>(n), static_cast<uint32_t>(next), frame, 0))
        return false;
      next += n;
      continue;
    }
    // A pass of a trusted read that the line was marked during does not
    // count: it goes no further.
    if (FPassMarks && LineMarks() != *FPassMarks) {
      SetResult(rcUnknownPacket);
      return false;
    }
    // A read's answers are told from each other by their length alone: no
    // frame asks as many bytes as a frame whose answer may still come.
    std::set<int> inUse = LineShapesInUse();
    inUse.insert(static_cast<int>(kRMSizeBytes));
    inUse.insert(FAlsoInUse.begin(), FAlsoInUse.end());
    std::optional<TRMReadFrame> f =
        RMNextReadFrame(AAddress, ACount, static_cast<uint32_t>(next), perFrame, es, inUse);
    // Every count in use (a line that lost many answers in a row): as many
    // as a frame takes, and the line's marks tell the rest.
    if (!f) f = TRMReadFrame{static_cast<uint32_t>(next), static_cast<uint32_t>(std::min<uint64_t>(end - next, perFrame))};
    std::string got;
    if (!MemoryExchange(AOperation, AMemoryType, static_cast<uint8_t>(f->Count), f->Address, got,
                        static_cast<int>(f->Count * es)))
      return false;
    // A frame must bring exactly what was asked for, and again what was
    // read before: anything else is not this request's (another request's
    // answer taken for it) and would shift every byte after it.
    const uint64_t from = f->Address;
    const size_t bytes = static_cast<size_t>(f->Count) * es;
    const uint64_t readFrom = std::max<uint64_t>(from, AAddress);
    const size_t again = static_cast<size_t>(next - readFrom) * es;
    const size_t skip = static_cast<size_t>(readFrom - from) * es;
    const size_t fresh = static_cast<size_t>(std::min<uint64_t>(end, from + f->Count) - next) * es;
    if (got.size() != bytes ||
        got.compare(skip, again, AData, static_cast<size_t>(readFrom - AAddress) * es, again) != 0) {
      MarkLineOutOfStep();
      SetResult(rcUnknownPacket);
      return false;
    }
    AData += got.substr(skip + again, fresh);
    next += fresh / es;
  }
  return true;
}

bool TRM6150::ReadEEPROM(uint16_t AAddress, uint16_t ACount, std::string& AData) {
  static constexpr TReadTexts kTexts{"ответы модуля пришли не по порядку: два чтения памяти различаются",
                                     "ответы модуля пришли не по порядку: чтение памяти не удалось подтвердить"};
  return ReadTrusted(AData, kTexts, [&](std::string& AOnce) { return ReadEEPROMOnce(AAddress, ACount, AOnce); });
}

bool TRM6150::ReadEEPROMOnce(uint16_t AAddress, uint16_t ACount, std::string& AData) {
  OpenAction(1, "Чтение области памяти", 0, 0);
  const bool ok = MemoryTransfer(rmOpRead, rmMemPureEEPROM, AData, AAddress, ACount, 1, 32);
  EndDetail();
  return ok;
}

bool TRM6150::WriteEEPROM(uint16_t AAddress, uint16_t ACount, std::string_view ABuffer) {
  if (ACount == 0) return true;
  std::string data(ABuffer);
  if (!MemoryTransfer(rmOpWrite, rmMemPureEEPROM, data, AAddress, ACount, 1, 16)) return false;
  // A write's answer is a result byte alone: only the module's own bytes
  // tell that every frame reached it.
  static constexpr TReadBackTexts kTexts{"прочитанные обратно байты не совпали с записанными",
                                         "записанные байты не удалось прочитать обратно", kRMMayHoldOtherBytes};
  return ConfirmWritten(ABuffer.substr(0, ACount), kTexts,
                        [&](std::string& ABack) { return ReadEEPROM(AAddress, ACount, ABack); });
}

bool TRM6150::ReadTrusted(std::string& AData, const TReadTexts& ATexts,
                          const std::function<bool(std::string&)>& AReadOnce, bool AAlwaysAgree) {
  AData.clear();
  // What earlier requests still owe is waited for first, as the read's
  // first frame would: a loss that marks the line then marks it before
  // the read, not during its first pass.
  if (!AwaitLineForRequest(TimeOutMs(), Transactions())) return false;
  // Out of step before the read: an answer from before may still come, and
  // take the place of a frame's own answer that never comes (the same
  // length, so nothing shows it); two passes must then agree.
  bool confirm = AAlwaysAgree || LineOutOfStep();
  std::string first;
  bool haveFirst = false;
  bool differed = false;
  unsigned long long firstMarks = 0;
  for (int pass = 0; pass < kRMReadPasses; ++pass) {
    // The pass that is to agree with the one before must not take what that
    // one's frame brought (its copy), nor leave its own answer for a later
    // frame: a frame of a count no other frame may still answer goes
    // between them, and once its answer has come nothing of the frames
    // before can come any more. That is told by the order of the answers,
    // whenever the receive thread happens to see them.
    // So too before the first pass, where an answer lost on the line may
    // still come and would fit (nothing bounds how late it is: only an
    // answer of a later frame shows that it will not come).
    // A module that refuses the short read answers it with an error, which
    // cannot tell itself from what the first version request may still be
    // owed where that one took an answer like one of its own request's
    // whose copy could still come ("Тест" pressed again at once): there
    // the short read goes first too, and closes that copy's way by order.
    const bool beforeFirst =
        pass == 0 && (LineMayBringLost(kAnyDataShape) || (FShortReadRefused && LineMayBringCopyOf(kRMVersionRequest)));
    if (AAlwaysAgree && (haveFirst || beforeFirst) && !ReadFence()) return false;
    const unsigned long long marks = LineMarks();
    std::string got;
    FPassMarks = marks;
    const bool ok = AReadOnce(got);
    FPassMarks.reset();
    if (!ok) {
      // A pass that failed on an answer of another length (a shifted one)
      // marked the line: its bytes do not count, and the next pass's first
      // frame waits for what is still owed. Any other failure ends the read
      // at once: no answer still owed can change it (the next request waits
      // for those).
      if (LastResult().Code != rcUnknownPacket.Code || LineMarks() == marks) return false;
      confirm = true;
      continue;
    }
    // The answers still owed come, in order, before the pass is judged: a
    // slow module's last answer settles what its frame owes, and one that
    // passes its bound unheard marks the line (it may still come, in
    // another request's place).
    if (!AwaitOwedAnswers()) {
      SetResult(rcInterrupted);
      return false;
    }
    if (LineMarks() != marks && !AAlwaysAgree) {
      // Marked during the pass: its bytes do not count, whatever it gave,
      // and the line is out of step. (A text read by agreement counts: the
      // short read before it keeps it from what came before, and only a
      // second one that agrees confirms it; a module that holds each answer
      // until the next request marks every pass.)
      confirm = true;
      continue;
    }
    if (!confirm) {
      AData = std::move(got);
      return true;
    }
    if (!haveFirst) {
      first = std::move(got);
      haveFirst = true;
      firstMarks = marks;
      continue;
    }
    if (got != first) {
      if (!AAlwaysAgree) {
        SetResult(rcError.Code, ATexts.Differ);
        return false;
      }
      // One of the two was another request's answer: the line is out of
      // step, and the next answer must agree with this one.
      MarkLineOutOfStep();
      differed = true;
      first = std::move(got);
      firstMarks = LineMarks();
      continue;
    }
    ConfirmLineInStep(firstMarks);
    AData = std::move(got);
    return true;
  }
  SetResult(rcError.Code, differed ? ATexts.Differ : ATexts.Unconfirmed);
  return false;
}

bool TRM6150::ReadFence() {
  // What may still bring an error is known once the answers owed have come
  // or passed their bound, as the short read's frame waits for them; no
  // answer that comes after that adds to it.
  if (!AwaitLineForRequest(TimeOutMs(), Transactions())) return false;
  const bool errorIsOwn = !LineMayBringError();
  // Nor does it ask as many bytes as the module's version text has, where
  // that is known: a refused short read's own answer may be owed as a read
  // of its count, and the next version answer must never be counted as it.
  std::string bytes;
  for (const auto& length : {FVersionLength, FVersionAnswerLength})
    if (length) FAlsoInUse.insert(*length);
  struct TClear {
    std::set<int>& Counts;
    ~TClear() { Counts.clear(); }
  } clear{FAlsoInUse};
  if (ReadEEPROMOnce(0, 1, bytes)) return true;
  bool refused = false;
  {
    std::lock_guard lock(EngineLock());
    refused = FRefused;
  }
  // A module may refuse an EEPROM read that the version read itself never
  // needs: its error answers the short read as well as its bytes would (by
  // order, it still closes what came before). Where something on the line
  // could have brought that error in its place, the short read's own answer
  // may still come: it is owed (as an answer to a read of the short read's
  // count, which a version answer of the text's known length never is), and
  // the next version request goes out once it has come (then nothing from
  // before can come) or passed its bound (lost, the line marked: the two
  // that must agree decide). Where no version answer was taken yet, a text
  // of as many bytes cannot be told from that owed answer: it is passed
  // over as that one's, and the version read is right by a later answer or
  // fails saying so; the next one knows the length once it has taken one.
  if (!refused) return false;
  FShortReadRefused = true;
  if (errorIsOwn) {
    SetResult(rcOK);
    return true;
  }
  OwnAnswerStillOwed();
  // That wait is made here, before the version requests that are to agree:
  // where the answer never comes, its loss marks the line before them, not
  // during them, so that their agreement puts the line back in step and the
  // next version read finds nothing lost.
  if (!AwaitLineForRequest(TimeOutMs(), Transactions())) return false;
  SetResult(rcOK);
  return true;
}

bool TRM6150::ConfirmWritten(std::string_view AWritten, const TReadBackTexts& ATexts,
                             const std::function<bool(std::string&)>& AReadBack) {
  std::string back;
  const bool read = AReadBack(back);
  if (read && back == AWritten) return true;
  const TResultCode r = LastResult();
  const std::string why = read ? std::string(ATexts.Differs) : std::string(ATexts.Unreadable) + " (" + r.Text + ")";
  SetResult(read ? rcError.Code : r.Code, why + ": " + ATexts.MayHold);
  return false;
}

bool TRM6150::ReadConfigSize(uint16_t& ASize) {
  // Its count cannot be chosen: an answer of as many bytes that another
  // request took, whose copy may still come, is told by its content.
  std::string data;
  if (!MemoryCommand(rmOpRead, rmMemConfigSize, kRMSizeBytes, 0, data)) return false;
  if (data.size() != 2) {
    MarkLineOutOfStep();
    SetResult(rcUnknownPacket);
    return false;
  }
  ASize = static_cast<uint16_t>(static_cast<uint8_t>(data[0]) | (static_cast<uint8_t>(data[1]) << 8));
  return true;
}

bool TRM6150::WriteConfigSize(uint16_t ASize) {
  std::string data{static_cast<char>(ASize & 0xFF), static_cast<char>(ASize >> 8)};
  return MemoryCommand(rmOpWrite, rmMemConfigSize, 0, 0, data);
}

bool TRM6150::ReadConfigData(uint32_t AAddress, uint32_t ACount, std::string& AData) {
  return MemoryTransfer(rmOpRead, rmMemConfig, AData, AAddress, ACount, 1, 32);
}

bool TRM6150::WriteConfigData(uint32_t AAddress, uint32_t ACount, std::string_view ABuffer) {
  if (ACount == 0) return true;
  std::string data(ABuffer);
  return MemoryTransfer(rmOpWrite, rmMemConfig, data, AAddress, ACount, 1, 16);
}

bool TRM6150::ReadConfigurationImage(std::string& AImage) {
  static constexpr TReadTexts kTexts{
      "ответы модуля пришли не по порядку: два чтения конфигурации различаются",
      "ответы модуля пришли не по порядку: чтение конфигурации не удалось подтвердить"};
  return ReadTrusted(AImage, kTexts, [&](std::string& AOnce) { return ReadImageOnce(AOnce); });
}

bool TRM6150::ReadImageOnce(std::string& AImage) {
  OpenAction(0, kRMReadConfigurationCaption, 24, 1);
  AImage.clear();
  uint16_t size = 0;
  bool ok = ReadConfigSize(size);
  if (ok && size == 0) {
    // An empty configuration area holds no image to read.
    SetResult(rcNoRecord);
    ok = false;
  }
  if (ok) ok = ReadConfigData(0, size, AImage);
  if (!ok) AImage.clear();
  EndDetail();
  return ok;
}

bool TRM6150::WriteConfigurationImage(std::string_view ABuffer, uint16_t ASize) {
  if (ASize == 0 || ABuffer.size() < ASize) {
    SetResult(rcBadParameters);
    return false;
  }
  // A module that does not take the service mode is written all the same;
  // a stop the caller asked for ends the write before its first byte.
  if (!EnterServiceMode() && LastResult().Code == rcInterrupted.Code) return false;
  OpenAction(0, kRMWriteConfigurationCaption, ASize, 1);
  bool ok = WriteConfigSize(ASize);
  if (ok) ok = WriteConfigData(0, ASize, ABuffer.substr(0, ASize));
  EndDetail();
  // Every answer said OK, but a write's answer is a result byte alone and
  // may have been another frame's (a frame never heard, the answer before
  // it or a second copy of one in its place): only the module's own bytes
  // tell.
  static constexpr TReadBackTexts kTexts{"прочитанная обратно конфигурация не совпала с записанной",
                                         "записанную конфигурацию не удалось прочитать обратно",
                                         kRMMayHoldIncompleteConfiguration};
  if (ok)
    ok = ConfirmWritten(ABuffer.substr(0, ASize), kTexts,
                        [&](std::string& ABack) { return ReadConfigurationImage(ABack); });
  return ok;
}

bool TRM6150::ReadConfiguration(std::shared_ptr<IRMConfig>& AConfig, bool* AWhole) {
  AConfig = nullptr;
  std::string image;
  if (!ReadConfigurationImage(image)) return false;
  std::shared_ptr<IFERootSection> root;
  const bool whole = LoadFERootSectionChecked(image, root);
  if (!whole && root->GetDirectoryLength() == 0) {
    // Not even the root section reads: there is nothing to configure.
    SetResult(rcBadValueFormat);
    return false;
  }
  if (AWhole) *AWhole = whole;
  AConfig = CreateRMConfig(root);
  return true;
}

bool TRM6150::WriteConfiguration(const std::shared_ptr<IRMConfig>& AConfig) {
  std::string image;
  if (!AConfig || !AConfig->SaveToString(image) || image.empty() || image.size() > 0xFFFF) {
    SetResult(rcBadParameters);
    return false;
  }
  // The module gets only an image that passes its own checks: one that
  // would not read back whole would be read as something else.
  std::shared_ptr<IFERootSection> check;
  if (!LoadFERootSectionChecked(image, check)) {
    SetResult(rcBadParameters);
    return false;
  }
  return WriteConfigurationImage(image, static_cast<uint16_t>(image.size()));
}

bool TRM6150::EnterServiceMode() {
  OpenAction(0, "Переход в технологический режим", 24, 1);
  // Its answer is a result byte alone, like a write's: an answer with data
  // is another request's.
  SetAnswerShape(kResultOnlyShape);
  const bool ok = Command(kRMServiceModeRequest);
  EndDetail();
  return ok;
}

void TRM6150::Restart() {
  OpenAction(0, "Restart ", 24, 1);
  const bool previous = StopAfterSend();
  SetStopAfterSend(true);
  Transact("E3", 1, Transactions());
  SetStopAfterSend(previous);
  EndDetail();
}

bool TRM6150::ReadVersion(TRMVersion& AVersion) {
  AVersion = {};
  static constexpr TReadTexts kTexts{"ответы модуля пришли не по порядку: два чтения версии различаются",
                                     "ответы модуля пришли не по порядку: чтение версии не удалось подтвердить"};
  const bool ok = ReadTrusted(
      AVersion.Text, kTexts, [&](std::string& AOnce) { return ReadVersionOnce(AOnce); }, true);
  // The answer taken last agreed with the one before: its length is the
  // text's (in the module's bytes, which the text shown is not).
  if (ok) FVersionLength = FVersionAnswerLength;
  return ok;
}

bool TRM6150::ReadVersionOnce(std::string& AText) {
  OpenAction(0, kRMReadVersionCaption, 24, 1);
  // Its answer may be of any length: like every request's first frame, it
  // goes out once the answers still owed have come, and an answer like one
  // another request took, while a copy of that may still come, is passed
  // over as that one's.
  // A result alone is not a version (it is a write's answer, or the
  // service mode's).
  SetAnswerShape(kAnyDataShape);
  const bool ok = Command(kRMVersionRequest);
  if (ok) {
    const std::string reply = ReplyText();
    if (reply.size() > 2) AText = HexToText(reply.substr(2), (reply.size() - 2) / 2, false);
    FVersionAnswerLength = static_cast<int>(reply.size() / 2) - 1;
  }
  EndDetail();
  return ok;
}

}  // namespace zem
