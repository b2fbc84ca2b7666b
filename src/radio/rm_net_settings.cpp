/*
 * Builds the radio module's configuration object over a root section of numbered items. Each
 * settings view wraps one numbered section and maps its getters and setters onto numbered items
 * there, with each getter passing its own default for an item the section lacks. TRMConfig creates
 * each view the first time it is asked for and keeps it, and its Set methods copy the values of
 * another configuration's views into its own. GPRS variant views hold their frames in a buffer
 * until WriteVariants stores them. The two GPRS script sections are filled with fixed command
 * scripts.
 */
#include "radio/rm_net_settings.h"

#include <algorithm>

namespace zem {

// Indexed by the UART byte's low nibble (GetBaudIndex), so each of the 16 values 0 to 15 has a
// name; the UART byte's default 4 gives index 4, named 19200.
const char* const kRMBaudNames[16] = {
    "--поумолчанию", "115200", "57600", "38400", "19200", "9600", "4800", "2400",
    "1200",          "600",    "300",   "150",   "100",   "50",   "---резерв1", "---резерв2"};
// Indexed by bits 4 and 5 of the UART byte (GetFormat), so each of the field's four values has a
// name.
const char* const kRMFormatNames[4] = {"8N1", "8O1", "8E1", "8N2"};

// The length is passed because the bytes include zero bytes, where a constructor taking a plain C
// string would stop; this is the PTP string's default when its item is absent, as kRMDefaultGPRS
// is for the GPRS parameters.
const std::string kRMDefaultPTP{"\x00\x00\x04\x00\x32\x03\x00\x01\x00", 9};
const std::string kRMDefaultGPRS{"\x00\x00\x00\x00\x00\x00\x00\x00\x00\xFF", 10};

namespace {

// Base of every settings view: holds the section whose items the view reads and writes by number;
// the virtual destructor lets a view be destroyed through this base.
class TRM_ModuleSettings {
 public:
  explicit TRM_ModuleSettings(std::shared_ptr<IFESection> section) : Section(std::move(section)) {}
  virtual ~TRM_ModuleSettings() = default;

