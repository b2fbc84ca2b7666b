/*
 * Defines the reply layouts and request grouping of the ЦЭ6823-line meters and the ЦЭ6850,
 * ЦЭ6850Q, ЦЭ6823M, ЦЭ6827И, ЦЭ6827М1 and ПЦ-6806, and the adapters that install them. Each row
 * table gives every parameter's byte offset and size in the reply data, and the matching group
 * array gives the request group that fetches that parameter. Constructors install the rows with
 * SetParameters and set poll timeout, speed code and, where needed, the password. BuildRequestMask
 * turns a 64-bit parameter selection into a request mask, and for the ЦЭ6823, ЦЭ6850 and ЦЭ6850Q
 * it adds the Ki and Ku requests when an energy is chosen. The ЦЭ6823 keeps its address and
 * password as zero-padded CP1251 text in settings bytes 0-7 and 8-15.
 */
#include "adapters/C68xxAdapters.h"

#include <algorithm>
#include <bitset>
#include <limits>
#include <string>

#include "adapters/SettingsFields.h"
#include "adapters/SettingsText.h"
#include "platform/CodePage.h"

namespace zem {

namespace {

// {Caption, Code, Kind, Format, Offset, Size, SettingFlag, Selected,
//  MeasureGroup, MeasureUnit, MeasureUnit2, DisplayFormat, Scale, Range}
// A row's comment gives its parameter index.

// ЦЭ6823, reply data 79 bytes.
constexpr TParameterRow kC6823Rows[] = {
    {"Дата", "Dt", 3, 0, 0, 4, 0, false, 0, 0, 0, 3, 1.0, 0},  // 0
    {"Время", "Tm", 3, 0, 4, 3, 0, false, 0, 0, 0, 3, 1.0, 0},  // 1
    {"Код сост.", "КС", 3, 1, 7, 2, 0, false, 0, 0, 0, 3, 1.0, 0},  // 2
    {"Ki", "Ki", 3, 1, 9, 2, 0, false, 0, 0, 0, 3, 1.0, 0},  // 3
    {"Ku", "Ku", 3, 1, 11, 2, 0, false, 0, 0, 0, 3, 1.0, 0},  // 4
    {"Энергия суммарная", "Es", 1, 2, 13, 6, 0, false, 2, 9, 9, 5, 1.0, 0},  // 5
    {"Энергия тек. месяц", "EC", 1, 2, 19, 6, 0, false, 2, 9, 9, 5, 1.0, 0},  // 6
    {"Энергия тек. месяц 1", "C1", 1, 2, 25, 6, 0, false, 2, 9, 9, 5, 1.0, 0},  // 7
    {"Энергия тек. месяц 2", "C2", 1, 2, 31, 6, 0, false, 2, 9, 9, 5, 1.0, 0},  // 8
    {"Энергия тек. месяц 3", "C3", 1, 2, 37, 6, 0, false, 2, 9, 9, 5, 1.0, 0},  // 9
    {"Энергия тек. месяц 4", "C4", 1, 2, 43, 6, 0, false, 2, 9, 9, 5, 1.0, 0},  // 10
    {"Энергия прошл. месяц", "EP", 1, 2, 49, 6, 0, false, 2, 9, 9, 5, 1.0, 0},  // 11
    {"Энергия прошл. месяц 1", "P1", 1, 2, 55, 6, 0, false, 2, 9, 9, 5, 1.0, 0},  // 12
    {"Энергия прошл. месяц 2", "P2", 1, 2, 61, 6, 0, false, 2, 9, 9, 5, 1.0, 0},  // 13
    {"Энергия прошл. месяц 3", "P3", 1, 2, 67, 6, 0, false, 2, 9, 9, 5, 1.0, 0},  // 14
    {"Энергия прошл. месяц 4", "P4", 1, 2, 73, 6, 0, false, 2, 9, 9, 5, 1.0, 0},  // 15
};
// Every ЦЭ6823 parameter has a request of its own, so parameter i is fetched by group i and
// choosing n parameters costs n requests.
constexpr uint8_t kC6823Groups[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// ЦЭ6850, reply data 205 bytes: rows 0-4 are the ЦЭ6823's.
constexpr TParameterRow kC6850Rows[] = {
    {"A+", "", 1, 2, 13, 8, 0, false, 2, 9, 9, 5, 1.0, 0},  // 5
    {"A1+", "", 1, 2, 21, 8, 0, false, 2, 9, 9, 5, 1.0, 0},  // 6
    {"A2+", "", 1, 2, 29, 8, 0, false, 2, 9, 9, 5, 1.0, 0},  // 7
    {"A3+", "", 1, 2, 37, 8, 0, false, 2, 9, 9, 5, 1.0, 0},  // 8
    {"A4+", "", 1, 2, 45, 8, 0, false, 2, 9, 9, 5, 1.0, 0},  // 9
    {"A5+", "", 1, 2, 53, 8, 0, false, 2, 9, 9, 5, 1.0, 0},  // 10
    {"A-", "", 1, 2, 61, 8, 0, false, 2, 9, 9, 5, 1.0, 0},  // 11
    {"A1-", "", 1, 2, 69, 8, 0, false, 2, 9, 9, 5, 1.0, 0},  // 12
    {"A2-", "", 1, 2, 77, 8, 0, false, 2, 9, 9, 5, 1.0, 0},  // 13
    {"A3-", "", 1, 2, 85, 8, 0, false, 2, 9, 9, 5, 1.0, 0},  // 14
    {"A4-", "", 1, 2, 93, 8, 0, false, 2, 9, 9, 5, 1.0, 0},  // 15
    {"A5-", "", 1, 2, 101, 8, 0, false, 2, 9, 9, 5, 1.0, 0},  // 16
    {"R+", "", 1, 2, 109, 8, 0, false, 2, 13, 13, 5, 1.0, 0},  // 17
    {"R1+", "", 1, 2, 117, 8, 0, false, 2, 13, 13, 5, 1.0, 0},  // 18
    {"R2+", "", 1, 2, 125, 8, 0, false, 2, 13, 13, 5, 1.0, 0},  // 19
    {"R3+", "", 1, 2, 133, 8, 0, false, 2, 13, 13, 5, 1.0, 0},  // 20
    {"R4+", "", 1, 2, 141, 8, 0, false, 2, 13, 13, 5, 1.0, 0},  // 21
    {"R5+", "", 1, 2, 149, 8, 0, false, 2, 13, 13, 5, 1.0, 0},  // 22
    {"R-", "", 1, 2, 157, 8, 0, false, 2, 13, 13, 5, 1.0, 0},  // 23
    {"R1-", "", 1, 2, 165, 8, 0, false, 2, 13, 13, 5, 1.0, 0},  // 24
    {"R2-", "", 1, 2, 173, 8, 0, false, 2, 13, 13, 5, 1.0, 0},  // 25
    {"R3-", "", 1, 2, 181, 8, 0, false, 2, 13, 13, 5, 1.0, 0},  // 26
    {"R4-", "", 1, 2, 189, 8, 0, false, 2, 13, 13, 5, 1.0, 0},  // 27
    {"R5-", "", 1, 2, 197, 8, 0, false, 2, 13, 13, 5, 1.0, 0},  // 28
};
// One entry per parameter 0-28: the six A+ values share group 5, A- group 6, R+ group 7 and R-
// group 8. Choosing only A2+ (parameter 7) therefore fetches group 5, which brings all six A+
// values.
constexpr uint8_t kC6850Groups[] = {0, 1, 2, 3, 4, 5, 5, 5, 5, 5, 5, 6, 6, 6, 6,
                                    6, 6, 7, 7, 7, 7, 7, 7, 8, 8, 8, 8, 8, 8};

// ЦЭ6850Q, reply data 159 bytes: rows 0-4 are the ЦЭ6823's.
constexpr TParameterRow kC6850QEnergyRows[] = {
    {"A+", "", 1, 2, 13, 8, 0, false, 2, 9, 9, 5, 1.0, 0},  // 5
    {"A-", "", 1, 2, 21, 8, 0, false, 2, 9, 9, 5, 1.0, 0},  // 6
    {"R+", "", 1, 2, 29, 8, 0, false, 2, 13, 13, 5, 1.0, 0},  // 7
    {"R-", "", 1, 2, 37, 8, 0, false, 2, 13, 13, 5, 1.0, 0},  // 8
};
// Rows 9-20: each power as its sum, then the three phases.
constexpr TParameterRow kC6850QPowerRows[] = {
    {"Ss", "", 0, 2, 45, 4, 0, false, 8, 9, 9, 5, 1.0, 0},  // 9
    {"Sa", "", 0, 2, 49, 4, 0, false, 8, 9, 9, 5, 1.0, 0},  // 10
    {"Sb", "", 0, 2, 53, 4, 0, false, 8, 9, 9, 5, 1.0, 0},  // 11
    {"Sc", "", 0, 2, 57, 4, 0, false, 8, 9, 9, 5, 1.0, 0},  // 12
    {"Ps", "", 0, 2, 61, 4, 0, false, 8, 1, 1, 5, 1.0, 0},  // 13
    {"Pa", "", 0, 2, 65, 4, 0, false, 8, 1, 1, 5, 1.0, 0},  // 14
    {"Pb", "", 0, 2, 69, 4, 0, false, 8, 1, 1, 5, 1.0, 0},  // 15
    {"Pc", "", 0, 2, 73, 4, 0, false, 8, 1, 1, 5, 1.0, 0},  // 16
    {"Qs", "", 0, 2, 77, 4, 0, false, 8, 5, 5, 5, 1.0, 0},  // 17
    {"Qa", "", 0, 2, 81, 4, 0, false, 8, 5, 5, 5, 1.0, 0},  // 18
    {"Qb", "", 0, 2, 85, 4, 0, false, 8, 5, 5, 5, 1.0, 0},  // 19
    {"Qc", "", 0, 2, 89, 4, 0, false, 8, 5, 5, 5, 1.0, 0},  // 20
};
// Rows 9-20 as the configurator's build names them: the three phases, then
// the sum, over the same bytes.
constexpr TParameterRow kC6850QPowerRowsPhasesFirst[] = {
    {"Sa", "", 0, 2, 45, 4, 0, false, 8, 9, 9, 5, 1.0, 0},  // 9
    {"Sb", "", 0, 2, 49, 4, 0, false, 8, 9, 9, 5, 1.0, 0},  // 10
    {"Sc", "", 0, 2, 53, 4, 0, false, 8, 9, 9, 5, 1.0, 0},  // 11
    {"Ss", "", 0, 2, 57, 4, 0, false, 8, 9, 9, 5, 1.0, 0},  // 12
    {"Pa", "", 0, 2, 61, 4, 0, false, 8, 1, 1, 5, 1.0, 0},  // 13
    {"Pb", "", 0, 2, 65, 4, 0, false, 8, 1, 1, 5, 1.0, 0},  // 14
    {"Pc", "", 0, 2, 69, 4, 0, false, 8, 1, 1, 5, 1.0, 0},  // 15
    {"Ps", "", 0, 2, 73, 4, 0, false, 8, 1, 1, 5, 1.0, 0},  // 16
    {"Qa", "", 0, 2, 77, 4, 0, false, 8, 5, 5, 5, 1.0, 0},  // 17
    {"Qb", "", 0, 2, 81, 4, 0, false, 8, 5, 5, 5, 1.0, 0},  // 18
    {"Qc", "", 0, 2, 85, 4, 0, false, 8, 5, 5, 5, 1.0, 0},  // 19
    {"Qs", "", 0, 2, 89, 4, 0, false, 8, 5, 5, 5, 1.0, 0},  // 20
};
// Installed from parameter 21 on; Cos and Sin take 3 bytes each, the other values 4, and the last
// row ends at byte 159, the reply's length.
constexpr TParameterRow kC6850QNetworkRows[] = {
    {"Ia", "", 0, 2, 93, 4, 0, false, 10, 0, 0, 5, 1.0, 0},  // 21
    {"Ib", "", 0, 2, 97, 4, 0, false, 10, 0, 0, 5, 1.0, 0},  // 22
    {"Ic", "", 0, 2, 101, 4, 0, false, 10, 0, 0, 5, 1.0, 0},  // 23
    {"Ua", "", 0, 2, 105, 4, 0, false, 11, 0, 0, 5, 1.0, 0},  // 24
    {"Ub", "", 0, 2, 109, 4, 0, false, 11, 0, 0, 5, 1.0, 0},  // 25
    {"Uc", "", 0, 2, 113, 4, 0, false, 11, 0, 0, 5, 1.0, 0},  // 26
    {"Cos", "", 0, 2, 117, 3, 0, false, 0, 0, 0, 5, 1.0, 0},  // 27
    {"Sin", "", 0, 2, 120, 3, 0, false, 0, 0, 0, 5, 1.0, 0},  // 28
    {"Uab", "", 0, 2, 123, 4, 0, false, 11, 0, 0, 5, 1.0, 0},  // 29
    {"Ubc", "", 0, 2, 127, 4, 0, false, 11, 0, 0, 5, 1.0, 0},  // 30
    {"Uca", "", 0, 2, 131, 4, 0, false, 11, 0, 0, 5, 1.0, 0},  // 31
    {"Iab", "", 0, 2, 135, 4, 0, false, 10, 0, 0, 5, 1.0, 0},  // 32
    {"Ibc", "", 0, 2, 139, 4, 0, false, 10, 0, 0, 5, 1.0, 0},  // 33
    {"Ica", "", 0, 2, 143, 4, 0, false, 10, 0, 0, 5, 1.0, 0},  // 34
    {"f", "", 0, 2, 147, 4, 0, false, 13, 0, 0, 5, 1.0, 0},  // 35
    {"E+", "", 1, 2, 151, 4, 0, false, 12, 0, 0, 5, 1.0, 0},  // 36
    {"E-", "", 1, 2, 155, 4, 0, false, 12, 0, 0, 5, 1.0, 0},  // 37
};
constexpr uint8_t kC6850QGroups[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  9,  9,  9,  10, 10, 10, 10, 11, 11,
                                     11, 11, 12, 12, 12, 13, 13, 13, 14, 15, 16, 16, 16, 17, 17, 17, 18, 19, 20};

// ЦЭ6823M, reply data 142 bytes.
constexpr TParameterRow kC6823MRows[] = {
    {"Дата", "Dt", 3, 0, 0, 4, 0, false, 0, 0, 0, 3, 1.0, 0},  // 0
    {"Время", "Tm", 3, 0, 4, 3, 0, false, 0, 0, 0, 3, 1.0, 0},  // 1
    {"Код сост.", "КС", 3, 1, 7, 3, 0, false, 0, 0, 0, 3, 1.0, 0},  // 2
    {"Ki", "Ki", 3, 1, 10, 2, 0, false, 0, 0, 0, 3, 1.0, 0},  // 3
    {"Ku", "Ku", 3, 1, 12, 2, 0, false, 0, 0, 0, 3, 1.0, 0},  // 4
    {"Энергия суммарная I", "Es", 1, 2, 14, 8, 0, false, 2, 9, 9, 5, 1.0, 0},  // 5
    {"Энергия тариф 1 I", "I1", 1, 2, 22, 8, 0, false, 2, 9, 9, 5, 1.0, 0},  // 6
    {"Энергия тариф 2 I", "I2", 1, 2, 30, 8, 0, false, 2, 9, 9, 5, 1.0, 0},  // 7
    {"Энергия тариф 3 I", "I3", 1, 2, 38, 8, 0, false, 2, 9, 9, 5, 1.0, 0},  // 8
    {"Энергия тариф 4 I", "I4", 1, 2, 46, 8, 0, false, 2, 9, 9, 5, 1.0, 0},  // 9
    {"Энергия тариф 5 I", "I5", 1, 2, 54, 8, 0, false, 2, 9, 9, 5, 1.0, 0},  // 10
    {"Энергия суммарная E", "Es", 1, 2, 62, 8, 0, false, 2, 9, 9, 5, 1.0, 0},  // 11
    {"Энергия тариф 1 E", "E1", 1, 2, 70, 8, 0, false, 2, 9, 9, 5, 1.0, 0},  // 12
    {"Энергия тариф 2 E", "E2", 1, 2, 78, 8, 0, false, 2, 9, 9, 5, 1.0, 0},  // 13
    {"Энергия тариф 3 E", "E3", 1, 2, 86, 8, 0, false, 2, 9, 9, 5, 1.0, 0},  // 14
    {"Энергия тариф 4 E", "E4", 1, 2, 94, 8, 0, false, 2, 9, 9, 5, 1.0, 0},  // 15
    {"Энергия тариф 5 E", "E5", 1, 2, 102, 8, 0, false, 2, 9, 9, 5, 1.0, 0},  // 16
    {"Эл. сч. 1", "C1", 1, 2, 110, 8, 0, false, 0, 0, 0, 5, 1.0, 0},  // 17
    {"Эл. сч. 2", "C2", 1, 2, 118, 8, 0, false, 0, 0, 0, 5, 1.0, 0},  // 18
    {"Эл. сч. 3", "C3", 1, 2, 126, 8, 0, false, 0, 0, 0, 5, 1.0, 0},  // 19
    {"Эл. сч. 4", "C4", 1, 2, 134, 8, 0, false, 0, 0, 0, 5, 1.0, 0},  // 20
};
// Parameters 5-10 (import energies) share group 5, 11-16 (export) group 6 and the four counters
// 17-20 group 7; Ki and Ku keep groups 3 and 4.
constexpr uint8_t kC6823MGroups[] = {0, 1, 2, 3, 4, 5, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 7, 7, 7, 7};

// ЦЭ6827И, reply data 29 bytes.
constexpr TParameterRow kC6827Rows[] = {
    {"Дата", "Dt", 3, 0, 0, 4, 0, false, 0, 0, 0, 3, 1.0, 0},  // 0
    {"Время", "Tm", 3, 0, 4, 3, 0, false, 0, 0, 0, 3, 1.0, 0},  // 1
    {"Код сост.", "КС", 3, 1, 7, 1, 0, false, 0, 0, 0, 3, 1.0, 0},  // 2
    {"Энергия суммарная", "A", 1, 2, 8, 6, 0, false, 2, 9, 9, 5, 1.0, 0},  // 3
    {"Энергия тариф 1", "A1", 1, 2, 14, 6, 0, false, 2, 9, 9, 5, 1.0, 0},  // 4
    {"Энергия тариф 2", "A2", 1, 2, 20, 6, 0, false, 2, 9, 9, 5, 1.0, 0},  // 5
    {"Мощность", "P", 1, 1, 26, 3, 0, false, 8, 0, 0, 5, 1.0, 0},  // 6
};
// The group string has a single entry, group 0 for parameter 0, so ChosenGroupCount never counts
// more than one group from it.
constexpr uint8_t kC6827Groups[] = {0};

// ЦЭ6827М1, reply data 38 bytes.
constexpr TParameterRow kC6827M1Rows[] = {
    {"Сер.номер", "Sn", 3, 0, 0, 4, 0, false, 0, 0, 0, 3, 1.0, 0},  // 0
    {"Аб.номер", "An", 3, 0, 4, 4, 0, false, 0, 0, 0, 3, 1.0, 0},  // 1
    {"Тип", "Tp", 3, 0, 8, 1, 0, false, 0, 0, 0, 3, 1.0, 0},  // 2
    {"Исполнение", "", 3, 0, 9, 1, 0, false, 0, 0, 0, 3, 1.0, 0},  // 3
    {"Конфигурация", "Cf", 3, 1, 10, 1, 0, false, 0, 0, 0, 3, 1.0, 0},  // 4
    {"Время", "Tm", 3, 0, 11, 3, 0, false, 0, 0, 0, 3, 1.0, 0},  // 5
    {"Дата", "Dt", 3, 0, 14, 3, 0, false, 0, 0, 0, 3, 1.0, 0},  // 6
    {"День недели", "Dw", 3, 0, 17, 1, 0, false, 0, 0, 0, 3, 1.0, 0},  // 7
    {"К деления", "Kd", 3, 1, 18, 1, 0, false, 0, 0, 0, 3, 1.0, 0},  // 8
    {"К умножения", "Km", 3, 1, 19, 1, 0, false, 0, 0, 0, 3, 1.0, 0},  // 9
    {"Тариф 1", "A1", 1, 0, 20, 4, 0, false, 2, 9, 9, 5, 1.0, 0},  // 10
    {"Тариф 2", "A2", 1, 0, 24, 4, 0, false, 2, 9, 9, 5, 1.0, 0},  // 11
    {"Тариф 3", "A3", 1, 0, 28, 4, 0, false, 2, 9, 9, 5, 1.0, 0},  // 12
    {"Тариф 4", "A4", 1, 0, 32, 4, 0, false, 2, 9, 9, 5, 1.0, 0},  // 13
    {"Мощность", "P", 1, 1, 36, 2, 0, false, 8, 0, 0, 5, 1.0, 0},  // 14
};
// Type and version share group 2, time and date group 5, the two factors group 6; each tariff and
// the power have their own group, 11 groups for 15 parameters.
constexpr uint8_t kC6827M1Groups[] = {0, 1, 2, 2, 3, 4, 5, 5, 6, 6, 7, 8, 9, 10, 11};

// ПЦ-6806, reply data 70 bytes. The codes "CT5" and "CT6" keep their first
// two characters.
constexpr TParameterRow kPC6806Rows[] = {
    {"Модель", "", 3, 1, 0, 2, 0, false, 0, 0, 0, 3, 1.0, 0},  // 0
    {"Номер модификации", "", 3, 1, 2, 1, 0, false, 0, 0, 0, 3, 1.0, 0},  // 1
    {"Версия", "", 3, 1, 3, 1, 0, false, 0, 0, 0, 3, 1.0, 0},  // 2
    {"Серийный номер", "", 3, 1, 4, 2, 0, false, 0, 0, 0, 3, 1.0, 0},  // 3
    {"Время", "", 3, 0, 6, 3, 0, false, 0, 0, 0, 3, 1.0, 0},  // 4
    {"Дата", "", 3, 0, 9, 3, 0, false, 0, 0, 0, 3, 1.0, 0},  // 5
    {"Ток фазы А", "Ia", 0, 1, 12, 2, 1, false, 10, 0, 0, 5, 0.001, 0},  // 6
    {"Напряжение фазы А", "Ua", 0, 1, 14, 2, 1, false, 11, 0, 0, 5, 0.1, 0},  // 7
    {"Активная мощность по фазе А", "Pa", 0, 3, 16, 2, 1, false, 8, 0, 0, 5, 0.1, 0},  // 8
    {"Реактивная мощность по фазе А", "Qa", 0, 3, 18, 2, 1, false, 8, 4, 4, 5, 0.01, 0},  // 9
    {"Ток фазы B", "Ib", 0, 1, 20, 2, 1, false, 10, 0, 0, 5, 0.001, 0},  // 10
    {"Напряжение фазы B", "Ub", 0, 1, 22, 2, 1, false, 11, 0, 0, 5, 0.1, 0},  // 11
    {"Активная мощность по фазе B", "Pb", 0, 3, 24, 2, 1, false, 8, 0, 0, 5, 0.1, 0},  // 12
    {"Реактивная мощность по фазе B", "Qb", 0, 3, 26, 2, 1, false, 8, 4, 4, 5, 0.01, 0},  // 13
    {"Ток фазы C", "Ic", 0, 1, 28, 2, 1, false, 10, 0, 0, 5, 0.001, 0},  // 14
    {"Напряжение фазы C", "Uc", 0, 1, 30, 2, 1, false, 11, 0, 0, 5, 0.1, 0},  // 15
    {"Активная мощность по фазе C", "Pc", 0, 3, 32, 2, 1, false, 8, 0, 0, 5, 0.1, 0},  // 16
    {"Реактивная мощность по фазе C", "Qc", 0, 3, 34, 2, 1, false, 8, 4, 4, 5, 0.01, 0},  // 17
    {"Активная энергия", "A", 1, 1, 36, 4, 1, false, 2, 9, 9, 5, 0.001, 0},  // 18
    {"Активная энергия - ", "A-", 1, 1, 40, 4, 1, false, 2, 9, 9, 5, 0.001, 0},  // 19
    {"Реактивная энергия", "R", 1, 1, 44, 4, 1, false, 2, 13, 13, 5, 0.001, 0},  // 20
    {"Реактивная энергия-", "R-", 1, 1, 48, 4, 1, false, 2, 13, 13, 5, 0.001, 0},  // 21
    {"Эл. сч. 5", "CT5", 1, 1, 52, 4, 0, false, 0, 0, 0, 3, 1.0, 0},  // 22
    {"Эл. сч. 6", "CT6", 1, 1, 56, 4, 0, false, 0, 0, 0, 3, 1.0, 0},  // 23
    {"Частота сети", "f", 0, 1, 60, 2, 1, false, 13, 0, 0, 5, 0.01, 0},  // 24
    {"Код ТУ", "TY", 3, 1, 62, 1, 0, false, 0, 0, 0, 3, 1.0, 0},  // 25
    {"Код ТC", "TC", 3, 1, 63, 1, 0, false, 0, 0, 0, 3, 1.0, 0},  // 26
    {"Активные уставки", "", 3, 1, 64, 2, 0, false, 0, 0, 0, 3, 1.0, 0},  // 27
    {"Регистр ТУ", "", 3, 1, 66, 1, 0, false, 0, 0, 0, 3, 1.0, 0},  // 28
    {"Ii", "Ii", 3, 1, 67, 2, 0, false, 0, 0, 0, 3, 1.0, 0},  // 29
    {"Статус PIC", "", 3, 1, 69, 1, 0, false, 0, 0, 0, 3, 1.0, 0},  // 30
};
// Identity values 0-3 come with group 0, time and date with group 1, and every measurement from
// parameter 6 to 30 with the one group 2.
constexpr uint8_t kPC6806Groups[] = {0, 0, 0, 0, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
                                     2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};

// Settings bytes of the ЦЭ6823 line's text fields.
constexpr size_t kAddressTextByte = 0;
// The password field starts where the 8-byte address text (bytes 0-7) ends, so the two fields are
// adjacent and do not overlap.
constexpr size_t kC6823PasswordByte = 8;
// Both text fields hold at most 8 CP1251 bytes; shorter text is padded with zero bytes.
constexpr size_t kTextFieldLength = 8;

// The parameters "Ki" and "Ku", and the first energy that needs them.
constexpr size_t kKiParameter = 3;
// Parameters 3 and 4 must stay Ki and Ku in every table that AddFactorGroups serves, since their
// groups are looked up by these indices.
constexpr size_t kKuParameter = 4;
// Also the first index at which the ЦЭ6850 and ЦЭ6850Q energy rows are installed.
constexpr int kFirstEnergyParameter = 5;

// Extra time of every request of every attempt of the ЦЭ6823 line, ms.
constexpr uint64_t kC6823RequestOverheadMs = 550;

// Bytes of the ПЦ-6806 meter address, from settings byte 0 on.
constexpr TSettingsField kPC6806Address{0, 4, kFormatUnsignedLE};

// Number of distinct request groups among the chosen parameters that have a
// place in the group string, as the base poll estimate counts them.
uint64_t ChosenGroupCount(const std::string& AGroups, uint64_t ASelection) {
  // 256 bits cover every value a group byte can take, so any group is counted once however many
  // chosen parameters share it.
  std::bitset<256> seen;
  // Only the 64 bits of the selection and only parameters that have an entry in the group string
  // take part; a chosen parameter past the string's end adds nothing.
  for (size_t i = 0; i < 64 && i < AGroups.size(); ++i) {
    if ((ASelection >> i) & 1) seen.set(static_cast<uint8_t>(AGroups[i]));
  }
  // Example: on the ЦЭ6850, choosing parameters 5, 6 and 11 gives groups 5, 5 and 6, so the count
  // is 2.
  return seen.count();
}

// The bytes of a settings field, all of them or up to its first zero byte.
std::string FieldBytes(const TZem73002SeriesAdapter& a, size_t AFirst, size_t ACount, bool AStopAtZero) {
  // With AStopAtZero the result is the text before padding, e.g. "12" followed by six zero bytes
  // reads as "12"; a field with no zero byte yields all ACount bytes.
  std::string bytes;
  for (size_t i = 0; i < ACount; ++i) {
    const auto c = static_cast<char>(a.SettingsByte(AFirst + i));
    if (AStopAtZero && c == '\0') break;
    bytes.push_back(c);
  }
  return bytes;
}

}  // namespace

namespace c6823_detail {

// Each character becomes one CP1251 byte; resize cuts longer text to its first 8 bytes and pads
// shorter text with zeros, so bytes 8-15 are always all rewritten.
void TC6823PasswordField::WritePassword(std::string_view AText) {
  std::string bytes = Utf8ToCp1251(AText);
  bytes.resize(kTextFieldLength, '\0');
  WriteSettingsBytes(kC6823PasswordByte, bytes);
}

// Reads up to the first zero, so a password of exactly 8 characters comes back whole.
std::string TC6823PasswordField::ReadPassword() const {
  return Cp1251ToUtf8(FieldBytes(*this, kC6823PasswordByte, kTextFieldLength, true));
}

// Only bit 7 changes; bits 0-6 of the address keep their value.
void TC6823Operations<true>::SetAddressByteBit7(bool AFlag) {
  Address = AFlag ? static_cast<uint8_t>(Address | 0x80) : static_cast<uint8_t>(Address & 0x7F);
}

}  // namespace c6823_detail

// The ЦЭ6823 polls with timeout 20, speed code 0 and the default password written into settings
// bytes 8-15.
TC6823Adapter::TC6823Adapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. ЦЭ6823";
  SetParameters(kC6823Rows);
  PollTimeout = 20;
  SpeedCode = 0;
  SetPassword(kDefaultPassword);
  // The configurator's build does not use the Address byte as an address.
  if constexpr (kConfiguratorBuild) Address = 0;
}

std::string TC6823Adapter::RequestGroups() const { return GroupsOf(kC6823Groups); }

// Unlike GetAddress this converts all eight bytes, zero padding included, without stopping at the
// first zero.
std::string TC6823Adapter::GetAddressText() const {
  return Cp1251ToUtf8(FieldBytes(*this, kAddressTextByte, kTextFieldLength, false));
}

// Only the text before the first zero byte is parsed, so "25" with padding gives the number 25;
// the result comes from DecimalOrZero.
int32_t TC6823Adapter::GetAddress() const {
  const std::string text = FieldBytes(*this, kAddressTextByte, kTextFieldLength, true);
  return DecimalOrZero(text);
}

// Text longer than 8 CP1251 bytes is refused: nothing is written, the caption stays and false is
// returned. Text of exactly 8 bytes is stored without a terminating zero.
bool TC6823Adapter::SetAddressText(std::string_view AText) {
  std::string bytes = Utf8ToCp1251(AText);
  if (bytes.size() > kTextFieldLength) return false;
  bytes.resize(kTextFieldLength, '\0');
  WriteSettingsBytes(kAddressTextByte, bytes);
  // The caption is rebuilt only after the new bytes are in place, so it reflects the stored
  // address.
  UpdateCaption();
  return true;
}

// Example: 12345678 has eight characters and is stored without padding; -12345678 has nine and is
// dropped.
void TC6823Adapter::SetAddress(int32_t AValue) {
  // SetAddressText rebuilds the caption; an address of more than 8
  // characters changes nothing.
  SetAddressText(std::to_string(AValue));
}

// Scans selection bits ALast down to 5, capped at bit 63; if any energy is chosen, the groups of
// parameters 3 and 4 are set in the mask. Example: on the ЦЭ6823 choosing only parameter 6 sets
// groups 6, 3 and 4. With no energy chosen the mask is returned untouched.
std::string TC6823Adapter::AddFactorGroups(std::string AMask, uint64_t ASelection, int ALast) const {
  bool energyChosen = false;
  for (int i = kFirstEnergyParameter; i <= ALast && i < 64; ++i) energyChosen = energyChosen || ((ASelection >> i) & 1);
  if (!energyChosen) return AMask;
  const std::string groups = RequestGroups();
  for (size_t p : {kKiParameter, kKuParameter}) {
    // A group string too short to hold parameter 3 or 4 gives no factor request for it.
    if (p >= groups.size()) continue;  // no request of its own
    SetRequestGroupBit(AMask, static_cast<uint8_t>(groups[p]));
  }
  return AMask;
}

// The ЦЭ6823's energies are parameters 5-15, so 15 is the last index scanned.
std::string TC6823Adapter::BuildRequestMask(uint64_t ASelection) const {
  return AddFactorGroups(MakeRequestMask(ASelection), ASelection, 15);
}

// Estimate in ms: distinct chosen groups × PollAttempts × (550 + 50 × PollTimeout) + 200. Example:
// PollTimeout 20 gives 1550 per request; 3 groups with PollAttempts 2 give 3 × 2 × 1550 + 200 =
// 9500.
uint32_t TC6823Adapter::PollTimeEstimate(uint64_t ASelection) const {
  const uint64_t n = ChosenGroupCount(RequestGroups(), ASelection);
  const uint64_t perRequest = kC6823RequestOverheadMs + 50 * static_cast<uint64_t>(PollTimeout);
  const uint64_t ms = n * PollAttempts * perRequest + 200;
  // The sum is formed in 64 bits and clamped to the largest uint32 value before narrowing.
  return static_cast<uint32_t>(std::min<uint64_t>(ms, std::numeric_limits<uint32_t>::max()));
}

TC6850Adapter::TC6850Adapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. ЦЭ6850";
  // The 24 energy rows go to parameters 5-28, matching the 29 entries of kC6850Groups.
  SetParameters(kC6850Rows, kFirstEnergyParameter);
  PollTimeout = 20;
  SpeedCode = 0;
}

