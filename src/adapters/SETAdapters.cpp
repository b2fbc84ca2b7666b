/*
 * Defines the СЭТ-4ТМ and СЭТ-4ТМ2 meter adapters. TSETBaseAdapter writes the default password and
 * sets the link values, and TSET2BaseAdapter adds a variant flag in settings byte 0. Each concrete
 * adapter installs one row table and group array. The ТМ2 tables shift every field after the
 * 5-byte status code by one byte but keep the row order, so they reuse the ТМ group arrays.
 * TSet2AdapterQ also overrides both decoders to re-read its four apparent powers from three bytes
 * of their 4-byte fields. kConfiguratorBuild switches the speed code, how the variant flag is
 * written and whether the last Q row is used.
 */
#include "adapters/SETAdapters.h"

#include <algorithm>
#include <limits>
#include <span>

#include "core/Mathem.h"
#include "platform/CodePage.h"

namespace zem {

namespace {

// {Caption, Code, Kind, Format, Offset, Size, SettingFlag, Selected,
//  MeasureGroup, MeasureUnit, MeasureUnit2, DisplayFormat, Scale, Range}

// СЭТ-4ТМ: identity, clock and status, then the 36 energies (totals, then
// tariffs 1 to 8, each A+, A-, R+, R-).
constexpr TParameterRow kSETRows[] = {
    {"Серийный номер", "", 3, 1, 0, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"Время", "", 3, 0, 4, 3, 1, false, 0, 0, 0, 3, 1, 0},
    {"Дата", "", 3, 0, 7, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"Код состояния", "", 3, 1, 11, 4, 1, false, 0, 0, 0, 19, 1, 0},
    {"A+", "", 1, 1, 15, 4, 1, false, 2, 9, 9, 3, 1, 0},
    {"A-", "", 1, 1, 19, 4, 1, false, 2, 9, 9, 3, 1, 0},
    {"R+", "", 1, 1, 23, 4, 1, false, 2, 13, 13, 3, 1, 0},
    {"R-", "", 1, 1, 27, 4, 1, false, 2, 13, 13, 3, 1, 0},
    {"A1+", "", 1, 1, 31, 4, 1, false, 2, 9, 9, 3, 1, 0},
    {"A1-", "", 1, 1, 35, 4, 1, false, 2, 9, 9, 3, 1, 0},
    {"R1+", "", 1, 1, 39, 4, 1, false, 2, 13, 13, 3, 1, 0},
    {"R1-", "", 1, 1, 43, 4, 1, false, 2, 13, 13, 3, 1, 0},
    {"A2+", "", 1, 1, 47, 4, 1, false, 2, 9, 9, 3, 1, 0},
    {"A2-", "", 1, 1, 51, 4, 1, false, 2, 9, 9, 3, 1, 0},
    {"R2+", "", 1, 1, 55, 4, 1, false, 2, 13, 13, 3, 1, 0},
    {"R2-", "", 1, 1, 59, 4, 1, false, 2, 13, 13, 3, 1, 0},
    {"A3+", "", 1, 1, 63, 4, 1, false, 2, 9, 9, 3, 1, 0},
    {"A3-", "", 1, 1, 67, 4, 1, false, 2, 9, 9, 3, 1, 0},
    {"R3+", "", 1, 1, 71, 4, 1, false, 2, 13, 13, 3, 1, 0},
    {"R3-", "", 1, 1, 75, 4, 1, false, 2, 13, 13, 3, 1, 0},
    {"A4+", "", 1, 1, 79, 4, 1, false, 2, 9, 9, 3, 1, 0},
    {"A4-", "", 1, 1, 83, 4, 1, false, 2, 9, 9, 3, 1, 0},
    {"R4+", "", 1, 1, 87, 4, 1, false, 2, 13, 13, 3, 1, 0},
    {"R4-", "", 1, 1, 91, 4, 1, false, 2, 13, 13, 3, 1, 0},
    {"A5+", "", 1, 1, 95, 4, 1, false, 2, 9, 9, 3, 1, 0},
    {"A5-", "", 1, 1, 99, 4, 1, false, 2, 9, 9, 3, 1, 0},
    {"R5+", "", 1, 1, 103, 4, 1, false, 2, 13, 13, 3, 1, 0},
    {"R5-", "", 1, 1, 107, 4, 1, false, 2, 13, 13, 3, 1, 0},
    {"A6+", "", 1, 1, 111, 4, 1, false, 2, 9, 9, 3, 1, 0},
    {"A6-", "", 1, 1, 115, 4, 1, false, 2, 9, 9, 3, 1, 0},
    {"R6+", "", 1, 1, 119, 4, 1, false, 2, 13, 13, 3, 1, 0},
    {"R6-", "", 1, 1, 123, 4, 1, false, 2, 13, 13, 3, 1, 0},
    {"A7+", "", 1, 1, 127, 4, 1, false, 2, 9, 9, 3, 1, 0},
    {"A7-", "", 1, 1, 131, 4, 1, false, 2, 9, 9, 3, 1, 0},
    {"R7+", "", 1, 1, 135, 4, 1, false, 2, 13, 13, 3, 1, 0},
    {"R7-", "", 1, 1, 139, 4, 1, false, 2, 13, 13, 3, 1, 0},
    {"A8+", "", 1, 1, 143, 4, 1, false, 2, 9, 9, 3, 1, 0},
    {"A8-", "", 1, 1, 147, 4, 1, false, 2, 9, 9, 3, 1, 0},
    {"R8+", "", 1, 1, 151, 4, 1, false, 2, 13, 13, 3, 1, 0},
    {"R8-", "", 1, 1, 155, 4, 1, false, 2, 13, 13, 3, 1, 0},
};
// TSET2Adapter pairs kSET2Rows with this table's group array, so both tables must keep exactly 40
// rows.
static_assert(std::size(kSETRows) == 40);
// Serial number 1, time and date 2, status 3. Then each tariff block of four energies (A+, A-, R+,
// R-) is one request, from the totals in group 4 to tariff 8 in group 12.
constexpr uint8_t kSETGroups[] = {1, 2, 2, 3, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7,
                                  8, 8, 8, 8, 9, 9, 9, 9, 10, 10, 10, 10, 11, 11, 11, 11, 12, 12, 12, 12};
static_assert(std::size(kSETGroups) == std::size(kSETRows));

// СЭТ-4ТМ2: a 5-byte status code moves the energies one byte on.
constexpr TParameterRow kSET2Rows[] = {
    {"Серийный номер", "", 3, 1, 0, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"Время", "", 3, 0, 4, 3, 1, false, 0, 0, 0, 3, 1, 0},
    {"Дата", "", 3, 0, 7, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"Код состояния", "", 3, 1, 11, 5, 1, false, 0, 0, 0, 20, 1, 0},
    {"A+", "", 1, 1, 16, 4, 1, false, 2, 9, 9, 3, 1, 0},
    {"A-", "", 1, 1, 20, 4, 1, false, 2, 9, 9, 3, 1, 0},
    {"R+", "", 1, 1, 24, 4, 1, false, 2, 13, 13, 3, 1, 0},
    {"R-", "", 1, 1, 28, 4, 1, false, 2, 13, 13, 3, 1, 0},
    {"A1+", "", 1, 1, 32, 4, 1, false, 2, 9, 9, 3, 1, 0},
    {"A1-", "", 1, 1, 36, 4, 1, false, 2, 9, 9, 3, 1, 0},
    {"R1+", "", 1, 1, 40, 4, 1, false, 2, 13, 13, 3, 1, 0},
    {"R1-", "", 1, 1, 44, 4, 1, false, 2, 13, 13, 3, 1, 0},
    {"A2+", "", 1, 1, 48, 4, 1, false, 2, 9, 9, 3, 1, 0},
    {"A2-", "", 1, 1, 52, 4, 1, false, 2, 9, 9, 3, 1, 0},
    {"R2+", "", 1, 1, 56, 4, 1, false, 2, 13, 13, 3, 1, 0},
    {"R2-", "", 1, 1, 60, 4, 1, false, 2, 13, 13, 3, 1, 0},
    {"A3+", "", 1, 1, 64, 4, 1, false, 2, 9, 9, 3, 1, 0},
    {"A3-", "", 1, 1, 68, 4, 1, false, 2, 9, 9, 3, 1, 0},
    {"R3+", "", 1, 1, 72, 4, 1, false, 2, 13, 13, 3, 1, 0},
    {"R3-", "", 1, 1, 76, 4, 1, false, 2, 13, 13, 3, 1, 0},
    {"A4+", "", 1, 1, 80, 4, 1, false, 2, 9, 9, 3, 1, 0},
    {"A4-", "", 1, 1, 84, 4, 1, false, 2, 9, 9, 3, 1, 0},
    {"R4+", "", 1, 1, 88, 4, 1, false, 2, 13, 13, 3, 1, 0},
    {"R4-", "", 1, 1, 92, 4, 1, false, 2, 13, 13, 3, 1, 0},
    {"A5+", "", 1, 1, 96, 4, 1, false, 2, 9, 9, 3, 1, 0},
    {"A5-", "", 1, 1, 100, 4, 1, false, 2, 9, 9, 3, 1, 0},
    {"R5+", "", 1, 1, 104, 4, 1, false, 2, 13, 13, 3, 1, 0},
    {"R5-", "", 1, 1, 108, 4, 1, false, 2, 13, 13, 3, 1, 0},
    {"A6+", "", 1, 1, 112, 4, 1, false, 2, 9, 9, 3, 1, 0},
    {"A6-", "", 1, 1, 116, 4, 1, false, 2, 9, 9, 3, 1, 0},
    {"R6+", "", 1, 1, 120, 4, 1, false, 2, 13, 13, 3, 1, 0},
    {"R6-", "", 1, 1, 124, 4, 1, false, 2, 13, 13, 3, 1, 0},
    {"A7+", "", 1, 1, 128, 4, 1, false, 2, 9, 9, 3, 1, 0},
    {"A7-", "", 1, 1, 132, 4, 1, false, 2, 9, 9, 3, 1, 0},
    {"R7+", "", 1, 1, 136, 4, 1, false, 2, 13, 13, 3, 1, 0},
    {"R7-", "", 1, 1, 140, 4, 1, false, 2, 13, 13, 3, 1, 0},
    {"A8+", "", 1, 1, 144, 4, 1, false, 2, 9, 9, 3, 1, 0},
    {"A8-", "", 1, 1, 148, 4, 1, false, 2, 9, 9, 3, 1, 0},
    {"R8+", "", 1, 1, 152, 4, 1, false, 2, 13, 13, 3, 1, 0},
    {"R8-", "", 1, 1, 156, 4, 1, false, 2, 13, 13, 3, 1, 0},
};
// Holds the row count equal to kSETGroups, which TSET2Adapter uses for this table.
static_assert(std::size(kSET2Rows) == 40);

// СЭТ-4ТМ, second table: programming flags, factors, powers and readings.
constexpr TParameterRow kSET1Rows[] = {
    {"Серийный номер", "", 3, 1, 0, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"Время", "", 3, 0, 4, 3, 1, false, 0, 0, 0, 3, 1, 0},
    {"Дата", "", 3, 0, 7, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"Код состояния", "", 3, 1, 11, 4, 1, false, 0, 0, 0, 19, 1, 0},
    {"Прогр. флаги", "", 3, 1, 15, 2, 1, false, 0, 0, 0, 3, 1, 0},
    {"Длит. среза", "", 3, 1, 17, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"Ki", "", 3, 1, 18, 2, 1, false, 0, 0, 0, 3, 1, 0},
    {"Ku", "", 3, 1, 20, 2, 1, false, 0, 0, 0, 3, 1, 0},
    {"Pa+", "", 1, 1, 22, 2, 1, false, 8, 1, 1, 5, 1, 0},
    {"Pa-", "", 1, 1, 24, 2, 1, false, 8, 1, 1, 5, 1, 0},
    {"Pr+", "", 1, 1, 26, 2, 1, false, 8, 5, 5, 5, 1, 0},
    {"Pr-", "", 1, 1, 28, 2, 1, false, 8, 5, 5, 5, 1, 0},
    {"a+", "", 1, 1, 30, 4, 1, false, 2, 9, 9, 5, 1, 0},
    {"a-", "", 1, 1, 34, 4, 1, false, 2, 9, 9, 5, 1, 0},
    {"r+", "", 1, 1, 38, 4, 1, false, 2, 13, 13, 5, 1, 0},
    {"r-", "", 1, 1, 42, 4, 1, false, 2, 13, 13, 5, 1, 0},
    {"Тек. тариф", "", 3, 1, 46, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"Частота (Гц)", "", 0, 1, 47, 2, 1, false, 13, 0, 0, 5, 0.01, 0},
    {"P", "", 0, 3, 49, 3, 1, false, 8, 1, 1, 5, 1, 0},
    {"Q", "", 0, 3, 52, 3, 1, false, 8, 5, 5, 5, 1, 0},
    {"A+", "", 1, 1, 55, 4, 1, false, 2, 9, 9, 5, 1, 0},
    {"A-", "", 1, 1, 59, 4, 1, false, 2, 9, 9, 5, 1, 0},
    {"R+", "", 1, 1, 63, 4, 1, false, 2, 13, 13, 5, 1, 0},
    {"R-", "", 1, 1, 67, 4, 1, false, 2, 13, 13, 5, 1, 0},
};
// TSET2Adapter1 uses kSET1Groups with kSET21Rows, so both tables must stay at 24 rows.
static_assert(std::size(kSET1Rows) == 24);
// Most values are fetched one per request. Time and date share group 2, Ki and Ku share 6, the
// four powers share 7, a+ to r- share 8, P and Q share 11, and the final four energies share 12.
constexpr uint8_t kSET1Groups[] = {1, 2, 2, 3, 4, 5, 6, 6, 7, 7, 7, 7, 8, 8, 8, 8, 9, 10, 11, 11, 12, 12, 12, 12};
static_assert(std::size(kSET1Groups) == std::size(kSET1Rows));

constexpr TParameterRow kSET21Rows[] = {
    {"Серийный номер", "", 3, 1, 0, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"Время", "", 3, 0, 4, 3, 1, false, 0, 0, 0, 3, 1, 0},
    {"Дата", "", 3, 0, 7, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"Код состояния", "", 3, 1, 11, 5, 1, false, 0, 0, 0, 20, 1, 0},
    {"Прогр. флаги", "", 3, 1, 16, 2, 1, false, 0, 0, 0, 3, 1, 0},
    {"Длит. среза", "", 3, 1, 18, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"Ki", "", 3, 1, 19, 2, 1, false, 0, 0, 0, 3, 1, 0},
    {"Ku", "", 3, 1, 21, 2, 1, false, 0, 0, 0, 3, 1, 0},
    {"Pa+", "", 1, 1, 23, 2, 1, false, 8, 1, 1, 5, 1, 0},
    {"Pa-", "", 1, 1, 25, 2, 1, false, 8, 1, 1, 5, 1, 0},
    {"Pr+", "", 1, 1, 27, 2, 1, false, 8, 5, 5, 5, 1, 0},
    {"Pr-", "", 1, 1, 29, 2, 1, false, 8, 5, 5, 5, 1, 0},
    {"a+", "", 1, 1, 31, 4, 1, false, 2, 9, 9, 5, 1, 0},
    {"a-", "", 1, 1, 35, 4, 1, false, 2, 9, 9, 5, 1, 0},
    {"r+", "", 1, 1, 39, 4, 1, false, 2, 13, 13, 5, 1, 0},
    {"r-", "", 1, 1, 43, 4, 1, false, 2, 13, 13, 5, 1, 0},
    {"Тек. тариф", "", 3, 1, 47, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"Частота (Гц)", "", 0, 1, 48, 2, 1, false, 13, 0, 0, 5, 0.01, 0},
    {"P", "", 0, 3, 50, 3, 1, false, 8, 1, 1, 5, 1, 0},
    {"Q", "", 0, 3, 53, 3, 1, false, 8, 5, 5, 5, 1, 0},
    {"A+", "", 1, 1, 56, 4, 1, false, 2, 9, 9, 5, 1, 0},
    {"A-", "", 1, 1, 60, 4, 1, false, 2, 9, 9, 5, 1, 0},
    {"R+", "", 1, 1, 64, 4, 1, false, 2, 13, 13, 5, 1, 0},
    {"R-", "", 1, 1, 68, 4, 1, false, 2, 13, 13, 5, 1, 0},
};
// Matches kSET1Rows in count, so kSET1Groups fits it.
static_assert(std::size(kSET21Rows) == 24);

// СЭТ-4ТМ2 instantaneous values; the configurator's build also reads the
// validity flags of the received data (the last row).
constexpr TParameterRow kSet2QRows[] = {
    {"Серийный номер", "SN", 3, 1, 0, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"Время", "Tm", 3, 0, 4, 3, 1, false, 0, 0, 0, 3, 1, 0},
    {"Дата", "Dt", 3, 0, 7, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"Код состояния", "K", 3, 1, 11, 5, 1, false, 0, 0, 0, 20, 1, 0},
    {"P", "", 0, 3, 16, 3, 1, false, 8, 1, 1, 5, 1, 0},
    {"P1", "", 0, 3, 19, 3, 1, false, 8, 1, 1, 5, 1, 0},
    {"P2", "", 0, 3, 22, 3, 1, false, 8, 1, 1, 5, 1, 0},
    {"P3", "", 0, 3, 25, 3, 1, false, 8, 1, 1, 5, 1, 0},
    {"Q", "", 0, 3, 28, 3, 1, false, 8, 5, 5, 5, 1, 0},
    {"Q1", "", 0, 3, 31, 3, 1, false, 8, 5, 5, 5, 1, 0},
    {"Q2", "", 0, 3, 34, 3, 1, false, 8, 5, 5, 5, 1, 0},
    {"Q3", "", 0, 3, 37, 3, 1, false, 8, 5, 5, 5, 1, 0},
    {"S", "", 0, 1, 40, 4, 1, false, 8, 9, 9, 5, 1, 0},
    {"S1", "", 0, 1, 44, 4, 1, false, 8, 9, 9, 5, 1, 0},
    {"S2", "", 0, 1, 48, 4, 1, false, 8, 9, 9, 5, 1, 0},
    {"S3", "", 0, 1, 52, 4, 1, false, 8, 9, 9, 5, 1, 0},
    {"U1", "", 0, 1, 56, 3, 1, false, 11, 0, 0, 5, 0.01, 0},
    {"U2", "", 0, 1, 59, 3, 1, false, 11, 0, 0, 5, 0.01, 0},
    {"U3", "", 0, 1, 62, 3, 1, false, 11, 0, 0, 5, 0.01, 0},
    {"I1", "", 0, 1, 65, 3, 1, false, 10, 0, 0, 5, 0.01, 0},
    {"I2", "", 0, 1, 68, 3, 1, false, 10, 0, 0, 5, 0.01, 0},
    {"I3", "", 0, 1, 71, 3, 1, false, 10, 0, 0, 5, 0.01, 0},
    {"Cos", "", 0, 1, 74, 3, 1, false, 0, 0, 0, 5, 0.01, 0},
    {"Cos1", "", 0, 1, 77, 3, 1, false, 0, 0, 0, 5, 0.01, 0},
    {"Cos2", "", 0, 1, 80, 3, 1, false, 0, 0, 0, 5, 0.01, 0},
    {"Cos3", "", 0, 1, 83, 3, 1, false, 0, 0, 0, 5, 0.01, 0},
    {"Частота (Гц/100)", "f", 0, 1, 86, 3, 1, false, 13, 0, 0, 5, 0.01, 0},
    {"Ku1", "", 0, 1, 89, 3, 1, false, 0, 0, 0, 3, 0.01, 0},
    {"Ku2", "", 0, 1, 92, 3, 1, false, 0, 0, 0, 3, 0.01, 0},
    {"Ku3", "", 0, 1, 95, 3, 1, false, 0, 0, 0, 3, 0.01, 0},
    {"Время фикс.", "", 3, 0, 98, 3, 1, false, 0, 0, 0, 3, 1, 0},
    {"A+", "", 1, 1, 101, 4, 1, false, 2, 9, 9, 5, 1, 0},
    {"A-", "", 1, 1, 105, 4, 1, false, 2, 9, 9, 5, 1, 0},
    {"R+", "", 1, 1, 109, 4, 1, false, 2, 13, 13, 5, 1, 0},
    {"R-", "", 1, 1, 113, 4, 1, false, 2, 13, 13, 5, 1, 0},
    {"Флаги корректности принятых данных", "", 0, 1, 117, 5, 1, false, 0, 0, 0, 20, 1, 0},
};
static_assert(std::size(kSet2QRows) == 36);
// Each instantaneous value has a request of its own. "Время фикс." and the four energies share 32,
// the flags row has 37, and number 4 does not appear.
constexpr uint8_t kSet2QGroups[] = {1,  2,  2,  3,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18,
                                    19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 32, 32, 32, 37};
static_assert(std::size(kSet2QGroups) == std::size(kSet2QRows));
// Table and groups are both cut to this count, so they stay aligned. Outside the configurator
// build the flags row at index 35 is left out.
constexpr size_t kSet2QCount = kConfiguratorBuild ? 36 : 35;

// Parameter indexes of "S" to "S3".
constexpr int32_t kFirstApparentPower = 12;
// Rows 12 to 15 are S to S3, each a 4-byte field in the table.
constexpr int32_t kLastApparentPower = 15;
// Only this many bytes of each apparent power field are read, not the row's Size of 4.
constexpr uint8_t kApparentPowerBytes = 3;

}  // namespace

// The password bytes are written first. The speed code is 5 in the configurator build and 6
// otherwise.
TSETBaseAdapter::TSETBaseAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  SetPassword(kDefaultPassword);
  SpeedCode = kConfiguratorBuild ? 5 : 6;
  PollTimeout = 4;
  FrameFormat = 1;
}

