/*
 * Describes the Меркурий power-line day records and the Меркурий-225 concentrator. Both day
 * adapters use one block layout: for each tariff block (none, then tariffs 1 to 4) a value, a
 * one-byte level and a two-byte time, followed by a six-byte stamp. The second form widens the
 * value to four bytes and sets bit 0 of the Address byte. Both share one group table with one
 * group per block and 37 for the stamp; the concentrator has its own short row and group tables.
 */
#include "adapters/Mercury225Adapters.h"

namespace zem {

namespace {

// {Caption, Code, Kind, Format, Offset, Size, SettingFlag, Selected,
//  MeasureGroup, MeasureUnit, MeasureUnit2, DisplayFormat, Scale, Range}

// Blocks: no tariff, then tariffs 1 to 4.
constexpr TParameterRow kMercury225DayRows[] = {
    {"Срез (без тарифов)", "", 1, 1, 0, 2, 0, false, 2, 9, 9, 3, 1, 0},
    {"Уровень (без тарифов)", "", 0, 1, 2, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Время (без тарифов)", "Tm", 3, 0, 3, 2, 0, false, 0, 0, 0, 3, 1, 0},
    {"Срез (тариф 1)", "", 1, 1, 5, 2, 0, false, 2, 9, 9, 3, 1, 0},
    {"Уровень (тариф 1)", "", 0, 1, 7, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Время (тариф 1)", "Tm", 3, 0, 8, 2, 0, false, 0, 0, 0, 3, 1, 0},
    {"Срез (тариф 2)", "", 1, 1, 10, 2, 0, false, 2, 9, 9, 3, 1, 0},
    {"Уровень (тариф 2)", "", 0, 1, 12, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Время (тариф 2)", "Tm", 3, 0, 13, 2, 0, false, 0, 0, 0, 3, 1, 0},
    {"Срез (тариф 3)", "", 1, 1, 15, 2, 0, false, 2, 9, 9, 3, 1, 0},
    {"Уровень (тариф 3)", "", 0, 1, 17, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Время (тариф 3)", "Tm", 3, 0, 18, 2, 0, false, 0, 0, 0, 3, 1, 0},
    {"Срез (тариф 4)", "", 1, 1, 20, 2, 0, false, 2, 9, 9, 3, 1, 0},
    {"Уровень (тариф 4)", "", 0, 1, 22, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Время (тариф 4)", "Tm", 3, 0, 23, 2, 0, false, 0, 0, 0, 3, 1, 0},
    {"Год", "", 3, 0, 25, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"Месяц", "", 3, 0, 26, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"День", "", 3, 0, 27, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"Час", "", 3, 0, 28, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"Минута", "", 3, 0, 29, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"Секунда", "", 3, 0, 30, 1, 1, false, 0, 0, 0, 3, 1, 0},
};
// Block k (0 = no tariff) is 5 bytes starting at 5k, and its three rows take group k. For example,
// tariff 2's rows at offsets 10-14 take group 2, and the stamp rows from offset 25 take 37.
constexpr uint8_t kMercury225DayGroups[] = {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 37, 37, 37, 37, 37, 37};

// The energies of the first two blocks are packed BCD, the others binary:
// the meter sends them so.
constexpr TParameterRow kMercury225Day2Rows[] = {
    {"Энергия (без тарифов)", "", 1, 0, 0, 4, 0, false, 2, 9, 9, 5, 0.01, 0},
    {"Уровень (без тарифов)", "", 0, 1, 4, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Время (без тарифов)", "Tm", 3, 0, 5, 2, 0, false, 0, 0, 0, 3, 1, 0},
    {"Энергия (тариф 1)", "", 1, 0, 7, 4, 0, false, 2, 9, 9, 5, 0.01, 0},
    {"Уровень (тариф 1)", "", 0, 1, 11, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Время (тариф 1)", "Tm", 3, 0, 12, 2, 0, false, 0, 0, 0, 3, 1, 0},
    {"Энергия (тариф 2)", "", 1, 1, 14, 4, 0, false, 2, 9, 9, 5, 0.01, 0},
    {"Уровень (тариф 2)", "", 0, 1, 18, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Время (тариф 2)", "Tm", 3, 0, 19, 2, 0, false, 0, 0, 0, 3, 1, 0},
    {"Энергия (тариф 3)", "", 1, 1, 21, 4, 0, false, 2, 9, 9, 5, 0.01, 0},
    {"Уровень (тариф 3)", "", 0, 1, 25, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Время (тариф 3)", "Tm", 3, 0, 26, 2, 0, false, 0, 0, 0, 3, 1, 0},
    {"Энергия (тариф 4)", "", 1, 1, 28, 4, 0, false, 2, 9, 9, 5, 0.01, 0},
    {"Уровень (тариф 4)", "", 0, 1, 32, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Время (тариф 4)", "Tm", 3, 0, 33, 2, 0, false, 0, 0, 0, 3, 1, 0},
    {"Год", "", 3, 0, 35, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"Месяц", "", 3, 0, 36, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"День", "", 3, 0, 37, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"Час", "", 3, 0, 38, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"Минуты", "", 3, 0, 39, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"Секунды", "", 3, 0, 40, 1, 1, false, 0, 0, 0, 3, 1, 0},
};

// Concentrator clock: a 3-byte time, the weekday, a 3-byte date and the seasonal-time flag at 7,
// eight bytes in all.
constexpr TParameterRow kMercury225Rows[] = {
    {"Время", "Tm", 3, 0, 0, 3, 0, false, 0, 0, 0, 3, 1, 0},
    {"День недели", "", 3, 0, 3, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Дата", "Dt", 3, 0, 4, 3, 0, false, 0, 0, 0, 3, 1, 0},
    {"Флаг перехода на сезонное время", "", 3, 1, 7, 1, 0, false, 0, 0, 0, 3, 1, 0},
};
// Time, weekday and date share group 0; the seasonal-time flag is alone in group 1.
constexpr uint8_t kMercury225Groups[] = {0, 0, 0, 1};

}  // namespace

// No speed code, poll timeout or line format is set here; they stay as the TMercuryPLCBase
// constructor left them.
TMercury225Day::TMercury225Day(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. Меркурий PLC сут.";
  SetParameters(kMercury225DayRows);
}

std::string TMercury225Day::RequestGroups() const { return GroupsOf(kMercury225DayGroups); }

// TMercury225Day2 declares no RequestGroups, so kMercury225DayGroups also governs these 21 rows.
// Block k now spans 7 bytes from 7k, and the stamp starts at 35.
TMercury225Day2::TMercury225Day2(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. Меркурий PLC сут. 2";
  SetParameters(kMercury225Day2Rows);
  // This runs after the base constructors, so bit 0 of Address is set on each fresh adapter
  // whatever the base left there.
  SetFlag(true);
}

void TMercury225Day2::SetFlag(bool AValue) {
  // Only bit 0 changes: Address 0x10 becomes 0x11 with true, and 0x11 becomes 0x10 with false; the
  // other bits stay.
  Address = AValue ? static_cast<uint8_t>(Address | 1) : static_cast<uint8_t>(Address & ~1);
}

// This derives from the series adapter, not the power-line base, and so sets its own speed code 2
// and poll timeout 4.
TMercury225::TMercury225(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Концентратор Меркурий-225";
  SetParameters(kMercury225Rows);
  SpeedCode = 2;
  PollTimeout = 4;
}

std::string TMercury225::RequestGroups() const { return GroupsOf(kMercury225Groups); }

}  // namespace zem