std::string TC6850Adapter::RequestGroups() const { return GroupsOf(kC6850Groups); }

// Every energy (parameters 5-28) needs the factors.
std::string TC6850Adapter::BuildRequestMask(uint64_t ASelection) const {
  // 28 is the last A or R energy, so any of the 24 energies fetches Ki and Ku.
  return AddFactorGroups(MakeRequestMask(ASelection), ASelection, 28);
}

TC6850QAdapter::TC6850QAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. ЦЭ6850Q";
  SetParameters(kC6850QEnergyRows, kFirstEnergyParameter);
  // Both power tables read the same offsets 45-92; only the captions move, and since groups follow
  // the index the request mask is the same in either build.
  SetParameters(kConfiguratorBuild ? std::span<const TParameterRow>(kC6850QPowerRowsPhasesFirst)
                                   : std::span<const TParameterRow>(kC6850QPowerRows),
                9);
  SetParameters(kC6850QNetworkRows, 21);
}

std::string TC6850QAdapter::RequestGroups() const { return GroupsOf(kC6850QGroups); }

// Parameters 5-15 fetch the factors, the later network values do not.
std::string TC6850QAdapter::BuildRequestMask(uint64_t ASelection) const {
  // E+ and E- (36, 37) are energies too, but lie past 15 and so fetch no factors.
  return AddFactorGroups(MakeRequestMask(ASelection), ASelection, 15);
}