 protected:
  std::shared_ptr<IFESection> Section;
};

class TRM_UartSettings final : public TRM_ModuleSettings, public IRM_UartSettings {
 public:
  using TRM_ModuleSettings::TRM_ModuleSettings;
  // Example: a UART byte of 0x25 gives baud index 5 (9600) and format 2 (8E1).
  uint8_t GetBaudIndex() override { return GetUartByte() & 0x0F; }
  uint8_t GetFormat() override { return (GetUartByte() >> 4) & 0x03; }
  uint8_t GetUartByte() override { return Section->GetByte(1, 4); }
  uint8_t GetNetAddress() override { return Section->GetByte(2, 1); }
  uint16_t GetSerialNumber() override { return Section->GetWord(3, 0); }
  // Keeps the high nibble and replaces the low one: 0x25 with index 3 becomes 0x23.
  void SetBaudIndex(uint8_t v) override {
    SetUartByte(static_cast<uint8_t>((GetUartByte() & 0xF0) | (v & 0x0F)));
  }
  // Mask 0xCF clears only bits 4 and 5, so the baud nibble and bits 6 and 7 survive: 0xE5 with
  // format 1 becomes 0xD5.
  void SetFormat(uint8_t v) override {
    SetUartByte(static_cast<uint8_t>((GetUartByte() & 0xCF) | ((v & 0x03) << 4)));
  }
  void SetUartByte(uint8_t v) override { Section->SetByte(1, v); }
  void SetNetAddress(uint8_t v) override { Section->SetByte(2, v); }
  void SetSerialNumber(uint16_t v) override { Section->SetWord(3, v); }
};

class TRM_CC1100PHYSettings final : public TRM_ModuleSettings, public IRM_CC1100PHYSettings {
 public:
  using TRM_ModuleSettings::TRM_ModuleSettings;
  void Reserved() override {}
  uint8_t GetByte2() override { return Section->GetByte(2, 0); }
  uint8_t GetByte3() override { return Section->GetByte(3, 7); }
  void SetByte2(uint8_t v) override { Section->SetByte(2, v); }
  void SetByte3(uint8_t v) override { Section->SetByte(3, v); }
};

class TModemSettings final : public TRM_ModuleSettings, public IModemSettings {
 public:
  using TRM_ModuleSettings::TRM_ModuleSettings;
  uint8_t GetRestartsPerDay() override { return Section->GetByte(1, 1); }
  void SetRestartsPerDay(uint8_t v) override { Section->SetByte(1, v); }
};

// Item 2 is a word both ways, so that what is set reads back.
class TRM_RMNETSettings final : public TRM_ModuleSettings, public IRM_RMNETSettings {
 public:
  using TRM_ModuleSettings::TRM_ModuleSettings;
  // The default 257 is 0x0101, so an absent item reads as low byte 1 and high byte 1.
  uint16_t GetWord1() override { return Section->GetWord(1, 257); }
  uint8_t GetWord1Low() override { return static_cast<uint8_t>(GetWord1()); }
  uint8_t GetWord1High() override { return static_cast<uint8_t>(GetWord1() >> 8); }
  uint16_t GetWord2() override { return Section->GetWord(2, 100); }
  void SetWord1(uint16_t v) override { Section->SetWord(1, v); }
  // Rewrites the whole word through SetWord1: a word of 0x0101 given low byte 0x20 becomes 0x0120.
  void SetWord1Low(uint8_t v) override {
    SetWord1(static_cast<uint16_t>((GetWord1() & 0xFF00) | v));
  }
  void SetWord1High(uint8_t v) override {
    SetWord1(static_cast<uint16_t>((GetWord1() & 0x00FF) | (v << 8)));
  }
  void SetWord2(uint16_t v) override { Section->SetWord(2, v); }
};

class TRM_RMUARTSettings final : public TRM_ModuleSettings, public IRM_RMUARTSettings {
 public:
  using TRM_ModuleSettings::TRM_ModuleSettings;
  uint8_t GetByte1() override { return Section->GetByte(1, 10); }
  uint16_t GetWord2() override { return Section->GetWord(2, 300); }
  void SetByte1(uint8_t v) override { Section->SetByte(1, v); }
  void SetWord2(uint16_t v) override { Section->SetWord(2, v); }
};

class TRM_PTPSettings final : public TRM_ModuleSettings, public IRM_PTPSettings {
 public:
  using TRM_ModuleSettings::TRM_ModuleSettings;
  // Every PTP getter and setter works on item 1 as one string, falling back to kRMDefaultPTP when
  // the item is absent; each call returns a new copy.
  std::string Current() { return Section->GetString(1, kRMDefaultPTP); }
  // Positions past the end read as 0, so the getters accept a short or empty string.
  static uint8_t At(const std::string& s, size_t i) {
    return i < s.size() ? static_cast<uint8_t>(s[i]) : 0;
  }
  // Changes bytes [i, i + n) of the current string, padding it with zero bytes
  // when it is shorter, and stores it whole.
  void Put(size_t i, std::initializer_list<uint8_t> bytes) {
    // Example: Put(3, two bytes) on a 2-byte string first grows it to 5 bytes with byte 2 zero,
    // then writes bytes 3 and 4.
    std::string s = Current();
    if (s.size() < i + bytes.size()) s.resize(i + bytes.size(), '\0');
    for (uint8_t b : bytes) s[i++] = static_cast<char>(b);
    Section->SetString(1, s);
  }

  // Returns the bytes from offset 6 only when the string's length is exactly byte 6 plus 9, else
  // empty: a 12-byte string whose byte 6 is 3 yields its last 6 bytes.
  std::string GetTail() override {
    std::string s = Current();
    if (s.size() < 9 || s.size() != static_cast<size_t>(At(s, 6)) + 9) return {};
    return s.substr(6);
  }
  bool GetFlag() override { return (At(Current(), 0) & 0x04) != 0; }
  // A little-endian word from bytes 1 and 2; GetWord2 reads bytes 3 and 4 the same way.
  uint16_t GetWord1() override {
    std::string s = Current();
    return static_cast<uint16_t>(At(s, 1) | (At(s, 2) << 8));
  }
  uint16_t GetWord2() override {
    std::string s = Current();
    return static_cast<uint16_t>(At(s, 3) | (At(s, 4) << 8));
  }
  uint8_t GetByte5() override { return At(Current(), 5); }
  void SetWord2(uint16_t v) override {
    Put(3, {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)});
  }
  void SetWord1(uint16_t v) override {
    Put(1, {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)});
  }
  // Writes byte 0 whole, as 4 or 0, and GetFlag tests bit 2 of it.
  void SetFlag(bool v) override { Put(0, {static_cast<uint8_t>(v ? 4 : 0)}); }
  // Keeps the first six bytes, padded with zeros when the string is shorter, and replaces
  // everything after them with the tail, so a well-formed tail from GetTail reads back equal.
  void SetTail(std::string_view tail) override {
    std::string s = Current();
    s.resize(6, '\0');
    s.append(tail);
    Section->SetString(1, s);
  }
  void SetByte5(uint8_t v) override { Put(5, {v}); }
};

