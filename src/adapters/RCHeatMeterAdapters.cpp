/*
 * Defines the adapters for Multical III C, D and E, Multical 401, Dymetic 4412, Малахит ТС8, Взлет
 * ТСРВ-010М and ECL Comfort 300. Each constructor names the device and loads its row table, where
 * every row places one value in the reply by offset and size. Where a device differs from the
 * base, the constructor also sets poll timeout, attempts, speed code and line format.
 * RequestGroups gives the request plan: most devices pass a parallel group table to GroupsOf,
 * while ECL Comfort 300 and Взлет use OwnGroups, one group per row. Among these, only Dymetic 4412
 * reads and writes its address in the settings block instead of the Address byte.
 */
#include "adapters/RCHeatMeterAdapters.h"

#include <iterator>

#include "adapters/SettingsFields.h"

namespace zem {

namespace {


// {Caption, Code, Kind, Format, Offset, Size, SettingFlag, Selected,
//  MeasureGroup, MeasureUnit, MeasureUnit2, DisplayFormat, Scale, Range}

// Rows 20-22 come in the meter's order T1, T3, T2. "III", "FF-GG" and
// "MC-3" are Latin; the Т of the temperatures and the А, Б of the
// electricity meter inputs are Cyrillic.
constexpr TParameterRow kMultical3CRows[] = {
    {"Серийный номер", "SN", 3, 0, 0, 3, 1, false, 0, 0, 0, 3, 1.0, 0},  // 1
    {"Код программы", "Pr", 3, 0, 3, 3, 1, false, 0, 0, 0, 3, 1.0, 0},  // 2
    {"Код конфигурации FF-GG", "C ", 3, 0, 6, 2, 1, false, 0, 0, 0, 3, 1.0, 0},  // 3
    {"Дата", "Dt", 3, 0, 8, 3, 0, false, 0, 0, 0, 3, 1.0, 0},  // 4
    {"Время", "Tm", 3, 0, 11, 3, 0, false, 0, 0, 0, 3, 1.0, 0},  // 5
    {"Наработка", "H ", 3, 0, 14, 3, 0, false, 0, 0, 0, 5, 1.0, 0},  // 6
    {"Неисправности", "Dm", 3, 0, 17, 3, 0, false, 0, 0, 0, 3, 1.0, 0},  // 7
    {"Энергия", "E ", 1, 0, 20, 4, 0, false, 2, 0, 3, 5, 1.0, 0},  // 8
    {"Энергия охл.", "Ec", 1, 0, 24, 4, 0, false, 2, 0, 3, 5, 1.0, 0},  // 9
    {"Объем под.", "V1", 1, 0, 28, 4, 0, false, 3, 0, 0, 5, 1.0, 0},  // 10
    {"Объем обр.", "V2", 1, 0, 32, 4, 0, false, 3, 0, 0, 5, 1.0, 0},  // 11
    {"Масса под.", "M1", 1, 0, 36, 4, 0, false, 4, 0, 1, 5, 1.0, 0},  // 12
    {"Масса обр.", "M2", 1, 0, 40, 4, 0, false, 4, 0, 1, 5, 1.0, 0},  // 13
    {"Расход под.", "F1", 1, 0, 44, 4, 0, false, 6, 0, 1, 5, 1.0, 0},  // 14
    {"Расход обр.", "F2", 1, 0, 48, 4, 0, false, 6, 0, 1, 5, 1.0, 0},  // 15
    {"Давление под.", "p1", 1, 0, 52, 2, 0, false, 7, 0, 2, 5, 0.01, 0},  // 16
    {"Давление обр.", "p2", 1, 0, 54, 2, 0, false, 7, 0, 2, 5, 0.01, 0},  // 17
    {"Эл. сч. А", "Va", 1, 0, 56, 4, 0, false, 3, 0, 0, 5, 1.0, 0},  // 18
    {"Эл. сч. Б", "Vb", 1, 0, 60, 4, 0, false, 3, 0, 0, 5, 1.0, 0},  // 19
    {"Т1", "t1", 0, 0, 64, 3, 0, false, 5, 0, 0, 5, 0.01, 0},  // 20
    {"Т3", "t3", 0, 0, 67, 3, 0, false, 5, 0, 0, 5, 0.01, 0},  // 21
    {"Т2", "t2", 0, 0, 70, 3, 0, false, 5, 0, 0, 5, 0.01, 0},  // 22
    {"Код ошибки MC-3", "Er", 3, 1, 73, 2, 0, false, 0, 0, 0, 3, 1.0, 0},  // 23
};
// Temperatures are signed counts of 1/128 degree.
constexpr TParameterRow kECLComfort300Rows[] = {
    {"Версия", "", 3, 0, 0, 2, 0, false, 0, 0, 0, 3, 1.0, 0},  // 1
    {"Режим 1", "", 0, 1, 2, 1, 0, false, 0, 0, 0, 3, 1.0, 0},  // 2
    {"Режим 2", "", 0, 1, 3, 1, 0, false, 0, 0, 0, 3, 1.0, 0},  // 3
    {"Датчик 1", "", 0, 3, 4, 2, 0, false, 0, 0, 0, 5, 0.0078125, 0},  // 4
    {"Датчик 2", "", 0, 3, 6, 2, 0, false, 0, 0, 0, 5, 0.0078125, 0},  // 5
    {"Датчик 3", "", 0, 3, 8, 2, 0, false, 0, 0, 0, 5, 0.0078125, 0},  // 6
    {"Датчик 4", "", 0, 3, 10, 2, 0, false, 0, 0, 0, 5, 0.0078125, 0},  // 7
    {"Датчик 5", "", 0, 3, 12, 2, 0, false, 0, 0, 0, 5, 0.0078125, 0},  // 8
    {"Датчик 6", "", 0, 3, 14, 2, 0, false, 0, 0, 0, 5, 0.0078125, 0},  // 9
    {"Тп1", "", 0, 3, 16, 2, 0, false, 5, 0, 0, 5, 0.0078125, 0},  // 10
    {"Тп2", "", 0, 3, 18, 2, 0, false, 5, 0, 0, 5, 0.0078125, 0},  // 11
    {"То1", "", 0, 3, 20, 2, 0, false, 5, 0, 0, 5, 0.0078125, 0},  // 12
    {"То2", "", 0, 3, 22, 2, 0, false, 5, 0, 0, 5, 0.0078125, 0},  // 13
    {"Тк1", "", 0, 3, 24, 2, 0, false, 5, 0, 0, 5, 0.0078125, 0},  // 14
    {"Тк2", "", 0, 3, 26, 2, 0, false, 5, 0, 0, 5, 0.0078125, 0},  // 15
    {"Тн", "", 0, 3, 28, 2, 0, false, 5, 0, 0, 5, 0.0078125, 0},  // 16
};
// Rows 7-26: five channel blocks of 20 bytes.
constexpr TParameterRow kVzljotTSRVRows[] = {
    {"Дата", "", 3, 0, 0, 3, 0, false, 14, 0, 0, 3, 1.0, 0},  // 1
    {"Время", "", 3, 0, 3, 3, 0, false, 14, 0, 0, 3, 1.0, 0},  // 2
    {"Сер.номер", "", 3, 0, 6, 4, 0, false, 0, 0, 0, 3, 1.0, 0},  // 3
    {"Режим", "", 3, 1, 10, 1, 0, false, 0, 0, 0, 3, 1.0, 0},  // 4
    {"НС", "", 3, 1, 11, 4, 0, false, 0, 0, 0, 19, 1.0, 0},  // 5
    {"Ошибки", "", 3, 1, 15, 2, 0, false, 0, 0, 0, 3, 1.0, 0},  // 6
    {"Объем 1", "", 1, 2, 17, 6, 0, false, 3, 0, 0, 5, 1.0, 0},  // 7
    {"Расход 1", "", 0, 2, 23, 6, 0, false, 6, 0, 0, 5, 1.0, 0},  // 8
    {"Температура 1", "", 0, 2, 29, 4, 0, false, 5, 0, 0, 5, 1.0, 0},  // 9
    {"Давление 1", "", 0, 2, 33, 4, 0, false, 7, 2, 0, 5, 1.0, 0},  // 10
    {"Объем 2", "", 1, 2, 37, 6, 0, false, 3, 0, 0, 5, 1.0, 0},  // 11
    {"Расход 2", "", 0, 2, 43, 6, 0, false, 6, 0, 0, 5, 1.0, 0},  // 12
    {"Температура 2", "", 0, 2, 49, 4, 0, false, 5, 0, 0, 5, 1.0, 0},  // 13
    {"Давление 2", "", 0, 2, 53, 4, 0, false, 7, 2, 0, 5, 1.0, 0},  // 14
    {"Объем 3", "", 1, 2, 57, 6, 0, false, 3, 0, 0, 5, 1.0, 0},  // 15
    {"Расход 3", "", 0, 2, 63, 6, 0, false, 6, 0, 0, 5, 1.0, 0},  // 16
    {"Температура 3", "", 0, 2, 69, 4, 0, false, 5, 0, 0, 5, 1.0, 0},  // 17
    {"Давление 3", "", 0, 2, 73, 4, 0, false, 7, 2, 0, 5, 1.0, 0},  // 18
    {"Объем 4", "", 1, 2, 77, 6, 0, false, 3, 0, 0, 5, 1.0, 0},  // 19
    {"Расход 4", "", 0, 2, 83, 6, 0, false, 6, 0, 0, 5, 1.0, 0},  // 20
    {"Температура 4", "", 0, 2, 89, 4, 0, false, 5, 0, 0, 5, 1.0, 0},  // 21
    {"Давление 4", "", 0, 2, 93, 4, 0, false, 7, 2, 0, 5, 1.0, 0},  // 22
    {"Объем 5", "", 1, 2, 97, 6, 0, false, 3, 0, 0, 5, 1.0, 0},  // 23
    {"Расход 5", "", 0, 2, 103, 6, 0, false, 6, 0, 0, 5, 1.0, 0},  // 24
    {"Температура 5", "", 0, 2, 109, 4, 0, false, 5, 0, 0, 5, 1.0, 0},  // 25
    {"Давление 5", "", 0, 2, 113, 4, 0, false, 7, 2, 0, 5, 1.0, 0},  // 26
    {"Энергия 1", "", 1, 2, 117, 6, 0, false, 0, 0, 0, 5, 1.0, 0},  // 27
    {"Энергия 2", "", 1, 2, 123, 6, 0, false, 0, 0, 0, 5, 1.0, 0},  // 28
    {"Энергия 3", "", 1, 2, 129, 6, 0, false, 0, 0, 0, 5, 1.0, 0},  // 29
    {"Энергия 4", "", 1, 2, 135, 6, 0, false, 0, 0, 0, 5, 1.0, 0},  // 30
    {"Мощность 1", "", 0, 2, 141, 6, 0, false, 0, 0, 0, 5, 1.0, 0},  // 31
    {"Мощность 2", "", 0, 2, 147, 6, 0, false, 0, 0, 0, 5, 1.0, 0},  // 32
    {"Мощность 3", "", 0, 2, 153, 6, 0, false, 0, 0, 0, 5, 1.0, 0},  // 33
    {"Мощность 4", "", 0, 2, 159, 6, 0, false, 0, 0, 0, 5, 1.0, 0},  // 34
    {"Работа 1", "", 1, 2, 165, 6, 0, false, 14, 1, 0, 5, 1.0, 0},  // 35
    {"Работа 2", "", 1, 2, 171, 6, 0, false, 14, 1, 0, 5, 1.0, 0},  // 36
    {"Простой 1", "", 1, 2, 177, 6, 0, false, 14, 1, 0, 5, 1.0, 0},  // 37
    {"Простой 2", "", 1, 2, 183, 6, 0, false, 14, 1, 0, 5, 1.0, 0},  // 38
};
// The first three rows match Multical III C, but the reply is 46 bytes. There is no time row, only
// one volume and one flow, and only two temperatures (t1 and t3) instead of three.
constexpr TParameterRow kMultical401DRows[] = {
    {"Серийный номер", "SN", 3, 0, 0, 3, 1, false, 0, 0, 0, 3, 1.0, 0},  // 1
    {"Код программы", "Pr", 3, 0, 3, 3, 1, false, 0, 0, 0, 3, 1.0, 0},  // 2
    {"Код конфигурации FF-GG", "C ", 3, 0, 6, 2, 1, false, 0, 0, 0, 3, 1.0, 0},  // 3
    {"Дата", "Dt", 3, 0, 8, 3, 0, false, 0, 0, 0, 3, 1.0, 0},  // 4
    {"Наработка", "H ", 3, 0, 11, 3, 0, false, 14, 2, 0, 5, 1.0, 0},  // 5
    {"Энергия", "E ", 1, 0, 14, 4, 0, false, 2, 0, 3, 5, 1.0, 0},  // 6
    {"Объем", "V1", 1, 0, 18, 4, 0, false, 3, 0, 0, 5, 1.0, 0},  // 7
    {"Мощность", "M1", 0, 0, 22, 4, 0, false, 8, 0, 1, 5, 1.0, 0},  // 8
    {"Расход", "F1", 1, 0, 26, 4, 0, false, 6, 0, 1, 5, 1.0, 0},  // 9
    {"Эл. сч. А", "Va", 1, 0, 30, 4, 0, false, 3, 0, 0, 5, 1.0, 0},  // 10
    {"Эл. сч. Б", "Vb", 1, 0, 34, 4, 0, false, 3, 0, 0, 5, 1.0, 0},  // 11
    {"Температура под.", "t1", 0, 0, 38, 3, 0, false, 5, 0, 0, 5, 0.01, 0},  // 12
    {"Температура обр.", "t3", 0, 0, 41, 3, 0, false, 5, 0, 0, 5, 0.01, 0},  // 13
    {"Код ошибки", "Er", 3, 1, 44, 2, 0, false, 0, 0, 0, 3, 1.0, 0},  // 14
};
// Serial, time and date take 4+3+3 bytes. The measured values are 5-byte fields of Format 2 from
// offset 10, with the two 4-byte running-time rows (Format 1, Scale 10) between the masses and the
// flows. The reply totals 77 bytes.
constexpr TParameterRow kDymetic4412DRows[] = {
    {"Серийный номер", "SN", 3, 0, 0, 4, 1, false, 0, 0, 0, 3, 1.0, 0},  // 1
    {"Время", "Tm", 3, 0, 4, 3, 0, false, 0, 0, 0, 3, 1.0, 0},  // 2
    {"Дата", "Dt", 3, 0, 7, 3, 0, false, 0, 0, 0, 3, 1.0, 0},  // 3
    {"Энергия", "E ", 1, 2, 10, 5, 0, false, 2, 0, 3, 5, 1.0, 0},  // 4
    {"Объем по подающей", "V1", 1, 2, 15, 5, 0, false, 3, 0, 0, 5, 1.0, 0},  // 5
    {"Объем по обратной", "V2", 1, 2, 20, 5, 0, false, 3, 0, 0, 5, 1.0, 0},  // 6
    {"Температура под.", "t1", 0, 2, 25, 5, 0, false, 5, 0, 0, 5, 1.0, 0},  // 7
    {"Температура обр.", "t2", 0, 2, 30, 5, 0, false, 5, 0, 0, 5, 1.0, 0},  // 8
    {"Давление под.", "p1", 0, 2, 35, 5, 0, false, 7, 0, 2, 5, 1.0, 0},  // 9
    {"Давление обр.", "p2", 0, 2, 40, 5, 0, false, 7, 0, 2, 5, 1.0, 0},  // 10
    {"Масса под.", "M1", 1, 2, 45, 5, 0, false, 4, 0, 1, 5, 1.0, 0},  // 11
    {"Масса обр.", "M2", 1, 2, 50, 5, 0, false, 4, 0, 1, 5, 1.0, 0},  // 12
    {"Время наработки", "H ", 3, 1, 55, 4, 0, false, 14, 0, 0, 5, 10.0, 0},  // 13
    {"Время наработки в норм. режиме", "Hn", 3, 1, 59, 4, 0, false, 14, 0, 0, 5, 10.0, 0},  // 14
    {"Расход под.", "F1", 1, 2, 63, 5, 0, false, 6, 0, 1, 5, 1.0, 0},  // 15
    {"Расход обр.", "F2", 1, 2, 68, 5, 0, false, 6, 0, 1, 5, 1.0, 0},  // 16
    {"Статус", "St", 3, 1, 73, 4, 0, false, 0, 0, 0, 3, 1.0, 0},  // 17
};
// Rows 4-39: three system blocks of 54 bytes. Only the first system's
// type (row 4) lies within the settings block.
constexpr TParameterRow kMalahitTC8Rows[] = {
    {"Серийный номер", "SN", 3, 1, 0, 2, 1, false, 0, 0, 0, 3, 1.0, 0},  // 1
    {"Дата", "Dt", 3, 0, 2, 3, 0, false, 0, 0, 0, 3, 1.0, 0},  // 2
    {"Время", "Tm", 3, 0, 5, 2, 0, false, 0, 0, 0, 3, 1.0, 0},  // 3
    {"Тип 1", "", 3, 1, 7, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 4
    {"Энергия 1", "", 1, 2, 8, 5, 0, false, 2, 0, 3, 5, 1.0, 0},  // 5
    {"Масса 11", "", 1, 2, 13, 5, 0, false, 4, 0, 1, 5, 1.0, 0},  // 6
    {"Масса 12", "", 1, 2, 18, 5, 0, false, 4, 0, 1, 5, 1.0, 0},  // 7
    {"Температура 11", "", 0, 2, 23, 5, 0, false, 5, 0, 0, 5, 1.0, 0},  // 8
    {"Температура 12", "", 0, 2, 28, 5, 0, false, 5, 0, 0, 5, 1.0, 0},  // 9
    {"Давление 11", "", 0, 2, 33, 5, 0, false, 7, 0, 2, 5, 1.0, 0},  // 10
    {"Давление 12", "", 0, 2, 38, 5, 0, false, 7, 0, 2, 5, 1.0, 0},  // 11
    {"Расход 11", "", 0, 2, 43, 5, 0, false, 6, 3, 3, 5, 1.0, 0},  // 12
    {"Расход 12", "", 0, 2, 48, 5, 0, false, 6, 3, 3, 5, 1.0, 0},  // 13
    {"Время наработки 1", "", 1, 1, 53, 4, 0, false, 14, 0, 0, 3, 1.0, 0},  // 14
    {"Статус 1", "", 3, 1, 57, 4, 0, false, 0, 0, 0, 3, 1.0, 0},  // 15
    {"Тип 2", "", 3, 1, 61, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 16
    {"Энергия 2", "", 1, 2, 62, 5, 0, false, 2, 0, 3, 5, 1.0, 0},  // 17
    {"Масса 21", "", 1, 2, 67, 5, 0, false, 4, 0, 1, 5, 1.0, 0},  // 18
    {"Масса 22", "", 1, 2, 72, 5, 0, false, 4, 0, 1, 5, 1.0, 0},  // 19
    {"Температура 21", "", 0, 2, 77, 5, 0, false, 5, 0, 0, 5, 1.0, 0},  // 20
    {"Температура 22", "", 0, 2, 82, 5, 0, false, 5, 0, 0, 5, 1.0, 0},  // 21
    {"Давление 21", "", 0, 2, 87, 5, 0, false, 7, 0, 2, 5, 1.0, 0},  // 22
    {"Давление 22", "", 0, 2, 92, 5, 0, false, 7, 0, 2, 5, 1.0, 0},  // 23
    {"Расход 21", "", 0, 2, 97, 5, 0, false, 6, 3, 3, 5, 1.0, 0},  // 24
    {"Расход 22", "", 0, 2, 102, 5, 0, false, 6, 3, 3, 5, 1.0, 0},  // 25
    {"Время наработки 2", "", 1, 1, 107, 4, 0, false, 14, 0, 0, 3, 1.0, 0},  // 26
    {"Статус 2", "", 3, 1, 111, 4, 0, false, 0, 0, 0, 3, 1.0, 0},  // 27
    {"Тип 3", "", 3, 1, 115, 1, 1, false, 0, 0, 0, 3, 1.0, 0},  // 28
    {"Энергия 3", "", 1, 2, 116, 5, 0, false, 2, 0, 3, 5, 1.0, 0},  // 29
    {"Масса 31", "", 1, 2, 121, 5, 0, false, 4, 0, 1, 5, 1.0, 0},  // 30
    {"Масса 32", "", 1, 2, 126, 5, 0, false, 4, 0, 1, 5, 1.0, 0},  // 31
    {"Температура 31", "", 0, 2, 131, 5, 0, false, 5, 0, 0, 5, 1.0, 0},  // 32
    {"Температура 32", "", 0, 2, 136, 5, 0, false, 5, 0, 0, 5, 1.0, 0},  // 33
    {"Давление 31", "", 0, 2, 141, 5, 0, false, 7, 0, 2, 5, 1.0, 0},  // 34
    {"Давление 32", "", 0, 2, 146, 5, 0, false, 7, 0, 2, 5, 1.0, 0},  // 35
    {"Расход 31", "", 0, 2, 151, 5, 0, false, 6, 3, 3, 5, 1.0, 0},  // 36
    {"Расход 32", "", 0, 2, 156, 5, 0, false, 6, 3, 3, 5, 1.0, 0},  // 37
    {"Время наработки 3", "", 1, 1, 161, 4, 0, false, 14, 0, 0, 3, 1.0, 0},  // 38
    {"Статус 3", "", 3, 1, 165, 4, 0, false, 0, 0, 0, 3, 1.0, 0},  // 39
};

// Group numbers do not follow table order. Rows 1-7 (serial to faults) are in group 2, and rows
// 8-15 (energies, volumes, masses, flows) are in group 0. Both pressures (16-17) are in group 1,
// the electricity inputs А and Б (18-19) go back to group 0, the three temperatures (20-22) join
// group 1, and the error code (23) is alone in group 3.
constexpr uint8_t kMultical3CGroups[] = {2, 2, 2, 2, 2, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 1, 1, 3};
// Rows 1-4 (serial, program, configuration, date) are in group 0, and rows 5-9 (running time to
// flow) are in group 1. The electricity inputs А and Б (rows 10-11) return to group 0, and both
// temperatures and the error code (12-14) are in group 1.
constexpr uint8_t kMultical401DGroups[] = {0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1};
// The serial number is in group 0, time and date in group 1, and every measured value and status
// row (4-17) in group 2.
constexpr uint8_t kDymetic4412DGroups[] = {0, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
// The serial number is in group 2, and date and time are in group 3. Each of the three 12-row
// system blocks repeats one pattern: type, energy, masses, temperatures and pressures in group 0,
// the two flows in group 1, running time in group 0 and status in group 1. For example, rows 24-25
// (flows 21 and 22) are in group 1.
constexpr uint8_t kMalahitTC8Groups[] = {2, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 0, 0, 0, 0, 0,
                                         0, 0, 0, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1};
// Each group table must hold exactly one entry per row; a row added without its group entry fails
// to compile. ECL Comfort 300 and Взлет need no check because OwnGroups takes its count from the
// row table itself.
static_assert(std::size(kMultical3CGroups) == std::size(kMultical3CRows));
static_assert(std::size(kMultical401DGroups) == std::size(kMultical401DRows));
static_assert(std::size(kDymetic4412DGroups) == std::size(kDymetic4412DRows));
static_assert(std::size(kMalahitTC8Groups) == std::size(kMalahitTC8Rows));

// Row n in group n-1.
std::string OwnGroups(size_t ACount) {
  // Byte i holds group number i, so each row is requested alone. For example, ACount 3 gives the
  // bytes 00 01 02, and the 38 Взлет rows give groups 0 to 37.
  std::string groups;
  for (size_t i = 0; i < ACount; ++i) groups.push_back(static_cast<char>(i));
  return groups;
}

// Settings bytes 0-1, unsigned, least significant first, so the address ranges from 0 to 65535.
constexpr TSettingsField kDymeticAddress{0, 2, kFormatUnsignedLE};

}  // namespace

TMultical3CAdapter::TMultical3CAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Multical-III C";
  SetParameters(kMultical3CRows);
  // SpeedCode is not set, so it keeps the base value. Multical III D and E inherit these rows,
  // groups and poll values unchanged.
  PollTimeout = 120;
  PollAttempts = 5;
  LineFormat = 3;
}

std::string TMultical3CAdapter::RequestGroups() const { return GroupsOf(kMultical3CGroups); }

// The TMultical3CAdapter base constructor has already loaded the Multical III C rows and poll
// values, and RequestGroups is inherited as well. Only the name is replaced.
TMultical3DAdapter::TMultical3DAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Multical-III D";
}

// Like the D variant, this differs from Multical III C in its name only.
TMultical3EAdapter::TMultical3EAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Multical-III E";
}

TECLComfort300::TECLComfort300(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "ECL Comfort 300";
  SetParameters(kECLComfort300Rows);
  SpeedCode = 8;
  PollTimeout = 4;
  LineFormat = 1;
}

// 16 rows give groups 0 to 15, one request for each value.
std::string TECLComfort300::RequestGroups() const { return OwnGroups(std::size(kECLComfort300Rows)); }

TVzljotTSRV::TVzljotTSRV(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Взлет ТСРВ-010М";
  SetParameters(kVzljotTSRVRows);
  SpeedCode = 4;
  PollTimeout = 12;
  LineFormat = 1;
}

std::string TVzljotTSRV::RequestGroups() const { return OwnGroups(std::size(kVzljotTSRVRows)); }

TMultical401DAdapter::TMultical401DAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Multical-401";
  SetParameters(kMultical401DRows);
  // Same poll values as Multical III C: timeout 120, five attempts and line format 3, with
  // SpeedCode left at the base value.
  PollTimeout = 120;
  PollAttempts = 5;
  LineFormat = 3;
}