// Converts UTF-8 to CP1251, one byte per character, before storing.
void TSETBaseAdapter::SetPassword(std::string_view APassword) {
  std::string bytes = Utf8ToCp1251(APassword);
  // A shorter password is padded with zero bytes and a longer one is cut, so exactly
  // kPasswordLength bytes are always written at kPasswordByte.
  bytes.resize(kPasswordLength, '\0');
  WriteSettingsBytes(kPasswordByte, bytes);
}

// The variant flag is on in the configurator build and off in the other build.
TSET2BaseAdapter::TSET2BaseAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  SetVariantFlag(kConfiguratorBuild);
}

void TSET2BaseAdapter::SetVariantFlag(bool AValue) {
  // In the configurator build only bit 0 changes. For example, byte 0x06 with true becomes 0x07,
  // and 0x07 with false becomes 0x06.
  if constexpr (kConfiguratorBuild) {
    const uint8_t b = SettingsByte(0);
    SetSettingsByte(0, AValue ? static_cast<uint8_t>(b | 1) : static_cast<uint8_t>(b & ~1));
  } else {
    // Outside the configurator build the whole byte is replaced, so 0x06 with true becomes 0x01.
    SetSettingsByte(0, AValue ? 1 : 0);
  }
}

// The concrete constructors set only the name and the table; link values and the password come
// from the base constructors.
TSETAdapter::TSETAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. СЭT-4ТМ-I";
  SetParameters(kSETRows);
}