class TRM_GPRSSettings final : public TRM_ModuleSettings, public IRM_GPRSSettings {
 public:
  using TRM_ModuleSettings::TRM_ModuleSettings;
  std::string GetParams() override { return Section->GetString(1, kRMDefaultGPRS); }
  void SetParams(std::string_view v) override { Section->SetString(1, v); }
};

class TRM_UserSettings final : public TRM_ModuleSettings, public IRM_UserSettings {
 public:
  using TRM_ModuleSettings::TRM_ModuleSettings;
  std::string GetUserText() override { return Section->GetString(10, ""); }
  void SetUserText(std::string_view text) override {
    // Empty text clears item 10 through FindParameter instead of storing an empty string there.
    if (text.empty()) {
      Section->FindParameter(10, true, feUnset)->Clear();
    } else {
      Section->SetString(10, text);
    }
  }
};

class TGPRSVariant final : public TRM_ModuleSettings, public IRM_GPRSVariant {
 public:
  using TRM_ModuleSettings::TRM_ModuleSettings;
  // Reads straight from the section, so a frame given to SetFrame shows here only after
  // WriteFrames has stored it; an index outside 0 to kRMMaxVariantSteps - 1 returns an empty
  // frame.
  TVariantsFrame GetFrame(int index) override {
    TVariantsFrame f;
    if (index < 0 || index >= kRMMaxVariantSteps) return f;
    // Step k takes items 3k+1 to 3k+3 (timings, command, answer) after the count in item 0: step 2
    // uses items 7, 8 and 9.
    const uint8_t base = static_cast<uint8_t>(3 * index);
    Section->TryGetString(base + 1, f.Timings);
    Section->TryGetString(base + 2, f.Command);
    Section->TryGetString(base + 3, f.Answer);
    return f;
  }
  // Only fills the buffer: setting index 3 on an empty buffer also adds default frames 0 to 2, and
  // WriteFrames then stores those too.
  bool SetFrame(int index, const TVariantsFrame& frame) override {
    if (index < 0 || index >= kRMMaxVariantSteps) return false;
    if (Frames.size() <= static_cast<size_t>(index)) Frames.resize(index + 1);
    Frames[index] = frame;
    return true;
  }
  void WriteFrames() override {
    Section->SetByte(0, static_cast<uint8_t>(Frames.size()));
    for (size_t k = 0; k < Frames.size(); ++k) {
      const uint8_t base = static_cast<uint8_t>(3 * k);
      Section->SetString(base + 1, Frames[k].Timings);
      Section->SetString(base + 2, Frames[k].Command);
      Section->SetString(base + 3, Frames[k].Answer);
    }
  }
  // GetFrameCount reads the count stored in item 0 and Count gives the buffered frames, so the two
  // can differ until WriteFrames runs.
  uint8_t GetFrameCount() override { return Section->GetByte(0, 0); }
  int Count() const override { return static_cast<int>(Frames.size()); }

 private:
  std::vector<TVariantsFrame> Frames;
};

struct ScriptStep {
  std::string_view timings;
  std::string command;
  std::string_view answer;
};

// The same layout as the variant frames: the step count in item 0 and step k in items 3k+1 to
// 3k+3.
void WriteScript(IFESection& section, const std::vector<ScriptStep>& steps) {
  section.SetByte(0, static_cast<uint8_t>(steps.size()));
  for (size_t k = 0; k < steps.size(); ++k) {
    const uint8_t base = static_cast<uint8_t>(3 * k);
    section.SetString(base + 1, steps[k].timings);
    section.SetString(base + 2, steps[k].command);
    section.SetString(base + 3, steps[k].answer);
  }
}

using namespace std::string_view_literals;