std::string TMultical401DAdapter::RequestGroups() const { return GroupsOf(kMultical401DGroups); }

TDymetic4412DAdapter::TDymetic4412DAdapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Dymetic 4412";
  SetParameters(kDymetic4412DRows);
  SpeedCode = 8;
  PollTimeout = 44;
  PollAttempts = 3;
  LineFormat = 1;
}

std::string TDymetic4412DAdapter::RequestGroups() const { return GroupsOf(kDymetic4412DGroups); }

int32_t TDymetic4412DAdapter::GetAddress() const {
  // Reads the same two bytes that hold the low half of the serial-number setting.
  return ReadSettingsField(*this, kDymeticAddress);
}

void TDymetic4412DAdapter::SetAddress(int32_t AAddress) {
  // For example, address 1234 (0x04D2) is stored as D2 04 in settings bytes 0-1, which also
  // rewrites the low half of the serial-number setting. UpdateCaption runs after the bytes change,
  // and the Address byte is left as it is.
  WriteSettingsField(*this, kDymeticAddress, AAddress);
  UpdateCaption();
}

TMalahitTC8Adapter::TMalahitTC8Adapter(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Малахит ТС8";
  SetParameters(kMalahitTC8Rows);
  SpeedCode = 5;
  PollTimeout = 12;
  PollAttempts = 3;
  LineFormat = 1;
}

// The three systems share one group pattern, so groups 0 to 3 cover all 39 rows.
std::string TMalahitTC8Adapter::RequestGroups() const { return GroupsOf(kMalahitTC8Groups); }

}  // namespace zem
