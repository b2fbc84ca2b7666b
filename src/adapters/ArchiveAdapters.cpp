/*
 * Defines the archive adapters for several electricity meters: 30-minute slices, month and day
 * archives and event journals. Each row table gives a parameter's caption, kind, format, byte
 * offset and size, and ends with a six-byte time stamp. A matching group table assigns one group
 * byte per row, with stamp rows sharing kStampGroup. The static_asserts tie each group table's
 * length to its row table's. Constructors set a name, rows and line settings, and some write
 * starting settings bytes. The month-with-sum adapter changes its inherited rows after
 * construction. Its request mask also pulls the tariff groups in whenever the sum row is selected.
 */
#include "adapters/ArchiveAdapters.h"

#include "adapters/SettingsFields.h"

#include <iterator>
#include <span>

namespace zem {

namespace {


// {Caption, Code, Kind, Format, Offset, Size, SettingFlag, Selected,
//  MeasureGroup, MeasureUnit, MeasureUnit2, DisplayFormat, Scale, Range}

constexpr TParameterRow kPSC3_4Arch30mRows[] = {
    {"30мин срез", "", 1, 2, 0, 4, 1, false, 2, 9, 9, 5, 1.0, 0},  // 1
    {"Год", "", 3, 0, 4, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 2
    {"Месяц", "", 3, 0, 5, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 3
    {"День", "", 3, 0, 6, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 4
    {"Час", "", 3, 0, 7, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 5
    {"Минута", "", 3, 0, 8, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 6
    {"Секунда", "", 3, 0, 9, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 7
};
// Four six-byte tariff totals lie back to back at offsets 0, 6, 12 and 18, then the stamp bytes at
// 24-29. These are the stamp rows the P adapter shifts.
constexpr TParameterRow kPSC3_4ArchMonthRows[] = {
    {"Тариф 1", "", 1, 2, 0, 6, 1, false, 2, 9, 9, 5, 1.0, 0},  // 1
    {"Тариф 2", "", 1, 2, 6, 6, 1, false, 2, 9, 9, 5, 1.0, 0},  // 2
    {"Тариф 3", "", 1, 2, 12, 6, 1, false, 2, 9, 9, 5, 1.0, 0},  // 3
    {"Тариф 4", "", 1, 2, 18, 6, 1, false, 2, 9, 9, 5, 1.0, 0},  // 4
    {"Год", "", 3, 0, 24, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 5
    {"Месяц", "", 3, 0, 25, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 6
    {"День", "", 3, 0, 26, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 7
    {"Час", "", 3, 0, 27, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 8
    {"Минута", "", 3, 0, 28, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 9
    {"Секунда", "", 3, 0, 29, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 10
};
// The sum row the P adapter's constructor places at index 4. Its offset 24 is where the stamp
// began in the month table.
constexpr TParameterRow kPSC3_4ArchMonthPSumRow[] = {
    {"Сумма по тарифам", "", 1, 2, 24, 6, 1, false, 2, 9, 9, 5, 1.0, 0},  // 5
};
// Five-byte values at offsets 0-24, with the sum already in the table at 20, then the stamp at
// 25-30. These rows use format 0 and no measure group, unlike the ПСЧ month rows.
constexpr TParameterRow kSEB2A100AMonthRows[] = {
    {"Тариф 1", "", 1, 0, 0, 5, 1, false, 0, 0, 0, 5, 1.0, 0},  // 1
    {"Тариф 2", "", 1, 0, 5, 5, 1, false, 0, 0, 0, 5, 1.0, 0},  // 2
    {"Тариф 3", "", 1, 0, 10, 5, 1, false, 0, 0, 0, 5, 1.0, 0},  // 3
    {"Тариф 4", "", 1, 0, 15, 5, 1, false, 0, 0, 0, 5, 1.0, 0},  // 4
    {"Сумма по тарифам", "", 1, 0, 20, 5, 1, false, 0, 0, 0, 5, 1.0, 0},  // 5
    {"Год", "", 3, 0, 25, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 6
    {"Месяц", "", 3, 0, 26, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 7
    {"День", "", 3, 0, 27, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 8
    {"Час", "", 3, 0, 28, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 9
    {"Минута", "", 3, 0, 29, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 10
    {"Секунда", "", 3, 0, 30, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 11
};
// Four two-byte energy values at offsets 0-7, the stamp at 8-13, and a two-byte memory address at
// 14, which is the only row marked Selected.
constexpr TParameterRow kSET4TMArch30mRows[] = {
    {"Активная +", "", 2, 1, 0, 2, 1, false, 2, 9, 9, 5, 1.0, 0},  // 1
    {"Активная -", "", 2, 1, 2, 2, 1, false, 2, 9, 9, 5, 1.0, 0},  // 2
    {"Реактивная +", "", 2, 1, 4, 2, 1, false, 2, 13, 13, 5, 1.0, 0},  // 3
    {"Реактивная -", "", 2, 1, 6, 2, 1, false, 2, 13, 13, 5, 1.0, 0},  // 4
    {"Год", "", 3, 0, 8, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 5
    {"Месяц", "", 3, 0, 9, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 6
    {"День", "", 3, 0, 10, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 7
    {"Час", "", 3, 0, 11, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 8
    {"Минута", "", 3, 0, 12, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 9
    {"Секунда", "", 3, 0, 13, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 10
    {"Адрес памяти", "", 3, 1, 14, 2, 1, true, 0, 0, 0, 3, 1.0, 0},  // 11
};
// The СЭТ-4ТМ slice layout with a status byte inserted at offset 8. This pushes the stamp to 9-14
// and the address to 15-16.
constexpr TParameterRow kMercury230ARTArch30mRows[] = {
    {"Активная +", "", 2, 1, 0, 2, 1, false, 2, 9, 9, 5, 1.0, 0},  // 1
    {"Активная -", "", 2, 1, 2, 2, 1, false, 2, 9, 9, 5, 1.0, 0},  // 2
    {"Реактивная +", "", 2, 1, 4, 2, 1, false, 2, 13, 13, 5, 1.0, 0},  // 3
    {"Реактивная -", "", 2, 1, 6, 2, 1, false, 2, 13, 13, 5, 1.0, 0},  // 4
    {"Статус", "", 3, 1, 8, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 5
    {"Год", "", 3, 0, 9, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 6
    {"Месяц", "", 3, 0, 10, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 7
    {"День", "", 3, 0, 11, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 8
    {"Час", "", 3, 0, 12, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 9
    {"Минута", "", 3, 0, 13, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 10
    {"Секунда", "", 3, 0, 14, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 11
    {"Адрес памяти", "", 3, 1, 15, 2, 1, true, 0, 0, 0, 3, 1.0, 0},  // 12
};
// Seven raw event bytes, then the stamp at offsets 7-12.
constexpr TParameterRow kSET4TMJournalRows[] = {
    {"Байт 1", "", 0, 0, 0, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 1
    {"Байт 2", "", 0, 0, 1, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 2
    {"Байт 3", "", 0, 0, 2, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 3
    {"Байт 4", "", 0, 0, 3, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 4
    {"Байт 5", "", 0, 0, 4, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 5
    {"Байт 6", "", 0, 0, 5, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 6
    {"Байт 7", "", 0, 0, 6, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 7
    {"Год", "", 3, 0, 7, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 8
    {"Месяц", "", 3, 0, 8, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 9
    {"День", "", 3, 0, 9, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 10
    {"Час", "", 3, 0, 10, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 11
    {"Минута", "", 3, 0, 11, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 12
    {"Секунда", "", 3, 0, 12, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 13
};
// One raw byte fewer than the СЭТ-4ТМ journal, so the stamp starts at offset 6.
constexpr TParameterRow kMercury230ARTJournalRows[] = {
    {"Байт 1", "", 0, 0, 0, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 1
    {"Байт 2", "", 0, 0, 1, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 2
    {"Байт 3", "", 0, 0, 2, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 3
    {"Байт 4", "", 0, 0, 3, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 4
    {"Байт 5", "", 0, 0, 4, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 5
    {"Байт 6", "", 0, 0, 5, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 6
    {"Год", "", 3, 0, 6, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 7
    {"Месяц", "", 3, 0, 7, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 8
    {"День", "", 3, 0, 8, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 9
    {"Час", "", 3, 0, 9, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 10
    {"Минута", "", 3, 0, 10, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 11
    {"Секунда", "", 3, 0, 11, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 12
};
// Twenty four-byte values, row r at offset 4·(r−1), so row 20 sits at 76; the stamp follows at
// 80-85. The ПСЧ-4ТМ day and month adapters and the 230ART day archive all use this table.
constexpr TParameterRow kArchDayRows[] = {
    {"Активная +", "", 1, 1, 0, 4, 1, false, 2, 9, 9, 5, 1.0, 0},  // 1
    {"Активная -", "", 1, 1, 4, 4, 1, false, 2, 9, 9, 5, 1.0, 0},  // 2
    {"Реактивная +", "", 1, 1, 8, 4, 1, false, 2, 13, 13, 5, 1.0, 0},  // 3
    {"Реактивная -", "", 1, 1, 12, 4, 1, false, 2, 13, 13, 5, 1.0, 0},  // 4
    {"Активная 1 +", "", 1, 1, 16, 4, 1, false, 2, 9, 9, 5, 1.0, 0},  // 5
    {"Активная 1 -", "", 1, 1, 20, 4, 1, false, 2, 9, 9, 5, 1.0, 0},  // 6
    {"Реактивная 1 +", "", 1, 1, 24, 4, 1, false, 2, 13, 13, 5, 1.0, 0},  // 7
    {"Реактивная 1 -", "", 1, 1, 28, 4, 1, false, 2, 13, 13, 5, 1.0, 0},  // 8
    {"Активная 2 +", "", 1, 1, 32, 4, 1, false, 2, 9, 9, 5, 1.0, 0},  // 9
    {"Активная 2 -", "", 1, 1, 36, 4, 1, false, 2, 9, 9, 5, 1.0, 0},  // 10
    {"Реактивная 2 +", "", 1, 1, 40, 4, 1, false, 2, 13, 13, 5, 1.0, 0},  // 11
    {"Реактивная 2 -", "", 1, 1, 44, 4, 1, false, 2, 13, 13, 5, 1.0, 0},  // 12
    {"Активная 3 +", "", 1, 1, 48, 4, 1, false, 2, 9, 9, 5, 1.0, 0},  // 13
    {"Активная 3 -", "", 1, 1, 52, 4, 1, false, 2, 9, 9, 5, 1.0, 0},  // 14
    {"Реактивная 3 +", "", 1, 1, 56, 4, 1, false, 2, 13, 13, 5, 1.0, 0},  // 15
    {"Реактивная 3 -", "", 1, 1, 60, 4, 1, false, 2, 13, 13, 5, 1.0, 0},  // 16
    {"Активная 4 +", "", 1, 1, 64, 4, 1, false, 2, 9, 9, 5, 1.0, 0},  // 17
    {"Активная 4 -", "", 1, 1, 68, 4, 1, false, 2, 9, 9, 5, 1.0, 0},  // 18
    {"Реактивная 4 +", "", 1, 1, 72, 4, 1, false, 2, 13, 13, 5, 1.0, 0},  // 19
    {"Реактивная 4 -", "", 1, 1, 76, 4, 1, false, 2, 13, 13, 5, 1.0, 0},  // 20
    {"Год", "", 3, 0, 80, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 21
    {"Месяц", "", 3, 0, 81, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 22
    {"День", "", 3, 0, 82, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 23
    {"Час", "", 3, 0, 83, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 24
    {"Минута", "", 3, 0, 84, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 25
    {"Секунда", "", 3, 0, 85, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 26
};
// A four-byte active energy scaled by 0.001, a reading-day byte and a receive-flag byte, then the
// stamp at offsets 6-11.
constexpr TParameterRow kMercury230M220DayArchRows[] = {
    {"Активная +", "", 1, 1, 0, 4, 1, false, 2, 9, 9, 5, 0.001, 0},  // 1
    {"День считывания", "", 3, 0, 4, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 2
    {"Флаг приёма", "", 3, 1, 5, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 3
    {"Год", "", 3, 0, 6, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 4
    {"Месяц", "", 3, 0, 7, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 5
    {"День", "", 3, 0, 8, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 6
    {"Час", "", 3, 0, 9, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 7
    {"Минута", "", 3, 0, 10, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 8
    {"Секунда", "", 3, 0, 11, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 9
};

// A short alias so the group tables below stay readable; every stamp row gets this group.
constexpr uint8_t S = kStampGroup;
// One group byte per parameter row, in row order. The static_asserts below keep each table's
// length equal to its row table's length.
constexpr uint8_t kPSC3_4Arch30mGroups[] = {0, S, S, S, S, S, S};
constexpr uint8_t kPSC3_4ArchMonthGroups[] = {0, 1, 2, 3, S, S, S, S, S, S};
// Sized for the eleven rows the P adapter has after its shift, which is why it is checked against
// the eleven-row СЭБ table. The sum row shares group 0 with tariff 1.
constexpr uint8_t kPSC3_4ArchMonthPGroups[] = {0, 1, 2, 3, 0, S, S, S, S, S, S};
constexpr uint8_t kSET4TMArch30mGroups[] = {1, 1, 1, 1, S, S, S, S, S, S, S};
constexpr uint8_t kMercury230ARTArch30mGroups[] = {1, 1, 1, 1, S, S, S, S, S, S, S, S};
constexpr uint8_t kSET4TMJournalGroups[] = {1, 1, 1, 1, 1, 1, 1, S, S, S, S, S, S};
constexpr uint8_t kMercury230ARTJournalGroups[] = {1, 1, 1, 1, 1, 1, S, S, S, S, S, S};
// Rows are grouped in fours: rows 1-4 in group 1, up to rows 17-20 in group 5.
constexpr uint8_t kPSC4TMArchDayGroups[] = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, S, S, S, S, S,
                                            S};
// The same rows grouped from 0: rows 1-4 in group 0, up to rows 17-20 in group 4.
constexpr uint8_t kMercury230ARTDayGroups[] = {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3,
                                               3, 3, 3, 4, 4, 4, 4, S, S, S, S, S, S};
constexpr uint8_t kMercury230M220DayArchGroups[] = {1, 1, 1, S, S, S, S, S, S};
static_assert(std::size(kPSC3_4Arch30mGroups) == std::size(kPSC3_4Arch30mRows));
static_assert(std::size(kPSC3_4ArchMonthGroups) == std::size(kPSC3_4ArchMonthRows));
static_assert(std::size(kPSC3_4ArchMonthPGroups) == std::size(kSEB2A100AMonthRows));
static_assert(std::size(kSET4TMArch30mGroups) == std::size(kSET4TMArch30mRows));
static_assert(std::size(kMercury230ARTArch30mGroups) == std::size(kMercury230ARTArch30mRows));
static_assert(std::size(kSET4TMJournalGroups) == std::size(kSET4TMJournalRows));
static_assert(std::size(kMercury230ARTJournalGroups) == std::size(kMercury230ARTJournalRows));
static_assert(std::size(kPSC4TMArchDayGroups) == std::size(kArchDayRows));
static_assert(std::size(kMercury230ARTDayGroups) == std::size(kArchDayRows));
static_assert(std::size(kMercury230M220DayArchGroups) == std::size(kMercury230M220DayArchRows));

// Rows 1-4 (the tariffs) and row 5 (their sum) of the month archive with sum.
constexpr int kSumRow = 4;
// BuildRequestMask adds the groups of this many leading rows when the sum is selected.
constexpr int kTariffRows = 4;
// The month archive's stamp, rows 5-10, moves one row and six bytes on.
constexpr int kMonthStampFirst = 4;
// Index 9 is the last stamp row; kMonthStampLast + 2 gives the row count after the shift.
constexpr int kMonthStampLast = 9;
// The sum's width, added to each shifted stamp row's offset.
constexpr uint32_t kSumBytes = 6;

// The bytes 11-13 that the 230ART day archive keeps for the controller.
constexpr std::string_view kMercury230DaySettings = "\x11\x06\xA6";

}  // namespace

// Speed code 7; poll timeout and line format stay as the base set them.
TPSC3_4Arch30mAdapter::TPSC3_4Arch30mAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. ПСЧ-3/4ТА архив 30 мин";
  SetParameters(kPSC3_4Arch30mRows);
  SpeedCode = 7;
}

std::string TPSC3_4Arch30mAdapter::RequestGroups() const { return GroupsOf(kPSC3_4Arch30mGroups); }

TPSC3_4ArchMonthAdapter::TPSC3_4ArchMonthAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. ПСЧ-3/4ТА мес. архив";
  SetParameters(kPSC3_4ArchMonthRows);
  SpeedCode = 7;
}

std::string TPSC3_4ArchMonthAdapter::RequestGroups() const { return GroupsOf(kPSC3_4ArchMonthGroups); }

TPSC3_4ArchMonthPAdapter::TPSC3_4ArchMonthPAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. ПСЧ-3/4ТА/СЭБ мес. архив +";
  // Eleven rows, indexes 0-10, so that index 10 is counted before the loop writes to it.
  ParameterCount = kMonthStampLast + 2;
  // Last row first, so that each row is copied before it is overwritten.
  for (int i = kMonthStampLast; i >= kMonthStampFirst; --i) {
    // Worked from the month table: index 9 (seconds, offset 29) becomes index 10 at offset 35, and
    // index 4 (year, offset 24) becomes index 5 at offset 30. That leaves bytes 24-29 free for the
    // sum.
    Parameters[static_cast<size_t>(i + 1)] = Parameters[static_cast<size_t>(i)];
    Parameters[static_cast<size_t>(i + 1)].Offset += kSumBytes;
  }
  // Overwrites index 4, which still holds the year row that the loop has already copied to index
  // 5.
  FillParameter(kPSC3_4ArchMonthPSumRow[0], Parameters[kSumRow]);
}

std::string TPSC3_4ArchMonthPAdapter::RequestGroups() const { return GroupsOf(kPSC3_4ArchMonthPGroups); }

// Selecting the sum also requests the tariffs. For example, ASelection 0x10 (row 4 only) gets the
// bits of groups 0, 1, 2 and 3 set on top of MakeRequestMask's result.
std::string TPSC3_4ArchMonthPAdapter::BuildRequestMask(uint64_t ASelection) const {
  std::string mask = MakeRequestMask(ASelection);
  // When bit 4 is clear, the plain mask is returned unchanged.
  if (!((ASelection >> kSumRow) & 1)) return mask;
  const std::string groups = RequestGroups();
  // The size check keeps the loop inside a group string shorter than four.
  for (size_t i = 0; i < kTariffRows && i < groups.size(); ++i) {
    SetRequestGroupBit(mask, static_cast<uint8_t>(groups[i]));
  }
  return mask;
}

TSEB2A100AMonthAdapter::TSEB2A100AMonthAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. ПСЧ-3ТА.07 5/100A мес. архив";
  // Takes the eleven-row table that already has its sum row; no speed code or RequestGroups is set
  // in this file.
  SetParameters(kSEB2A100AMonthRows);
}

// Settings the classes built on this one start from: speed code 5, variant flag on and line format
// 2.
TSET4TMArchBaseAdapter::TSET4TMArchBaseAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  SpeedCode = 5;
  SetVariantFlag(true);
  LineFormat = 2;
}

TSET4TMArch30mAdapter::TSET4TMArch30mAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. СЭТ-4ТМ срезы";
  SetParameters(kSET4TMArch30mRows);
}

std::string TSET4TMArch30mAdapter::RequestGroups() const { return GroupsOf(kSET4TMArch30mGroups); }

TSET4TMJournalArchAdapter::TSET4TMJournalArchAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. СЭТ-4ТМ журналы";
  SetParameters(kSET4TMJournalRows);
  // Settings byte 10 starts at 1.
  SetSettingsByte10(1);
}

std::string TSET4TMJournalArchAdapter::RequestGroups() const { return GroupsOf(kSET4TMJournalGroups); }

void TSET4TMJournalArchAdapter::SetSettingsByte10(int32_t AValue) {
  WriteSettingsField(*this, {10, 1, kFormatUnsignedLE}, AValue);
}

TPSC4TMArchDayAdapter::TPSC4TMArchDayAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  // Uses the same rows and groups as the ПСЧ-4ТМ month adapter; only the name depends on
  // kConfiguratorBuild.
  Attributes.Name = kConfiguratorBuild ? "Эл. сч. ПСЧ-4ТМ сутки" : "Эл. сч. СЭТ-4ТМ сутки";
  SetParameters(kArchDayRows);
}

std::string TPSC4TMArchDayAdapter::RequestGroups() const { return GroupsOf(kPSC4TMArchDayGroups); }

TPSC4TMArchMonthAdapter::TPSC4TMArchMonthAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = kConfiguratorBuild ? "Эл. сч. ПСЧ-4ТМ месяцы" : "Эл. сч. СЭТ-4ТМ месяцы";
  // Reuses the day table and, below, the day groups.
  SetParameters(kArchDayRows);
}

std::string TPSC4TMArchMonthAdapter::RequestGroups() const { return GroupsOf(kPSC4TMArchDayGroups); }

TMercury230ARTArch30m::TMercury230ARTArch30m(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. Меркурий 230ART срезы";
  SetParameters(kMercury230ARTArch30mRows);
  // Settings byte 11 starts at 1, as in the 230ART journal.
  SetSettingsByte11(1);
}

std::string TMercury230ARTArch30m::RequestGroups() const { return GroupsOf(kMercury230ARTArch30mGroups); }

void TMercury230ARTArch30m::SetSettingsByte11(int32_t AValue) {
  WriteSettingsField(*this, {11, 1, kFormatUnsignedLE}, AValue);
}

TMercury230ARTJournalArch::TMercury230ARTJournalArch(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. Меркурий 230ART журналы";
  SetParameters(kMercury230ARTJournalRows);
  SetSettingsByte11(1);
}

std::string TMercury230ARTJournalArch::RequestGroups() const { return GroupsOf(kMercury230ARTJournalGroups); }

void TMercury230ARTJournalArch::SetSettingsByte11(int32_t AValue) {
  WriteSettingsField(*this, {11, 1, kFormatUnsignedLE}, AValue);
}

TMercury230ARTDayArch::TMercury230ARTDayArch(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. Меркурий 230ART сут.";
  SetParameters(kArchDayRows);
  // Writes kMercury230DaySettings into settings bytes 11-13 once the parameter table is set.
  WriteSettingsBytes(11, kMercury230DaySettings);
}

// Groups numbered from 0, where the ПСЧ-4ТМ day archive numbers them from 1.
std::string TMercury230ARTDayArch::RequestGroups() const { return GroupsOf(kMercury230ARTDayGroups); }

// The longest poll timeout in this file, together with three poll attempts.
TMercury230M220DayArch::TMercury230M220DayArch(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. Меркурий 230 M220 сут.";
  SetParameters(kMercury230M220DayArchRows);
  SpeedCode = 5;
  PollTimeout = 160;
  LineFormat = 2;
  PollAttempts = 3;
}

// The value, reading-day and flag rows share group 1; the six stamp rows take kStampGroup.
std::string TMercury230M220DayArch::RequestGroups() const { return GroupsOf(kMercury230M220DayArchGroups); }

}  // namespace zem