class TRM_GPRS1Settings final : public TRM_ModuleSettings, public IRM_GPRS1Settings {
 public:
  using TRM_ModuleSettings::TRM_ModuleSettings;
  bool HasDefaults() override { return true; }
  // The argument is not read, so every call writes the same two-step script.
  void WriteDefaults(bool) override {
    constexpr auto t = "\x00\x00\x64\x00\x02\x00\x03\x0A"sv;
    WriteScript(*Section, {{t, "ZEM7300\r\n", "OK\r\n"}, {t, ".\r\n", "OK\r\n"}});
  }
};

class TRM_GPRS2Settings final : public TRM_ModuleSettings, public IRM_GPRS2Settings {
 public:
  using TRM_ModuleSettings::TRM_ModuleSettings;
  bool HasDefaults() override { return true; }
  void WriteDefaults(bool) override {
    // Quotes the default APN, its user and password, and then the server, into AT command strings;
    // the argument is not read here either.
    const std::string cstt = "AT+CSTT=\"" + std::string(kRMDefaultApn) + "\",\"" +
                             std::string(kRMDefaultApnUser) + "\",\"" +
                             std::string(kRMDefaultApnPassword) + "\"\r";
    const std::string start =
        "AT+CIPSTART=\"TCP\",\"" + std::string(kRMDefaultServer) + "\",\"5005\"\r";
    constexpr auto t = "\x00\x00\x14\x00\x02\x00\x03\xFF"sv;
    WriteScript(*Section, {{"\x50\xC8\x14\x00\x02\x00\x03\xFF"sv, "AT+CIPMODE=1\r", "OK\r\n"},
                           {t, cstt, "OK\r\n"},
                           {t, "AT+CDNSORIP=0\r", "OK\r\n"},
                           {"\x00\x00\x5A\x02\x02\x00\x03\xFF"sv, "AT+CIICR\r", "OK\r\n"},
                           {t, "AT+CIFSR\r", "10."},
                           {"\x00\x00\xA0\x00\x00\x00\x03\xFF"sv, start, "CONNECT\r\n"}});
  }
};

class TRMConfig final : public IRMConfig {
 public:
  explicit TRMConfig(std::shared_ptr<IFERootSection> root) : Root(std::move(root)) {}

  // Creates the view over its section on first use and caches it in the member passed, so each
  // later call returns the same object.
  template <class View, class Intf>
  std::shared_ptr<Intf> Get(std::shared_ptr<Intf>& cache, uint8_t section) {
    if (!cache) cache = std::make_shared<View>(Root->FindSection(section, true));
    return cache;
  }

  std::shared_ptr<IFERootSection> GetRoot() override { return Root; }
  // Section numbers: user 0, UART 1, CC1100 and modem 2, RMNET 3, RMUART 4, PTP 5, GPRS 6, GPRS1
  // 7, GPRS2 8.
  std::shared_ptr<IRM_UartSettings> GetUart() override { return Get<TRM_UartSettings>(Uart, 1); }
  std::shared_ptr<IRM_UserSettings> GetUser() override { return Get<TRM_UserSettings>(User, 0); }
  std::shared_ptr<IRM_RMUARTSettings> GetRMUART() override { return Get<TRM_RMUARTSettings>(RMUART, 4); }
  std::shared_ptr<IRM_RMNETSettings> GetRMNET() override { return Get<TRM_RMNETSettings>(RMNET, 3); }
  std::shared_ptr<IRM_CC1100PHYSettings> GetCC1100PHY() override {
    return Get<TRM_CC1100PHYSettings>(CC1100PHY, 2);
  }
  std::shared_ptr<IRM_PTPSettings> GetPTP() override { return Get<TRM_PTPSettings>(PTP, 5); }
  std::shared_ptr<IRM_GPRSSettings> GetGPRS() override { return Get<TRM_GPRSSettings>(GPRS, 6); }
  std::shared_ptr<IRM_GPRS1Settings> GetGPRS1() override { return Get<TRM_GPRS1Settings>(GPRS1, 7); }
  std::shared_ptr<IRM_GPRS2Settings> GetGPRS2() override { return Get<TRM_GPRS2Settings>(GPRS2, 8); }
  // Shares section 2 with the CC1100 view: the modem view uses item 1 and the CC1100 view uses
  // items 2 and 3.
  std::shared_ptr<IModemSettings> GetModemSettings() override {
    return Get<TModemSettings>(Modem, 2);
  }