// The ЦЭ6823M polls with timeout 30, speed code 8 and the default password.
TC6823MAdapter::TC6823MAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. ЦЭ6823M";
  SetParameters(kC6823MRows);
  PollTimeout = 30;
  SpeedCode = 8;
  SetPassword(kDefaultPassword);
}

std::string TC6823MAdapter::RequestGroups() const { return GroupsOf(kC6823MGroups); }
// The plain mask: choosing an energy here does not add the Ki and Ku requests.
std::string TC6823MAdapter::BuildRequestMask(uint64_t ASelection) const { return MakeRequestMask(ASelection); }

TC6827Adapter::TC6827Adapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. ЦЭ6827И";
  SetParameters(kC6827Rows);
  // The longest poll timeout of the adapters in this file; with one group entry a poll is a single
  // request.
  PollTimeout = 160;
  SpeedCode = 0;
  SetPassword(kDefaultPassword);
}

std::string TC6827Adapter::RequestGroups() const { return GroupsOf(kC6827Groups); }

// Sets no password, unlike the ЦЭ6823, ЦЭ6823M and ЦЭ6827И constructors.
TC6827M1Adapter::TC6827M1Adapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. ЦЭ6827М1";
  SetParameters(kC6827M1Rows);
  PollTimeout = 16;
  SpeedCode = 7;
}

std::string TC6827M1Adapter::RequestGroups() const { return GroupsOf(kC6827M1Groups); }

TPC6806::TPC6806(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. ПЦ-6806";
  SetParameters(kPC6806Rows);
  PollTimeout = 20;
  SpeedCode = 3;
}

std::string TPC6806::RequestGroups() const { return GroupsOf(kPC6806Groups); }

// The address is the 4-byte little-endian unsigned value in settings bytes 0-3, not text.
int32_t TPC6806::GetAddress() const { return ReadSettingsField(*this, kPC6806Address); }

void TPC6806::SetAddress(int32_t AValue) {
  // The caption is rebuilt after the field is written so it shows the new address.
  WriteSettingsField(*this, kPC6806Address, AValue);
  UpdateCaption();
}

}  // namespace zem
