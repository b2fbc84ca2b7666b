/*
 * Describes the Меркурий 200, 200.02, 200.02W and 230 meters. Each constructor sets the caption
 * and rows plus whatever poll timeout or speed code differs, and RequestGroups passes GroupsOf a
 * group table kept in row order. The 200 and 200.02 zero the Address byte and keep the meter
 * address as a little-endian field at the start of the settings block. StoreAddress writes that
 * field, while SetAddress also calls UpdateCaption. The 200 widens a request for its total to the
 * four tariffs it is summed from, and the 230 base writes its password into settings bytes 4-9 and
 * enlarges the poll time estimate per attempt.
 */
#include "adapters/MercuryAdapters.h"

#include <algorithm>
#include <limits>
#include <string>

#include "adapters/SettingsFields.h"
#include "core/HexText.h"

namespace zem {

namespace {

// {Caption, Code, Kind, Format, Offset, Size, SettingFlag, Selected,
//  MeasureGroup, MeasureUnit, MeasureUnit2, DisplayFormat, Scale, Range}
// A row's comment gives its parameter index.

// Меркурий 200, reply data 27 bytes.
constexpr TParameterRow kMercuryRows[] = {
    {"Дата", "Dt", 3, 0, 0, 4, 0, false, 0, 0, 0, 3, 1.0, 0},  // 0
    {"Время", "Tm", 3, 0, 4, 3, 0, false, 0, 0, 0, 3, 1.0, 0},  // 1
    {"Тариф №1", "T1", 1, 1, 7, 4, 0, false, 2, 9, 9, 5, 0.01, 0},  // 2
    {"Тариф №2", "T2", 1, 1, 11, 4, 0, false, 2, 9, 9, 5, 0.01, 0},  // 3
    {"Тариф №3", "T3", 1, 1, 15, 4, 0, false, 2, 9, 9, 5, 0.01, 0},  // 4
    {"Тариф №4", "T4", 1, 1, 19, 4, 0, false, 2, 9, 9, 5, 0.01, 0},  // 5
    {"Тариф суммарный", "TS", 1, 1, 23, 4, 0, false, 2, 9, 9, 5, 0.01, 0},  // 6
};
// The total shares the request of tariff 1; date and time come together.
constexpr uint8_t kMercuryGroups[] = {4, 4, 0, 1, 2, 3, 0};

// Меркурий 200.02, reply data 43 bytes.
constexpr TParameterRow kMercury200MRows[] = {
    {"Серийный номер", "SN", 3, 1, 0, 4, 1, false, 0, 0, 0, 3, 1.0, 0},  // 0
    {"Версия ПО", "V", 3, 0, 4, 2, 1, false, 0, 0, 0, 5, 0.01, 0},  // 1
    {"Время", "Tm", 3, 0, 6, 3, 0, false, 0, 0, 0, 3, 1.0, 0},  // 2
    {"Дата", "Dt", 3, 0, 9, 3, 0, false, 0, 0, 0, 3, 1.0, 0},  // 3
    {"День недели", "Dn", 3, 0, 12, 1, 0, false, 0, 0, 0, 3, 1.0, 0},  // 4
    {"Тариф №1", "T1", 1, 0, 13, 4, 0, false, 2, 9, 9, 5, 0.01, 0},  // 5
    {"Тариф №2", "T2", 1, 0, 17, 4, 0, false, 2, 9, 9, 5, 0.01, 0},  // 6
    {"Тариф №3", "T3", 1, 0, 21, 4, 0, false, 2, 9, 9, 5, 0.01, 0},  // 7
    {"Тариф №4", "T4", 1, 0, 25, 4, 0, false, 2, 9, 9, 5, 0.01, 0},  // 8
    {"Тариф суммарный", "TS", 1, 0, 29, 4, 0, false, 2, 9, 9, 5, 0.01, 0},  // 9
    {"Мощность", "PW", 0, 0, 33, 2, 0, false, 8, 1, 1, 5, 0.01, 0},  // 10
    {"Лимит энергии", "El", 3, 0, 35, 2, 0, false, 2, 9, 9, 5, 1.0, 0},  // 11
    {"Лимит мощности", "Wl", 3, 0, 37, 2, 0, false, 8, 1, 1, 5, 0.01, 0},  // 12
    {"Флаг коррекции", "Fc", 3, 1, 39, 1, 0, false, 0, 0, 0, 3, 1.0, 0},  // 13
    {"Флаг перехода", "Fp", 3, 1, 40, 1, 0, false, 0, 0, 0, 3, 1.0, 0},  // 14
    {"Напряжение батареи", "Ub", 3, 0, 41, 2, 0, false, 11, 0, 0, 5, 0.01, 0},  // 15
};
// The serial number takes group 9 and the firmware version group 0. Time, date and weekday share
// 1, and the four tariffs share 2 with the total. The six values from the power to the battery
// voltage each take one group, 3 to 8.
constexpr uint8_t kMercury200MGroups[] = {9, 0, 1, 1, 1, 2, 2, 2, 2, 2, 3, 4, 5, 6, 7, 8};

// Меркурий 200.02W, reply data 127 bytes: the energies of the current month
// and of the eleven before it, two tariffs a request.
constexpr TParameterRow kMercury200WRows[] = {
    {"Серийный номер", "", 3, 1, 0, 4, 0, false, 0, 0, 0, 3, 1.0, 0},  // 0
    {"Время", "", 3, 0, 4, 3, 0, false, 0, 0, 0, 3, 1.0, 0},  // 1
    {"Дата", "", 3, 0, 7, 3, 0, false, 0, 0, 0, 3, 1.0, 0},  // 2
    {"День недели", "", 3, 0, 10, 1, 0, false, 0, 0, 0, 3, 1.0, 0},  // 3
    {"Тариф 1", "", 1, 0, 11, 4, 0, false, 8, 1, 1, 5, 0.01, 0},  // 4
    {"Тариф 2", "", 1, 0, 15, 4, 0, false, 8, 1, 1, 5, 0.01, 0},  // 5
    {"Тариф 3", "", 1, 0, 19, 4, 0, false, 8, 1, 1, 5, 0.01, 0},  // 6
    {"Тариф 4", "", 1, 0, 23, 4, 0, false, 8, 1, 1, 5, 0.01, 0},  // 7
    {"Суммарный", "", 1, 0, 27, 4, 0, false, 8, 1, 1, 5, 0.01, 0},  // 8
    {"Тар. 1 тек. мес.", "", 1, 0, 31, 4, 0, false, 8, 1, 1, 5, 0.01, 0},  // 9
    {"Тар. 2 тек. мес.", "", 1, 0, 35, 4, 0, false, 8, 1, 1, 5, 0.01, 0},  // 10
    {"Тар. 1 -1 мес.", "", 1, 0, 39, 4, 0, false, 8, 1, 1, 5, 0.01, 0},  // 11
    {"Тар. 2 -1 мес.", "", 1, 0, 43, 4, 0, false, 8, 1, 1, 5, 0.01, 0},  // 12
    {"Тар. 1 -2 мес.", "", 1, 0, 47, 4, 0, false, 8, 1, 1, 5, 0.01, 0},  // 13
    {"Тар. 2 -2 мес.", "", 1, 0, 51, 4, 0, false, 8, 1, 1, 5, 0.01, 0},  // 14
    {"Тар. 1 -3 мес.", "", 1, 0, 55, 4, 0, false, 8, 1, 1, 5, 0.01, 0},  // 15
    {"Тар. 2 -3 мес.", "", 1, 0, 59, 4, 0, false, 8, 1, 1, 5, 0.01, 0},  // 16
    {"Тар. 1 -4 мес.", "", 1, 0, 63, 4, 0, false, 8, 1, 1, 5, 0.01, 0},  // 17
    {"Тар. 2 -4 мес.", "", 1, 0, 67, 4, 0, false, 8, 1, 1, 5, 0.01, 0},  // 18
    {"Тар. 1 -5 мес.", "", 1, 0, 71, 4, 0, false, 8, 1, 1, 5, 0.01, 0},  // 19
    {"Тар. 2 -5 мес.", "", 1, 0, 75, 4, 0, false, 8, 1, 1, 5, 0.01, 0},  // 20
    {"Тар. 1 -6 мес.", "", 1, 0, 79, 4, 0, false, 8, 1, 1, 5, 0.01, 0},  // 21
    {"Тар. 2 -6 мес.", "", 1, 0, 83, 4, 0, false, 8, 1, 1, 5, 0.01, 0},  // 22
    {"Тар. 1 -7 мес.", "", 1, 0, 87, 4, 0, false, 8, 1, 1, 5, 0.01, 0},  // 23
    {"Тар. 2 -7 мес.", "", 1, 0, 91, 4, 0, false, 8, 1, 1, 5, 0.01, 0},  // 24
    {"Тар. 1 -8 мес.", "", 1, 0, 95, 4, 0, false, 8, 1, 1, 5, 0.01, 0},  // 25
    {"Тар. 2 -8 мес.", "", 1, 0, 99, 4, 0, false, 8, 1, 1, 5, 0.01, 0},  // 26
    {"Тар. 1 -9 мес.", "", 1, 0, 103, 4, 0, false, 8, 1, 1, 5, 0.01, 0},  // 27
    {"Тар. 2 -9 мес.", "", 1, 0, 107, 4, 0, false, 8, 1, 1, 5, 0.01, 0},  // 28
    {"Тар. 1 -10 мес.", "", 1, 0, 111, 4, 0, false, 8, 1, 1, 5, 0.01, 0},  // 29
    {"Тар. 2 -10 мес.", "", 1, 0, 115, 4, 0, false, 8, 1, 1, 5, 0.01, 0},  // 30
    {"Тар. 1 -11 мес.", "", 1, 0, 119, 4, 0, false, 8, 1, 1, 5, 0.01, 0},  // 31
    {"Тар. 2 -11 мес.", "", 1, 0, 123, 4, 0, false, 8, 1, 1, 5, 0.01, 0},  // 32
};
// Group 0 is the serial number, 1 is time, date and weekday, and 2 is the four tariffs with the
// total. From row 9 on, each month's two tariffs share a group: the current month is 3 and eleven
// months back is 14.
constexpr uint8_t kMercury200WGroups[] = {0, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6,
                                          7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14};

// Меркурий 230AR, reply data 128 bytes.
constexpr TParameterRow kMercury230ARRows[] = {
    {"Серийный номер", "SN", 3, 0, 0, 4, 1, false, 0, 0, 0, 3, 1.0, 0},  // 0
    {"Дата выпуска", "Dt", 3, 0, 4, 3, 1, false, 0, 0, 0, 3, 1.0, 0},  // 1
    {"Версия ПО", "V", 3, 0, 7, 3, 1, false, 0, 0, 0, 5, 0.01, 0},  // 2
    {"Адрес", "A", 3, 1, 10, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 3
    {"Код состояния", "KC", 3, 1, 11, 4, 1, false, 0, 0, 0, 3, 1.0, 0},  // 4
    {"Активная энергия", "A", 1, 1, 15, 4, 1, false, 2, 9, 9, 5, 0.001, 0},  // 5
    {"Реактивная энергия", "R", 1, 1, 19, 4, 1, false, 2, 13, 13, 5, 0.001, 0},  // 6
    {"Активная энергия, тариф 1", "A1", 1, 1, 23, 4, 1, false, 2, 9, 9, 5, 0.001, 0},  // 7
    {"Реактивная энергия, тариф 1", "R1", 1, 1, 27, 4, 1, false, 2, 13, 13, 5, 0.001, 0},  // 8
    {"Активная энергия, тариф 2", "A2", 1, 1, 31, 4, 1, false, 2, 9, 9, 5, 0.001, 0},  // 9
    {"Реактивная энергия, тариф 2", "R2", 1, 1, 35, 4, 1, false, 2, 13, 13, 5, 0.001, 0},  // 10
    {"Активная энергия, тариф 3", "A3", 1, 1, 39, 4, 1, false, 2, 9, 9, 5, 0.001, 0},  // 11
    {"Реактивная энергия, тариф 3", "R3", 1, 1, 43, 4, 1, false, 2, 13, 13, 5, 0.001, 0},  // 12
    {"Активная энергия, тариф 4", "A4", 1, 1, 47, 4, 1, false, 2, 9, 9, 5, 0.001, 0},  // 13
    {"Реактивная энергия, тариф 4", "R4", 1, 1, 51, 4, 1, false, 2, 13, 13, 5, 0.001, 0},  // 14
    {"Вариант исполнения", "V", 0, 1, 55, 3, 1, false, 0, 0, 0, 3, 1.0, 0},  // 15
    {"Код состояния тарификатора", "", 0, 1, 58, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 16
    {"Активная мощность", "P", 0, 3, 59, 3, 1, false, 8, 0, 0, 5, 0.01, 0},  // 17
    {"Активная мощность по фазе 1", "P1", 0, 3, 62, 3, 1, false, 8, 0, 0, 5, 0.01, 0},  // 18
    {"Активная мощность по фазе 2", "P2", 0, 3, 65, 3, 1, false, 8, 0, 0, 5, 0.01, 0},  // 19
    {"Активная мощность по фазе 3", "P3", 0, 3, 68, 3, 1, false, 8, 0, 0, 5, 0.01, 0},  // 20
    {"Реактивная мощность", "Q", 0, 3, 71, 3, 1, false, 8, 4, 4, 5, 0.01, 0},  // 21
    {"Реактивная мощность по фазе 1", "Q1", 0, 3, 74, 3, 1, false, 8, 4, 4, 5, 0.01, 0},  // 22
    {"Реактивная мощность по фазе 2", "Q2", 0, 3, 77, 3, 1, false, 8, 4, 4, 5, 0.01, 0},  // 23
    {"Реактивная мощность по фазе 3", "Q3", 0, 3, 80, 3, 1, false, 8, 4, 4, 5, 0.01, 0},  // 24
    {"Полная мощность", "S", 0, 1, 83, 3, 1, false, 8, 8, 0, 5, 0.01, 0},  // 25
    {"Полная мощность по фазе 1", "S1", 0, 1, 86, 3, 1, false, 8, 8, 8, 5, 0.01, 0},  // 26
    {"Полная мощность по фазе 2", "S2", 0, 1, 89, 3, 1, false, 8, 8, 8, 5, 0.01, 0},  // 27
    {"Полная мощность по фазе 3", "S3", 0, 1, 92, 3, 1, false, 8, 8, 8, 5, 0.01, 0},  // 28
    {"Напряжение фазы 1", "U1", 0, 1, 95, 3, 1, false, 11, 0, 0, 5, 0.01, 0},  // 29
    {"Напряжение фазы 2", "U2", 0, 1, 98, 3, 1, false, 11, 0, 0, 5, 0.01, 0},  // 30
    {"Напряжение фазы 3", "U3", 0, 1, 101, 3, 1, false, 11, 0, 0, 5, 0.01, 0},  // 31
    {"Ток фазы 1", "I1", 0, 1, 104, 3, 1, false, 10, 0, 0, 5, 0.001, 0},  // 32
    {"Ток фазы 2", "I2", 0, 1, 107, 3, 1, false, 10, 0, 0, 5, 0.001, 0},  // 33
    {"Ток фазы 3", "I3", 0, 1, 110, 3, 1, false, 10, 0, 0, 5, 0.001, 0},  // 34
    {"Kоэффициент мощности", "K", 0, 1, 113, 3, 1, false, 1, 1, 1, 5, 0.001, 0},  // 35
    {"Kоэффициент мощности 1", "K1", 0, 1, 116, 3, 1, false, 1, 1, 1, 5, 0.001, 0},  // 36
    {"Kоэффициент мощности 2", "K2", 0, 1, 119, 3, 1, false, 1, 1, 1, 5, 0.001, 0},  // 37
    {"Kоэффициент мощности 3", "K3", 0, 1, 122, 3, 1, false, 1, 1, 1, 5, 0.001, 0},  // 38
    {"Частота сети", "f", 0, 1, 125, 3, 1, false, 13, 0, 0, 5, 0.01, 0},  // 39
};
// Serial number and manufacture date share group 1. Up to the tariff state each row has its own
// group, except that each active/reactive energy pair shares one (5 to 9). The powers go four to a
// group (12 to 14), voltages and currents three (15, 16), power factors four (17), and the
// frequency is 18.
constexpr uint8_t kMercury230ARGroups[] = {1,  1,  2,  3,  4,  5,  5,  6,  6,  7,  7,  8,  8,  9,
                                           9,  10, 11, 12, 12, 12, 12, 13, 13, 13, 13, 14, 14, 14,
                                           14, 15, 15, 15, 16, 16, 16, 17, 17, 17, 17, 18};

// Меркурий 230ART, reply data 129 bytes: time and a 4-byte date in place of
// the manufacture date and firmware version, every later value one byte on.
constexpr TParameterRow kMercury230ARTRows[] = {
    {"Серийный номер", "SN", 3, 0, 0, 4, 1, false, 0, 0, 0, 3, 1.0, 0},  // 0
    {"Время", "Tm", 3, 0, 4, 3, 1, false, 0, 0, 0, 3, 1.0, 0},  // 1
    {"Дата", "Dt", 3, 0, 7, 4, 1, false, 0, 0, 0, 3, 1.0, 0},  // 2
    {"Адрес", "A", 3, 1, 11, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 3
    {"Код состояния", "KC", 3, 1, 12, 4, 1, false, 0, 0, 0, 3, 1.0, 0},  // 4
    {"Активная энергия", "A", 1, 1, 16, 4, 1, false, 2, 9, 9, 5, 0.001, 0},  // 5
    {"Реактивная энергия", "R", 1, 1, 20, 4, 1, false, 2, 13, 13, 5, 0.001, 0},  // 6
    {"Активная энергия, тариф 1", "A1", 1, 1, 24, 4, 1, false, 2, 9, 9, 5, 0.001, 0},  // 7
    {"Реактивная энергия, тариф 1", "R1", 1, 1, 28, 4, 1, false, 2, 13, 13, 5, 0.001, 0},  // 8
    {"Активная энергия, тариф 2", "A2", 1, 1, 32, 4, 1, false, 2, 9, 9, 5, 0.001, 0},  // 9
    {"Реактивная энергия, тариф 2", "R2", 1, 1, 36, 4, 1, false, 2, 13, 13, 5, 0.001, 0},  // 10
    {"Активная энергия, тариф 3", "A3", 1, 1, 40, 4, 1, false, 2, 9, 9, 5, 0.001, 0},  // 11
    {"Реактивная энергия, тариф 3", "R3", 1, 1, 44, 4, 1, false, 2, 13, 13, 5, 0.001, 0},  // 12
    {"Активная энергия, тариф 4", "A4", 1, 1, 48, 4, 1, false, 2, 9, 9, 5, 0.001, 0},  // 13
    {"Реактивная энергия, тариф 4", "R4", 1, 1, 52, 4, 1, false, 2, 13, 13, 5, 0.001, 0},  // 14
    {"Вариант исполнения", "V", 0, 1, 56, 3, 1, false, 0, 0, 0, 3, 1.0, 0},  // 15
    {"Код состояния тарификатора", "", 0, 1, 59, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 16
    {"Активная мощность", "P", 0, 3, 60, 3, 1, false, 8, 0, 0, 5, 0.01, 0},  // 17
    {"Активная мощность по фазе 1", "P1", 0, 3, 63, 3, 1, false, 8, 0, 0, 5, 0.01, 0},  // 18
    {"Активная мощность по фазе 2", "P2", 0, 3, 66, 3, 1, false, 8, 0, 0, 5, 0.01, 0},  // 19
    {"Активная мощность по фазе 3", "P3", 0, 3, 69, 3, 1, false, 8, 0, 0, 5, 0.01, 0},  // 20
    {"Реактивная мощность", "Q", 0, 3, 72, 3, 1, false, 8, 4, 4, 5, 0.01, 0},  // 21
    {"Реактивная мощность по фазе 1", "Q1", 0, 3, 75, 3, 1, false, 8, 4, 4, 5, 0.01, 0},  // 22
    {"Реактивная мощность по фазе 2", "Q2", 0, 3, 78, 3, 1, false, 8, 4, 4, 5, 0.01, 0},  // 23
    {"Реактивная мощность по фазе 3", "Q3", 0, 3, 81, 3, 1, false, 8, 4, 4, 5, 0.01, 0},  // 24
    {"Полная мощность", "S", 0, 1, 84, 3, 1, false, 8, 8, 8, 5, 0.01, 0},  // 25
    {"Полная мощность по фазе 1", "S1", 0, 1, 87, 3, 1, false, 8, 8, 8, 5, 0.01, 0},  // 26
    {"Полная мощность по фазе 2", "S2", 0, 1, 90, 3, 1, false, 8, 8, 8, 5, 0.01, 0},  // 27
    {"Полная мощность по фазе 3", "S3", 0, 1, 93, 3, 1, false, 8, 8, 8, 5, 0.01, 0},  // 28
    {"Напряжение фазы 1", "U1", 0, 1, 96, 3, 1, false, 11, 0, 0, 5, 0.01, 0},  // 29
    {"Напряжение фазы 2", "U2", 0, 1, 99, 3, 1, false, 11, 0, 0, 5, 0.01, 0},  // 30
    {"Напряжение фазы 3", "U3", 0, 1, 102, 3, 1, false, 11, 0, 0, 5, 0.01, 0},  // 31
    {"Ток фазы 1", "I1", 0, 1, 105, 3, 1, false, 10, 0, 0, 5, 0.001, 0},  // 32
    {"Ток фазы 2", "I2", 0, 1, 108, 3, 1, false, 10, 0, 0, 5, 0.001, 0},  // 33
    {"Ток фазы 3", "I3", 0, 1, 111, 3, 1, false, 10, 0, 0, 5, 0.001, 0},  // 34
    {"Kоэффициент мощности", "K", 0, 1, 114, 3, 1, false, 1, 1, 1, 5, 0.001, 0},  // 35
    {"Kоэффициент мощности 1", "K1", 0, 1, 117, 3, 1, false, 1, 1, 1, 5, 0.001, 0},  // 36
    {"Kоэффициент мощности 2", "K2", 0, 1, 120, 3, 1, false, 1, 1, 1, 5, 0.001, 0},  // 37
    {"Kоэффициент мощности 3", "K3", 0, 1, 123, 3, 1, false, 1, 1, 1, 5, 0.001, 0},  // 38
    {"Частота сети", "f", 0, 1, 126, 3, 1, false, 13, 0, 0, 5, 0.01, 0},  // 39
};
// Меркурий 230ART with firmware above 1.5.2, reply data 130 bytes: a 5-byte
// status code, every later value one more byte on.
constexpr TParameterRow kMercury230ART2Rows[] = {
    {"Серийный номер", "SN", 3, 0, 0, 4, 1, false, 0, 0, 0, 3, 1.0, 0},  // 0
    {"Время", "Tm", 3, 0, 4, 3, 1, false, 0, 0, 0, 3, 1.0, 0},  // 1
    {"Дата", "Dt", 3, 0, 7, 4, 1, false, 0, 0, 0, 3, 1.0, 0},  // 2
    {"Адрес", "A", 3, 1, 11, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 3
    {"Код состояния", "KC", 3, 1, 12, 5, 1, false, 0, 0, 0, 20, 1.0, 0},  // 4
    {"Активная энергия", "A", 1, 1, 17, 4, 1, false, 2, 9, 9, 5, 0.001, 0},  // 5
    {"Реактивная энергия", "R", 1, 1, 21, 4, 1, false, 2, 13, 13, 5, 0.001, 0},  // 6
    {"Активная энергия, тариф 1", "A1", 1, 1, 25, 4, 1, false, 2, 9, 9, 5, 0.001, 0},  // 7
    {"Реактивная энергия, тариф 1", "R1", 1, 1, 29, 4, 1, false, 2, 13, 13, 5, 0.001, 0},  // 8
    {"Активная энергия, тариф 2", "A2", 1, 1, 33, 4, 1, false, 2, 9, 9, 5, 0.001, 0},  // 9
    {"Реактивная энергия, тариф 2", "R2", 1, 1, 37, 4, 1, false, 2, 13, 13, 5, 0.001, 0},  // 10
    {"Активная энергия, тариф 3", "A3", 1, 1, 41, 4, 1, false, 2, 9, 9, 5, 0.001, 0},  // 11
    {"Реактивная энергия, тариф 3", "R3", 1, 1, 45, 4, 1, false, 2, 13, 13, 5, 0.001, 0},  // 12
    {"Активная энергия, тариф 4", "A4", 1, 1, 49, 4, 1, false, 2, 9, 9, 5, 0.001, 0},  // 13
    {"Реактивная энергия, тариф 4", "R4", 1, 1, 53, 4, 1, false, 2, 13, 13, 5, 0.001, 0},  // 14
    {"Вариант исполнения", "V", 0, 1, 57, 3, 1, false, 0, 0, 0, 3, 1.0, 0},  // 15
    {"Код состояния тарификатора", "", 0, 1, 60, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 16
    {"Активная мощность", "P", 0, 3, 61, 3, 1, false, 8, 0, 0, 5, 0.01, 0},  // 17
    {"Активная мощность по фазе 1", "P1", 0, 3, 64, 3, 1, false, 8, 0, 0, 5, 0.01, 0},  // 18
    {"Активная мощность по фазе 2", "P2", 0, 3, 67, 3, 1, false, 8, 0, 0, 5, 0.01, 0},  // 19
    {"Активная мощность по фазе 3", "P3", 0, 3, 70, 3, 1, false, 8, 0, 0, 5, 0.01, 0},  // 20
    {"Реактивная мощность", "Q", 0, 3, 73, 3, 1, false, 8, 4, 4, 5, 0.01, 0},  // 21
    {"Реактивная мощность по фазе 1", "Q1", 0, 3, 76, 3, 1, false, 8, 4, 4, 5, 0.01, 0},  // 22
    {"Реактивная мощность по фазе 2", "Q2", 0, 3, 79, 3, 1, false, 8, 4, 4, 5, 0.01, 0},  // 23
    {"Реактивная мощность по фазе 3", "Q3", 0, 3, 82, 3, 1, false, 8, 4, 4, 5, 0.01, 0},  // 24
    {"Полная мощность", "S", 0, 1, 85, 3, 1, false, 8, 8, 8, 5, 0.01, 0},  // 25
    {"Полная мощность по фазе 1", "S1", 0, 1, 88, 3, 1, false, 8, 8, 8, 5, 0.01, 0},  // 26
    {"Полная мощность по фазе 2", "S2", 0, 1, 91, 3, 1, false, 8, 8, 8, 5, 0.01, 0},  // 27
    {"Полная мощность по фазе 3", "S3", 0, 1, 94, 3, 1, false, 8, 8, 8, 5, 0.01, 0},  // 28
    {"Напряжение фазы 1", "U1", 0, 1, 97, 3, 1, false, 11, 0, 0, 5, 0.01, 0},  // 29
    {"Напряжение фазы 2", "U2", 0, 1, 100, 3, 1, false, 11, 0, 0, 5, 0.01, 0},  // 30
    {"Напряжение фазы 3", "U3", 0, 1, 103, 3, 1, false, 11, 0, 0, 5, 0.01, 0},  // 31
    {"Ток фазы 1", "I1", 0, 1, 106, 3, 1, false, 10, 0, 0, 5, 0.001, 0},  // 32
    {"Ток фазы 2", "I2", 0, 1, 109, 3, 1, false, 10, 0, 0, 5, 0.001, 0},  // 33
    {"Ток фазы 3", "I3", 0, 1, 112, 3, 1, false, 10, 0, 0, 5, 0.001, 0},  // 34
    {"Kоэффициент мощности", "K", 0, 1, 115, 3, 1, false, 1, 1, 1, 5, 0.001, 0},  // 35
    {"Kоэффициент мощности 1", "K1", 0, 1, 118, 3, 1, false, 1, 1, 1, 5, 0.001, 0},  // 36
    {"Kоэффициент мощности 2", "K2", 0, 1, 121, 3, 1, false, 1, 1, 1, 5, 0.001, 0},  // 37
    {"Kоэффициент мощности 3", "K3", 0, 1, 124, 3, 1, false, 1, 1, 1, 5, 0.001, 0},  // 38
    {"Частота сети", "f", 0, 1, 127, 3, 1, false, 13, 0, 0, 5, 0.01, 0},  // 39
};
// Both ART tables fetch time and date together.
constexpr uint8_t kMercury230ARTGroups[] = {1,  2,  2,  3,  4,  5,  5,  6,  6,  7,  7,  8,  8,  9,
                                            9,  10, 11, 12, 12, 12, 12, 13, 13, 13, 13, 14, 14, 14,
                                            14, 15, 15, 15, 16, 16, 16, 17, 17, 17, 17, 18};

// Bytes of the 200 line's meter address, from settings byte 0 on.
constexpr TSettingsField kMercuryAddress{0, 6, kFormatUnsignedLE};
// Eight bytes for the 200.02 against the 200's six, both from settings byte 0 and least
// significant first.
constexpr TSettingsField kMercury200MAddress{0, 8, kFormatUnsignedLE};

// Where the 230 line keeps its password: settings bytes 4-9.
constexpr size_t kMercury230PasswordByte = 4;
// Twelve hex digits make the six password bytes, 4 to 9.
constexpr size_t kMercury230PasswordDigits = 12;

// The request of "Тариф суммарный" and the four tariffs it is summed from.
constexpr int kTotalParameter = 6;
// Indexes 2 to 5 of kMercuryRows, both ends included, are tariffs 1 to 4; the total at index 6
// follows them.
constexpr int kMercuryFirstTariff = 2;
constexpr int kMercuryLastTariff = 5;

}  // namespace

TMercury::TMercury(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. Меркурий 200";
  SetParameters(kMercuryRows);
  // PollAttempts 30 is set only here among the meters in this file; the 230 base's poll estimate
  // multiplies by whatever PollAttempts its adapter holds.
  PollTimeout = 6;
  PollAttempts = 30;
  SpeedCode = 3;
  // The Address byte is zeroed and meter address 1 goes into settings bytes 0-5 instead.
  // StoreAddress is used rather than SetAddress, so construction makes no UpdateCaption call.
  Address = 0;
  StoreAddress(1);
}

// The returned groups line up with kMercuryRows index for index; BuildRequestMask relies on this
// when it reads entries 2 to 5.
std::string TMercury::RequestGroups() const { return GroupsOf(kMercuryGroups); }

// This reads the same six-byte field StoreAddress writes; the Address byte plays no part in it.
int32_t TMercury::ReadAddress() const { return ReadSettingsField(*this, kMercuryAddress); }
void TMercury::StoreAddress(int32_t AValue) { WriteSettingsField(*this, kMercuryAddress, AValue); }

void TMercury::SetAddress(int32_t AValue) {
  // The field is stored first, so UpdateCaption sees the new address when it runs.
  StoreAddress(AValue);
  UpdateCaption();
}

// Starts from the series mask for the selected rows. When the total (bit 6) is selected, it also
// sets the group bits of tariff rows 2 to 5. Example: with only the total selected (ASelection =
// 0x40), the loop sets groups 0, 1, 2 and 3 from kMercuryGroups, so all four tariffs are requested
// along with it.
std::string TMercury::BuildRequestMask(uint64_t ASelection) const {
  std::string mask = TZem73002SeriesAdapter::BuildRequestMask(ASelection);
  // Without the total selected, the series mask comes back unchanged.
  if (!((ASelection >> kTotalParameter) & 1)) return mask;
  // The groups are read through RequestGroups, one entry per row, so index p names row p's group.
  const std::string groups = RequestGroups();
  for (int p = kMercuryFirstTariff; p <= kMercuryLastTariff; ++p) {
    // Each entry is a group number held in a char; the cast to uint8_t keeps it in 0 to 255 before
    // it picks a mask bit.
    SetRequestGroupBit(mask, static_cast<uint8_t>(groups[static_cast<size_t>(p)]));
  }
  return mask;
}

// As with the 200, the Address byte is zeroed. Unlike the 200, no address is stored into the
// settings block and PollAttempts is not set here.
TMercury200M::TMercury200M(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. Меркурий 200.02";
  SetParameters(kMercury200MRows);
  PollTimeout = 10;
  SpeedCode = 3;
  Address = 0;
}

// The four tariffs and the total of the 200.02 all fall in group 2.
std::string TMercury200M::RequestGroups() const { return GroupsOf(kMercury200MGroups); }

// Same pattern as the 200 over eight bytes from settings byte 0; SetAddress adds the UpdateCaption
// call after storing.
int32_t TMercury200M::ReadAddress() const { return ReadSettingsField(*this, kMercury200MAddress); }
void TMercury200M::StoreAddress(int32_t AValue) { WriteSettingsField(*this, kMercury200MAddress, AValue); }

void TMercury200M::SetAddress(int32_t AValue) {
  StoreAddress(AValue);
  UpdateCaption();
}

// Only the caption, rows and poll timeout 20 are set; the speed code and the rest stay as the base
// constructor left them.
TMercury200W::TMercury200W(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. Меркурий 200.02W";
  SetParameters(kMercury200WRows);
  PollTimeout = 20;
}

// The table has 33 entries for the 33 rows, so entry n is row n's group.
std::string TMercury200W::RequestGroups() const { return GroupsOf(kMercury200WGroups); }

// Sets poll timeout 6 and speed code 3, then writes kDefaultPassword through SetPassword, whose
// result is not checked here.
TMercury230Base::TMercury230Base(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  PollTimeout = 6;
  SpeedCode = 3;
  SetPassword(kDefaultPassword);
}

uint32_t TMercury230Base::PollTimeEstimate(uint64_t ASelection) const {
  // The extra term is computed in 64 bits: with PollTimeout 6 and PollAttempts 3 it is 2 × 6 × 3 ×
  // 50 = 1800, added to the series estimate.
  const uint64_t extra = 2 * static_cast<uint64_t>(PollTimeout) * PollAttempts * 50;
  const uint64_t ms = TZem73002SeriesAdapter::PollTimeEstimate(ASelection) + extra;
  // A sum above 32 bits is clamped to the largest uint32_t instead of wrapping.
  return static_cast<uint32_t>(std::min<uint64_t>(ms, std::numeric_limits<uint32_t>::max()));
}

bool TMercury230Base::SetPassword(std::string_view AText) {
  // A text shorter than 12 characters is refused, and any characters past the twelfth are ignored.
  if (AText.size() < kMercury230PasswordDigits) return false;
  const std::string_view digits = AText.substr(0, kMercury230PasswordDigits);
  // Each of the 12 characters must pass IsHexDigit. The function returns false before any settings
  // byte is written, so a refused password leaves bytes 4-9 as they were.
  if (!std::all_of(digits.begin(), digits.end(), IsHexDigit)) return false;
  // Byte by byte, so the settings text keeps its upper-case digits.
  for (size_t i = 0; i < kMercury230PasswordDigits; i += 2) {
    // Digit pairs starting at 0, 2, …, 10 go to settings bytes 4 to 9 in order: "0A1B2C3D4E5F"
    // puts the pair 0A into byte 4 and 5F into byte 9.
    SetSettingsByte(kMercury230PasswordByte + i / 2, static_cast<uint8_t>(HexPairValue(digits, i)));
  }
  // All six bytes have been written by the time true is returned.
  return true;
}

// Sets only the caption and the 40 rows of kMercury230ARRows, whose group table starts with the
// serial number and manufacture date together in group 1.
TMercury230::TMercury230(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. Меркурий 230AR";
  SetParameters(kMercury230ARRows);
}

std::string TMercury230::RequestGroups() const { return GroupsOf(kMercury230ARGroups); }

TMercury230ART::TMercury230ART(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. Меркурий 230ART";
  SetParameters(kMercury230ARTRows);
}

// The ART table shares the AR group layout except that the serial number is alone in group 1 and
// time and date share group 2.
std::string TMercury230ART::RequestGroups() const { return GroupsOf(kMercury230ARTGroups); }

// ART2 differs from ART only in its caption and rows: the 5-byte status shifts each later offset
// by one, but row order and count stay the same.
TMercury230ART2::TMercury230ART2(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. Меркурий 230ART(V>1.5.2)";
  SetParameters(kMercury230ART2Rows);
}

// The same kMercury230ARTGroups fits here because ART2's 40 rows keep ART's order; only their
// offsets differ.
std::string TMercury230ART2::RequestGroups() const { return GroupsOf(kMercury230ARTGroups); }

}  // namespace zem