std::string TSETAdapter::RequestGroups() const { return GroupsOf(kSETGroups); }

TSETAdapter1::TSETAdapter1(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. СЭT-4ТМ-II";
  SetParameters(kSET1Rows);
}

std::string TSETAdapter1::RequestGroups() const { return GroupsOf(kSET1Groups); }

TSET2Adapter::TSET2Adapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. СЭТ-4ТМ2-I";
  SetParameters(kSET2Rows);
}

// Reuses the ТМ group array, because kSET2Rows keeps the ТМ row order and only the offsets move.
std::string TSET2Adapter::RequestGroups() const { return GroupsOf(kSETGroups); }

TSET2Adapter1::TSET2Adapter1(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. СЭТ-4ТМ2-II";
  SetParameters(kSET21Rows);
}

// Same reuse for the second table pair.
std::string TSET2Adapter1::RequestGroups() const { return GroupsOf(kSET1Groups); }

TSet2AdapterQ::TSet2AdapterQ(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. СЭТ-4ТМ2-Q";
  // The span keeps the first kSet2QCount rows, dropping the flags row outside the configurator
  // build.
  SetParameters(std::span(kSet2QRows).first(kSet2QCount));
}

std::string TSet2AdapterQ::RequestGroups() const {
  // Cut with the same count as the rows, so group i still belongs to row i.
  return GroupsOf(std::span(kSet2QGroups).first(kSet2QCount));
}