  // Each Set copies the source view's values into this configuration's own view; here the UART
  // byte and the network address, but not the serial number.
  void SetUart(const std::shared_ptr<IRM_UartSettings>& s) override {
    auto own = GetUart();
    own->SetUartByte(s->GetUartByte());
    own->SetNetAddress(s->GetNetAddress());
  }
  void SetUser(const std::shared_ptr<IRM_UserSettings>& s) override {
    GetUser()->SetUserText(s->GetUserText());
  }
  void SetRMUART(const std::shared_ptr<IRM_RMUARTSettings>& s) override {
    auto own = GetRMUART();
    own->SetByte1(s->GetByte1());
    own->SetWord2(s->GetWord2());
  }
  void SetRMNET(const std::shared_ptr<IRM_RMNETSettings>& s) override {
    auto own = GetRMNET();
    own->SetWord1(s->GetWord1());
    own->SetWord2(s->GetWord2());
  }
  void SetCC1100PHY(const std::shared_ptr<IRM_CC1100PHYSettings>& s) override {
    auto own = GetCC1100PHY();
    own->SetByte2(s->GetByte2());
    own->SetByte3(s->GetByte3());
  }
  // SetTail keeps the six leading bytes that the three setters before it wrote and replaces only
  // what follows; an empty tail from a malformed source leaves exactly those six bytes.
  void SetPTP(const std::shared_ptr<IRM_PTPSettings>& s) override {
    auto own = GetPTP();
    own->SetFlag(s->GetFlag());
    own->SetWord2(s->GetWord2());
    own->SetWord1(s->GetWord1());
    own->SetTail(s->GetTail());
  }
  void SetGPRS(const std::shared_ptr<IRM_GPRSSettings>& s) override {
    GetGPRS()->SetParams(s->GetParams());
  }
  // WriteDefaults does not read the flag, so this writes the fixed script whatever the source
  // holds.
  void SetGPRS1(const std::shared_ptr<IRM_GPRS1Settings>& s) override {
    GetGPRS1()->WriteDefaults(s->HasDefaults());
  }
  void SetGPRS2(const std::shared_ptr<IRM_GPRS2Settings>& s) override {
    GetGPRS2()->WriteDefaults(s->HasDefaults());
  }
  void SetModemSettings(const std::shared_ptr<IModemSettings>& s) override {
    GetModemSettings()->SetRestartsPerDay(s->GetRestartsPerDay());
  }

  bool SaveToStream(FEStream* stream) override { return Root->SaveToStream(stream); }
  bool SaveToString(std::string& image) override { return Root->SaveToString(image); }
  void LoadFromStream(FEStream*) override {}
  void LoadFromString(std::string_view) override {}

  // Indexes 0 to kRMMaxVariantIndex map to sections index + 7, and any other index gives null; the
  // slot vector grows to the index, leaving lower slots empty until they are asked for.
  std::shared_ptr<IRM_GPRSVariant> GetGPRSVariant(int index) override {
    if (index < 0 || index > kRMMaxVariantIndex) return nullptr;
    if (Variants.size() <= static_cast<size_t>(index)) Variants.resize(index + 1);
    auto& v = Variants[index];
    if (!v) v = std::make_shared<TGPRSVariant>(Root->FindSection(static_cast<uint8_t>(index + 7), true));
    return v;
  }
  // Stores only the variants that were fetched, skipping empty slots.
  void WriteVariants() override {
    for (auto& v : Variants)
      if (v) v->WriteFrames();
  }

 private:
  std::shared_ptr<IFERootSection> Root;
  std::shared_ptr<IRM_UartSettings> Uart;
  std::shared_ptr<IRM_UserSettings> User;
  std::shared_ptr<IRM_RMUARTSettings> RMUART;
  std::shared_ptr<IRM_RMNETSettings> RMNET;
  std::shared_ptr<IRM_CC1100PHYSettings> CC1100PHY;
  std::shared_ptr<IRM_PTPSettings> PTP;
  std::shared_ptr<IRM_GPRSSettings> GPRS;
  std::shared_ptr<IRM_GPRS1Settings> GPRS1;
  std::shared_ptr<IRM_GPRS2Settings> GPRS2;
  std::shared_ptr<IModemSettings> Modem;
  std::vector<std::shared_ptr<IRM_GPRSVariant>> Variants;
};

}  // namespace

// A null root is replaced by a new root section, so the configuration always has one.
std::shared_ptr<IRMConfig> CreateRMConfig(std::shared_ptr<IFERootSection> root) {
  if (!root) root = NewFERootSection();
  return std::make_shared<TRMConfig>(std::move(root));
}

}  // namespace zem