namespace {

// An apparent power: the low three bytes of its field at `offset`.
Variant ApparentPower(const std::string& data, const TAdapterParameter& p, uint32_t offset) {
  // ReadValueAt takes a 16-bit offset. A larger offset yields kValueMarker as the value instead of
  // a reading.
  if (offset > std::numeric_limits<uint16_t>::max()) return Variant(static_cast<double>(kValueMarker));
  // Reads three bytes from the start of the field in the parameter's format, so the fourth byte of
  // the 4-byte field never enters the value.
  return Variant(static_cast<double>(ReadValueAt(data, static_cast<uint16_t>(offset), p.Format, kApparentPowerBytes)));
}

}  // namespace

std::unique_ptr<TZemDataBlock> TSet2AdapterQ::DecodeReply(const std::string& data, TResultCode& AResult) {
  // The base decoder fills every value first; only S to S3 are then overwritten.
  std::unique_ptr<TZemDataBlock> block = TSET2BaseAdapter::DecodeReply(data, AResult);
  // A null block from the base decoder is passed on unchanged.
  if (!block) return block;
  // last is clipped to the block's size, so missing values are skipped. For example, 14 values
  // give last 13, so only S and S1 are redone; with 12 or fewer the loop does not run.
  const int32_t last = std::min<int32_t>(kLastApparentPower, static_cast<int32_t>(block->Values.size()) - 1);
  for (int32_t i = kFirstApparentPower; i <= last; ++i) {
    const auto index = static_cast<uint8_t>(i);
    // Reply offsets come straight from the table, so S, at offset 40, is read from bytes 40 to 42.
    SetValue(index, ApparentPower(data, Parameters[index], Parameters[index].Offset), block->Values[index]);
  }
  return block;
}

std::unique_ptr<TZemDataBlock> TSet2AdapterQ::DecodeRecordData(const std::string& data, TResultCode& AResult) {
  // A record holds only the selected parameters, packed one after another by their Size. position
  // tracks where the current one starts.
  std::unique_ptr<TZemDataBlock> block = TSET2BaseAdapter::DecodeRecordData(data, AResult);
  // The record's fields keep their full size; only the reading changes.
  uint32_t position = 0;
  // Clipped in the same way as in DecodeReply, so a short block never indexes past its values.
  const int32_t last = std::min<int32_t>(kLastApparentPower, static_cast<int32_t>(block->Values.size()) - 1);
  // Starts at 0, not at kFirstApparentPower, because position must add up the sizes of the
  // selected rows before S.
  for (int32_t i = 0; i <= last; ++i) {
    const auto index = static_cast<uint8_t>(i);
    // An unselected row takes no space in the record, so it neither decodes nor moves position.
    if (!Parameters[index].Selected) continue;
    if (i >= kFirstApparentPower) {
      // For example, if only the serial number (4 bytes) and S are selected, S starts at position
      // 4 and bytes 4 to 6 are read.
      SetValue(index, ApparentPower(data, Parameters[index], position), block->Values[index]);
    }
    // position advances only after the read, so each read uses the start of its own row.
    position += Parameters[index].Size;
  }
  // Values past S3 keep what the base decoder put there.
  return block;
}

}  // namespace zem
