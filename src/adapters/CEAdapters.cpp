/*
 * Describes the CE102 meter, the CE303, CE301 and three CE304 views, and the day, month and slice
 * archive records as tables of parameter rows, each paired with a request-group table. Every
 * constructor except the two Month ones sets the adapter's name, installs its rows with
 * SetParameters and sets SpeedCode. Each RequestGroups hands the matching group table to GroupsOf;
 * every group table has one entry per row of its rows table, in the same order. The CE102 reads
 * and writes its meter address as a two-byte binary settings field. The archive password is six
 * Windows-1251 bytes in settings bytes 8-13, written by TCE30XBaseArch's constructor over what the
 * line's constructor left there.
 */
#include "adapters/CEAdapters.h"

#include "adapters/SettingsFields.h"
#include "platform/CodePage.h"

namespace zem {

namespace {

// The CE102 keeps its address as a two-byte binary number.
// An address that the field cannot hold is refused.
constexpr TSettingsField kCE102Address{0, 2, kFormatUnsignedLE, TFieldOverflow::Refuse};

// {Caption, Code, Kind, Format, Offset, Size, SettingFlag, Selected,
//  MeasureGroup, MeasureUnit, MeasureUnit2, DisplayFormat, Scale, Range}

// The sum and eight tariff registers are 4-byte binary values shown as
// fixed point; the time, weekday and date come with one request.
constexpr TParameterRow kCE102Rows[] = {
    {"Серийный номер", "", 3, 0, 0, 4, 1, false, 0, 0, 0, 3, 1, 0},
    {"Конфигурация", "", 3, 1, 4, 5, 1, false, 0, 0, 0, 3, 1, 0},
    {"Версия", "", 3, 1, 9, 6, 1, false, 0, 0, 0, 20, 1, 0},
    {"Время", "", 3, 0, 15, 3, 1, false, 0, 0, 0, 3, 1, 0},
    {"День недели", "", 3, 0, 18, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"Дата", "", 3, 0, 19, 3, 1, false, 0, 0, 0, 3, 1, 0},
    {"Текущий тариф", "", 3, 1, 22, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"Сумма по тарифам", "", 3, 1, 23, 4, 1, false, 0, 0, 0, 5, 1, 0},
    {"Тариф 1", "", 3, 1, 27, 4, 1, false, 0, 0, 0, 5, 1, 0},
    {"Тариф 2", "", 3, 1, 31, 4, 1, false, 0, 0, 0, 5, 1, 0},
    {"Тариф 3", "", 3, 1, 35, 4, 1, false, 0, 0, 0, 5, 1, 0},
    {"Тариф 4", "", 3, 1, 39, 4, 1, false, 0, 0, 0, 5, 1, 0},
    {"Тариф 5", "", 3, 1, 43, 4, 1, false, 0, 0, 0, 5, 1, 0},
    {"Тариф 6", "", 3, 1, 47, 4, 1, false, 0, 0, 0, 5, 1, 0},
    {"Тариф 7", "", 3, 1, 51, 4, 1, false, 0, 0, 0, 5, 1, 0},
    {"Тариф 8", "", 3, 1, 55, 4, 1, false, 0, 0, 0, 5, 1, 0},
    {"Мощность", "", 3, 1, 59, 3, 1, false, 0, 0, 0, 5, 1, 0},
    {"Ресурс батареи", "", 3, 1, 62, 2, 1, false, 0, 0, 0, 3, 1, 0},
};
// One group per row, 18 entries for 18 rows. Rows 3, 4 and 5 (time, weekday, date) share group 3,
// so 16 groups, 0 to 15, cover the table. The row offsets run without gaps, each offset plus size
// giving the next (0+4=4, 4+5=9, ... 62+2=64), so the record is 64 bytes long.
constexpr uint8_t kCE102Groups[] = {0, 1, 2, 3, 3, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// The phase letter "А" of the voltage and current captions is Cyrillic, "B"
// and "C" are Latin, as the meter's software names them.
constexpr TParameterRow kCE303Rows[] = {
    {"Дата", "Dt", 3, 0, 0, 4, 0, false, 0, 0, 0, 3, 1, 0},
    {"Время", "Tm", 3, 0, 4, 3, 0, false, 0, 0, 0, 3, 1, 0},
    {"Код состояния", "КС", 3, 1, 7, 2, 0, false, 0, 0, 0, 19, 1, 0},
    {"Ki", "Ki", 3, 1, 9, 2, 0, false, 0, 0, 0, 3, 1, 0},
    {"Ku", "Ku", 3, 1, 11, 2, 0, false, 0, 0, 0, 3, 1, 0},
    {"Активная потребленная", "AE", 1, 2, 13, 8, 0, false, 2, 9, 9, 5, 1, 0},
    {"Активная потребленная 1", "AE1", 1, 2, 21, 8, 0, false, 2, 9, 9, 5, 1, 0},
    {"Активная потребленная 2", "AE2", 1, 2, 29, 8, 0, false, 2, 9, 9, 5, 1, 0},
    {"Активная потребленная 3", "AE3", 1, 2, 37, 8, 0, false, 2, 9, 9, 5, 1, 0},
    {"Активная потребленная 4", "AE4", 1, 2, 45, 8, 0, false, 2, 9, 9, 5, 1, 0},
    {"Активная потребленная 5", "AE5", 1, 2, 53, 8, 0, false, 2, 9, 9, 5, 1, 0},
    {"Реактивная потребленная", "RE", 1, 2, 61, 8, 0, false, 2, 13, 13, 5, 1, 0},
    {"Реактивная потребленная 1", "RE1", 1, 2, 69, 8, 0, false, 2, 13, 13, 5, 1, 0},
    {"Реактивная потребленная 2", "RE2", 1, 2, 77, 8, 0, false, 2, 13, 13, 5, 1, 0},
    {"Реактивная потребленная 3", "RE3", 1, 2, 85, 8, 0, false, 2, 13, 13, 5, 1, 0},
    {"Реактивная потребленная 4", "RE4", 1, 2, 93, 8, 0, false, 2, 13, 13, 5, 1, 0},
    {"Реактивная потребленная 5", "RE5", 1, 2, 101, 8, 0, false, 2, 13, 13, 5, 1, 0},
    {"Активная отпущенная", "AI", 1, 2, 109, 8, 0, false, 2, 9, 9, 5, 1, 0},
    {"Активная отпущенная 1", "AI1", 1, 2, 117, 8, 0, false, 2, 9, 9, 5, 1, 0},
    {"Активная отпущенная 2", "AI2", 1, 2, 125, 8, 0, false, 2, 9, 9, 5, 1, 0},
    {"Активная отпущенная 3", "AI3", 1, 2, 133, 8, 0, false, 2, 9, 9, 5, 1, 0},
    {"Активная отпущенная 4", "AI4", 1, 2, 141, 8, 0, false, 2, 9, 9, 5, 1, 0},
    {"Активная отпущенная 5", "AI5", 1, 2, 149, 8, 0, false, 2, 9, 9, 5, 1, 0},
    {"Реактивная отпущенная", "RI", 1, 2, 157, 8, 0, false, 2, 13, 13, 5, 1, 0},
    {"Реактивная отпущенная 1", "RI1", 1, 2, 165, 8, 0, false, 2, 13, 13, 5, 1, 0},
    {"Реактивная отпущенная 2", "RI2", 1, 2, 173, 8, 0, false, 2, 13, 13, 5, 1, 0},
    {"Реактивная отпущенная 3", "RI3", 1, 2, 181, 8, 0, false, 2, 13, 13, 5, 1, 0},
    {"Реактивная отпущенная 4", "RI4", 1, 2, 189, 8, 0, false, 2, 13, 13, 5, 1, 0},
    {"Реактивная отпущенная 5", "RI5", 1, 2, 197, 8, 0, false, 2, 13, 13, 5, 1, 0},
    {"Напряжение фазы А", "Ua", 0, 2, 205, 5, 1, false, 11, 0, 0, 5, 1, 0},
    {"Напряжение фазы B", "Ub", 0, 2, 210, 5, 1, false, 11, 0, 0, 5, 1, 0},
    {"Напряжение фазы C", "Uc", 0, 2, 215, 5, 1, false, 11, 0, 0, 5, 1, 0},
    {"Ток фазы А", "Ia", 0, 2, 220, 5, 1, false, 10, 0, 0, 5, 1, 0},
    {"Ток фазы B", "Ib", 0, 2, 225, 5, 1, false, 10, 0, 0, 5, 1, 0},
    {"Ток фазы C", "Ic", 0, 2, 230, 5, 1, false, 10, 0, 0, 5, 1, 0},
    {"Частота", "f", 0, 2, 235, 4, 1, false, 13, 0, 0, 5, 1, 0},
};
// 36 entries for 36 rows. Rows 0-4 each have their own group. Each energy block of six (sum and
// tariffs 1-5) is one request: AE is group 5, RE 6, AI 7, RI 8. The three voltages are group 9,
// the three currents group 10 and the frequency group 11. The 8-byte energies run from 13 to 13 +
// 24 x 8 = 205, where the 5-byte network values start.
constexpr uint8_t kCE303Groups[] = {0, 1, 2, 3, 4, 5, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 8, 8, 8, 8, 8,
                                    8, 9, 9, 9, 10, 10, 10, 11};

// The "A" of the power and angle captions is Latin.
constexpr TParameterRow kCE301Rows[] = {
    {"Дата", "Dt", 3, 0, 0, 4, 0, false, 0, 0, 0, 3, 1, 0},
    {"Время", "Tm", 3, 0, 4, 3, 0, false, 0, 0, 0, 3, 1, 0},
    {"Код состояния", "КС", 3, 1, 7, 2, 0, false, 0, 0, 0, 19, 1, 0},
    {"Ki", "Ki", 3, 1, 9, 2, 0, false, 0, 0, 0, 3, 1, 0},
    {"Ku", "Ku", 3, 1, 11, 2, 0, false, 0, 0, 0, 3, 1, 0},
    {"Модель", "", 3, 1, 13, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Режим", "", 3, 1, 14, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Активная потребленная", "AE", 1, 2, 15, 8, 0, false, 2, 9, 9, 5, 1, 0},
    {"Активная потребленная 1", "AE1", 1, 2, 23, 8, 0, false, 2, 9, 9, 5, 1, 0},
    {"Активная потребленная 2", "AE2", 1, 2, 31, 8, 0, false, 2, 9, 9, 5, 1, 0},
    {"Активная потребленная 3", "AE3", 1, 2, 39, 8, 0, false, 2, 9, 9, 5, 1, 0},
    {"Активная потребленная 4", "AE4", 1, 2, 47, 8, 0, false, 2, 9, 9, 5, 1, 0},
    {"Активная потребленная 5", "AE5", 1, 2, 55, 8, 0, false, 2, 9, 9, 5, 1, 0},
    {"Активная отпущенная", "AI", 1, 2, 63, 8, 0, false, 2, 9, 9, 5, 1, 0},
    {"Активная отпущенная 1", "AI1", 1, 2, 71, 8, 0, false, 2, 9, 9, 5, 1, 0},
    {"Активная отпущенная 2", "AI2", 1, 2, 79, 8, 0, false, 2, 9, 9, 5, 1, 0},
    {"Активная отпущенная 3", "AI3", 1, 2, 87, 8, 0, false, 2, 9, 9, 5, 1, 0},
    {"Активная отпущенная 4", "AI4", 1, 2, 95, 8, 0, false, 2, 9, 9, 5, 1, 0},
    {"Активная отпущенная 5", "AI5", 1, 2, 103, 8, 0, false, 2, 9, 9, 5, 1, 0},
    {"Напряжение фазы А", "Ua", 0, 2, 111, 5, 1, false, 11, 0, 0, 5, 1, 0},
    {"Напряжение фазы B", "Ub", 0, 2, 116, 5, 1, false, 11, 0, 0, 5, 1, 0},
    {"Напряжение фазы C", "Uc", 0, 2, 121, 5, 1, false, 11, 0, 0, 5, 1, 0},
    {"Ток фазы А", "Ia", 0, 2, 126, 5, 1, false, 10, 0, 0, 5, 1, 0},
    {"Ток фазы B", "Ib", 0, 2, 131, 5, 1, false, 10, 0, 0, 5, 1, 0},
    {"Ток фазы C", "Ic", 0, 2, 136, 5, 1, false, 10, 0, 0, 5, 1, 0},
    {"Активная мощность потребляемая", "PE", 0, 2, 141, 5, 1, false, 8, 0, 0, 5, 1, 0},
    {"Активная мощность отпускаемая", "PI", 0, 2, 146, 5, 1, false, 8, 0, 0, 5, 1, 0},
    {"Активная мощность по фазе A", "Pa", 0, 2, 151, 5, 1, false, 8, 0, 0, 5, 1, 0},
    {"Активная мощность по фазе B", "Pb", 0, 2, 156, 5, 1, false, 8, 0, 0, 5, 1, 0},
    {"Активная мощность по фазе C", "Pc", 0, 2, 161, 5, 1, false, 8, 0, 0, 5, 1, 0},
    {"Угол между фазами A и B", "", 0, 2, 166, 4, 1, false, 0, 0, 0, 5, 1, 0},
    {"Угол между фазами B и C", "", 0, 2, 170, 4, 1, false, 0, 0, 0, 5, 1, 0},
    {"Угол между фазами C и A", "", 0, 2, 174, 4, 1, false, 0, 0, 0, 5, 1, 0},
    {"Частота", "f", 0, 2, 178, 4, 1, false, 13, 0, 0, 5, 1, 0},
};
// The frequency comes with the consumed and delivered powers.
constexpr uint8_t kCE301Groups[] = {0, 1, 2, 3, 4, 5, 6, 7, 7, 7, 7, 7, 7, 8, 8, 8, 8, 8, 8, 9, 9, 9, 10, 10, 10, 11,
                                    11, 12, 12, 12, 13, 13, 13, 11};

// Status, channel totals and phase values. The channel energies are of the
// mixed group: a channel may count active or reactive energy.
constexpr TParameterRow kCE304_1Rows[] = {
    {"Дата", "Dt", 3, 0, 0, 4, 0, false, 0, 0, 0, 3, 1, 0},
    {"Время", "Tm", 3, 0, 4, 3, 0, false, 0, 0, 0, 3, 1, 0},
    {"Код состояния", "КС", 3, 1, 7, 4, 0, false, 0, 0, 0, 19, 1, 0},
    {"Ki", "Ki", 3, 1, 11, 2, 0, false, 0, 0, 0, 3, 1, 0},
    {"Ku", "Ku", 3, 1, 13, 2, 0, false, 0, 0, 0, 3, 1, 0},
    {"Модель", "", 3, 1, 15, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Суммарная энергия по каналу 1", "E1", 1, 2, 16, 8, 0, false, 17, 0, 0, 5, 1, 0},
    {"Суммарная энергия по каналу 2", "E2", 1, 2, 24, 8, 0, false, 17, 0, 0, 5, 1, 0},
    {"Суммарная энергия по каналу 3", "E3", 1, 2, 32, 8, 0, false, 17, 0, 0, 5, 1, 0},
    {"Суммарная энергия по каналу 4", "E4", 1, 2, 40, 8, 0, false, 17, 0, 0, 5, 1, 0},
    {"Суммарная энергия по каналу 5", "E5", 1, 2, 48, 8, 0, false, 17, 0, 0, 5, 1, 0},
    {"Суммарная энергия по каналу 6", "E6", 1, 2, 56, 8, 0, false, 17, 0, 0, 5, 1, 0},
    {"Напряжение фазы А", "Ua", 0, 2, 64, 5, 1, false, 11, 0, 0, 5, 1, 0},
    {"Напряжение фазы B", "Ub", 0, 2, 69, 5, 1, false, 11, 0, 0, 5, 1, 0},
    {"Напряжение фазы C", "Uc", 0, 2, 74, 5, 1, false, 11, 0, 0, 5, 1, 0},
    {"Ток фазы А", "Ia", 0, 2, 79, 5, 1, false, 10, 0, 0, 5, 1, 0},
    {"Ток фазы B", "Ib", 0, 2, 84, 5, 1, false, 10, 0, 0, 5, 1, 0},
    {"Ток фазы C", "Ic", 0, 2, 89, 5, 1, false, 10, 0, 0, 5, 1, 0},
    {"Активная мощность по фазе A", "Pa", 0, 2, 94, 5, 1, false, 8, 0, 0, 5, 1, 0},
    {"Активная мощность по фазе B", "Pb", 0, 2, 99, 5, 1, false, 8, 0, 0, 5, 1, 0},
    {"Активная мощность по фазе C", "Pc", 0, 2, 104, 5, 1, false, 8, 0, 0, 5, 1, 0},
    {"Активная мощность", "P", 0, 2, 109, 5, 1, false, 8, 0, 0, 5, 1, 0},
    {"Реактивная мощность по фазе A", "Qa", 0, 2, 114, 5, 1, false, 8, 4, 4, 5, 1, 0},
    {"Реактивная мощность по фазе B", "Qb", 0, 2, 119, 5, 1, false, 8, 4, 4, 5, 1, 0},
    {"Реактивная мощность по фазе C", "Qc", 0, 2, 124, 5, 1, false, 8, 4, 4, 5, 1, 0},
    {"Реактивная мощность", "Q", 0, 2, 129, 5, 1, false, 8, 4, 4, 5, 1, 0},
    {"Мощность потерь по фазе A", "La", 0, 2, 134, 5, 1, false, 8, 0, 0, 5, 1, 0},
    {"Мощность потерь по фазе B", "Lb", 0, 2, 139, 5, 1, false, 8, 0, 0, 5, 1, 0},
    {"Мощность потерь по фазе C", "Lc", 0, 2, 144, 5, 1, false, 8, 0, 0, 5, 1, 0},
    {"Мощность потерь", "L", 0, 2, 149, 5, 1, false, 8, 0, 0, 5, 1, 0},
    {"Cos A", "", 0, 2, 154, 4, 1, false, 0, 0, 0, 5, 1, 0},
    {"Cos B", "", 0, 2, 158, 4, 1, false, 0, 0, 0, 5, 1, 0},
    {"Cos C", "", 0, 2, 162, 4, 1, false, 0, 0, 0, 5, 1, 0},
    {"Cos", "", 0, 2, 166, 4, 1, false, 0, 0, 0, 5, 1, 0},
    {"Частота", "f", 0, 2, 170, 4, 1, false, 13, 0, 0, 5, 1, 0},
};
// 35 entries. Unlike the CE303, each channel total has its own request (groups 6-11). Voltages and
// currents come three to a group, and powers, losses and cosines four to a group, the sum with its
// phases. The 4-byte status code moves Ki to offset 11, and the header rows end at 16.
constexpr uint8_t kCE304_1Groups[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 14, 15,
                                      15, 15, 15, 16, 16, 16, 16, 17, 17, 17, 17, 18};

// Tariffs 1 to 4 of each channel, one request per channel.
constexpr TParameterRow kCE304_2Rows[] = {
    {"Дата", "Dt", 3, 0, 0, 4, 0, false, 0, 0, 0, 3, 1, 0},
    {"Время", "Tm", 3, 0, 4, 3, 0, false, 0, 0, 0, 3, 1, 0},
    {"Код состояния", "КС", 3, 1, 7, 4, 0, false, 0, 0, 0, 19, 1, 0},
    {"Ki", "Ki", 3, 1, 11, 2, 0, false, 0, 0, 0, 3, 1, 0},
    {"Ku", "Ku", 3, 1, 13, 2, 0, false, 0, 0, 0, 3, 1, 0},
    {"Модель", "", 3, 1, 15, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Энергия по каналу 1 тариф 1", "E11", 1, 2, 16, 8, 0, false, 17, 0, 0, 5, 1, 0},
    {"Энергия по каналу 1 тариф 2", "E12", 1, 2, 24, 8, 0, false, 17, 0, 0, 5, 1, 0},
    {"Энергия по каналу 1 тариф 3", "E13", 1, 2, 32, 8, 0, false, 17, 0, 0, 5, 1, 0},
    {"Энергия по каналу 1 тариф 4", "E14", 1, 2, 40, 8, 0, false, 17, 0, 0, 5, 1, 0},
    {"Энергия по каналу 2 тариф 1", "E21", 1, 2, 48, 8, 0, false, 17, 0, 0, 5, 1, 0},
    {"Энергия по каналу 2 тариф 2", "E22", 1, 2, 56, 8, 0, false, 17, 0, 0, 5, 1, 0},
    {"Энергия по каналу 2 тариф 3", "E23", 1, 2, 64, 8, 0, false, 17, 0, 0, 5, 1, 0},
    {"Энергия по каналу 2 тариф 4", "E24", 1, 2, 72, 8, 0, false, 17, 0, 0, 5, 1, 0},
    {"Энергия по каналу 3 тариф 1", "E31", 1, 2, 80, 8, 0, false, 17, 0, 0, 5, 1, 0},
    {"Энергия по каналу 3 тариф 2", "E32", 1, 2, 88, 8, 0, false, 17, 0, 0, 5, 1, 0},
    {"Энергия по каналу 3 тариф 3", "E33", 1, 2, 96, 8, 0, false, 17, 0, 0, 5, 1, 0},
    {"Энергия по каналу 3 тариф 4", "E34", 1, 2, 104, 8, 0, false, 17, 0, 0, 5, 1, 0},
    {"Энергия по каналу 4 тариф 1", "E41", 1, 2, 112, 8, 0, false, 17, 0, 0, 5, 1, 0},
    {"Энергия по каналу 4 тариф 2", "E42", 1, 2, 120, 8, 0, false, 17, 0, 0, 5, 1, 0},
    {"Энергия по каналу 4 тариф 3", "E43", 1, 2, 128, 8, 0, false, 17, 0, 0, 5, 1, 0},
    {"Энергия по каналу 4 тариф 4", "E44", 1, 2, 136, 8, 0, false, 17, 0, 0, 5, 1, 0},
    {"Энергия по каналу 5 тариф 1", "E51", 1, 2, 144, 8, 0, false, 17, 0, 0, 5, 1, 0},
    {"Энергия по каналу 5 тариф 2", "E52", 1, 2, 152, 8, 0, false, 17, 0, 0, 5, 1, 0},
    {"Энергия по каналу 5 тариф 3", "E53", 1, 2, 160, 8, 0, false, 17, 0, 0, 5, 1, 0},
    {"Энергия по каналу 5 тариф 4", "E54", 1, 2, 168, 8, 0, false, 17, 0, 0, 5, 1, 0},
    {"Энергия по каналу 6 тариф 1", "E61", 1, 2, 176, 8, 0, false, 17, 0, 0, 5, 1, 0},
    {"Энергия по каналу 6 тариф 2", "E62", 1, 2, 184, 8, 0, false, 17, 0, 0, 5, 1, 0},
    {"Энергия по каналу 6 тариф 3", "E63", 1, 2, 192, 8, 0, false, 17, 0, 0, 5, 1, 0},
    {"Энергия по каналу 6 тариф 4", "E64", 1, 2, 200, 8, 0, false, 17, 0, 0, 5, 1, 0},
};
// 30 entries. Rows 0-5 take groups 0-5, then the four tariffs of channel n share group 5 + n, for
// example channel 3 is group 8. The energies span bytes 16 to 16 + 24 x 8 = 208.
constexpr uint8_t kCE304_2Groups[] = {0, 1, 2, 3, 4, 5, 6, 6, 6, 6, 7, 7, 7, 7, 8, 8, 8, 8, 9, 9, 9, 9, 10, 10, 10, 10,
                                      11, 11, 11, 11};

// Tariffs 5 to 7 of each channel, one request per channel.
constexpr TParameterRow kCE304_3Rows[] = {
    {"Дата", "Dt", 3, 0, 0, 4, 0, false, 0, 0, 0, 3, 1, 0},
    {"Время", "Tm", 3, 0, 4, 3, 0, false, 0, 0, 0, 3, 1, 0},
    {"Код состояния", "КС", 3, 1, 7, 4, 0, false, 0, 0, 0, 19, 1, 0},
    {"Ki", "Ki", 3, 1, 11, 2, 0, false, 0, 0, 0, 3, 1, 0},
    {"Ku", "Ku", 3, 1, 13, 2, 0, false, 0, 0, 0, 3, 1, 0},
    {"Модель", "", 3, 1, 15, 1, 0, false, 0, 0, 0, 3, 1, 0},
    {"Энергия по каналу 1 тариф 5", "E15", 1, 2, 16, 8, 0, false, 17, 0, 0, 5, 1, 0},
    {"Энергия по каналу 1 тариф 6", "E16", 1, 2, 24, 8, 0, false, 17, 0, 0, 5, 1, 0},
    {"Энергия по каналу 1 тариф 7", "E17", 1, 2, 32, 8, 0, false, 17, 0, 0, 5, 1, 0},
    {"Энергия по каналу 2 тариф 5", "E25", 1, 2, 40, 8, 0, false, 17, 0, 0, 5, 1, 0},
    {"Энергия по каналу 2 тариф 6", "E26", 1, 2, 48, 8, 0, false, 17, 0, 0, 5, 1, 0},
    {"Энергия по каналу 2 тариф 7", "E27", 1, 2, 56, 8, 0, false, 17, 0, 0, 5, 1, 0},
    {"Энергия по каналу 3 тариф 5", "E35", 1, 2, 64, 8, 0, false, 17, 0, 0, 5, 1, 0},
    {"Энергия по каналу 3 тариф 6", "E36", 1, 2, 72, 8, 0, false, 17, 0, 0, 5, 1, 0},
    {"Энергия по каналу 3 тариф 7", "E37", 1, 2, 80, 8, 0, false, 17, 0, 0, 5, 1, 0},
    {"Энергия по каналу 4 тариф 5", "E45", 1, 2, 88, 8, 0, false, 17, 0, 0, 5, 1, 0},
    {"Энергия по каналу 4 тариф 6", "E46", 1, 2, 96, 8, 0, false, 17, 0, 0, 5, 1, 0},
    {"Энергия по каналу 4 тариф 7", "E47", 1, 2, 104, 8, 0, false, 17, 0, 0, 5, 1, 0},
    {"Энергия по каналу 5 тариф 5", "E55", 1, 2, 112, 8, 0, false, 17, 0, 0, 5, 1, 0},
    {"Энергия по каналу 5 тариф 6", "E56", 1, 2, 120, 8, 0, false, 17, 0, 0, 5, 1, 0},
    {"Энергия по каналу 5 тариф 7", "E57", 1, 2, 128, 8, 0, false, 17, 0, 0, 5, 1, 0},
    {"Энергия по каналу 6 тариф 5", "E65", 1, 2, 136, 8, 0, false, 17, 0, 0, 5, 1, 0},
    {"Энергия по каналу 6 тариф 6", "E66", 1, 2, 144, 8, 0, false, 17, 0, 0, 5, 1, 0},
    {"Энергия по каналу 6 тариф 7", "E67", 1, 2, 152, 8, 0, false, 17, 0, 0, 5, 1, 0},
};
// 24 entries. Tariffs 5-7 of channel n share group 5 + n. The energies span bytes 16 to 16 + 18 x
// 8 = 160.
constexpr uint8_t kCE304_3Groups[] = {0, 1, 2, 3, 4, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10, 10, 11, 11, 11};

// Archive records: the energies of the record, then its stamp.
constexpr TParameterRow kCE303DayRows[] = {
    {"Активная потребленная", "AE", 1, 2, 0, 8, 0, false, 2, 9, 9, 5, 1, 0},
    {"Активная потребленная 1", "AE1", 1, 2, 8, 8, 0, false, 2, 9, 9, 5, 1, 0},
    {"Активная потребленная 2", "AE2", 1, 2, 16, 8, 0, false, 2, 9, 9, 5, 1, 0},
    {"Активная потребленная 3", "AE3", 1, 2, 24, 8, 0, false, 2, 9, 9, 5, 1, 0},
    {"Активная потребленная 4", "AE4", 1, 2, 32, 8, 0, false, 2, 9, 9, 5, 1, 0},
    {"Активная потребленная 5", "AE5", 1, 2, 40, 8, 0, false, 2, 9, 9, 5, 1, 0},
    {"Реактивная потребленная", "RE", 1, 2, 48, 8, 0, false, 2, 13, 13, 5, 1, 0},
    {"Реактивная потребленная 1", "RE1", 1, 2, 56, 8, 0, false, 2, 13, 13, 5, 1, 0},
    {"Реактивная потребленная 2", "RE2", 1, 2, 64, 8, 0, false, 2, 13, 13, 5, 1, 0},
    {"Реактивная потребленная 3", "RE3", 1, 2, 72, 8, 0, false, 2, 13, 13, 5, 1, 0},
    {"Реактивная потребленная 4", "RE4", 1, 2, 80, 8, 0, false, 2, 13, 13, 5, 1, 0},
    {"Реактивная потребленная 5", "RE5", 1, 2, 88, 8, 0, false, 2, 13, 13, 5, 1, 0},
    {"Активная отпущенная", "AI", 1, 2, 96, 8, 0, false, 2, 9, 9, 5, 1, 0},
    {"Активная отпущенная 1", "AI1", 1, 2, 104, 8, 0, false, 2, 9, 9, 5, 1, 0},
    {"Активная отпущенная 2", "AI2", 1, 2, 112, 8, 0, false, 2, 9, 9, 5, 1, 0},
    {"Активная отпущенная 3", "AI3", 1, 2, 120, 8, 0, false, 2, 9, 9, 5, 1, 0},
    {"Активная отпущенная 4", "AI4", 1, 2, 128, 8, 0, false, 2, 9, 9, 5, 1, 0},
    {"Активная отпущенная 5", "AI5", 1, 2, 136, 8, 0, false, 2, 9, 9, 5, 1, 0},
    {"Реактивная отпущенная", "RI", 1, 2, 144, 8, 0, false, 2, 13, 13, 5, 1, 0},
    {"Реактивная отпущенная 1", "RI1", 1, 2, 152, 8, 0, false, 2, 13, 13, 5, 1, 0},
    {"Реактивная отпущенная 2", "RI2", 1, 2, 160, 8, 0, false, 2, 13, 13, 5, 1, 0},
    {"Реактивная отпущенная 3", "RI3", 1, 2, 168, 8, 0, false, 2, 13, 13, 5, 1, 0},
    {"Реактивная отпущенная 4", "RI4", 1, 2, 176, 8, 0, false, 2, 13, 13, 5, 1, 0},
    {"Реактивная отпущенная 5", "RI5", 1, 2, 184, 8, 0, false, 2, 13, 13, 5, 1, 0},
    {"Год", "", 3, 0, 192, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"Месяц", "", 3, 0, 193, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"День", "", 3, 0, 194, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"Час", "", 3, 0, 195, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"Минуты", "", 3, 0, 196, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"Секунды", "", 3, 0, 197, 1, 1, false, 0, 0, 0, 3, 1, 0},
};
// One request per block of six energies; the stamp is group 37.
constexpr uint8_t kCE303DayGroups[] = {1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3,
                                       4, 4, 4, 4, 4, 4, 37, 37, 37, 37, 37, 37};

// The status byte of a slice comes with the stamp.
constexpr TParameterRow kCE303HHRows[] = {
    {"Статус", "", 3, 1, 0, 1, 1, true, 0, 0, 0, 3, 1, 0},
    {"Активная потребленная", "AE", 1, 2, 1, 8, 1, false, 2, 9, 9, 5, 1, 0},
    {"Реактивная потребленная", "RE", 1, 2, 9, 8, 1, false, 2, 13, 13, 5, 1, 0},
    {"Активная отпущенная", "AI", 1, 2, 17, 8, 1, false, 2, 9, 9, 5, 1, 0},
    {"Реактивная отпущенная", "RI", 1, 2, 25, 8, 1, false, 2, 13, 13, 5, 1, 0},
    {"Год", "", 3, 0, 33, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"Месяц", "", 3, 0, 34, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"День", "", 3, 0, 35, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"Час", "", 3, 0, 36, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"Минуты", "", 3, 0, 37, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"Секунды", "", 3, 0, 38, 1, 1, false, 0, 0, 0, 3, 1, 0},
};
// 11 entries. The status byte (row 0) and the six stamp rows all fall in group 37, and each energy
// is a request of its own (groups 1-4). The record is 1 + 4 x 8 + 6 = 39 bytes.
constexpr uint8_t kCE303HHGroups[] = {37, 1, 2, 3, 4, 37, 37, 37, 37, 37, 37};

// The CE303 day layout without the reactive blocks: twelve 8-byte energies over bytes 0-95, then
// the stamp in bytes 96-101.
constexpr TParameterRow kCE301DayRows[] = {
    {"Активная потребленная", "AE", 1, 2, 0, 8, 0, false, 2, 9, 9, 5, 1, 0},
    {"Активная потребленная 1", "AE1", 1, 2, 8, 8, 0, false, 2, 9, 9, 5, 1, 0},
    {"Активная потребленная 2", "AE2", 1, 2, 16, 8, 0, false, 2, 9, 9, 5, 1, 0},
    {"Активная потребленная 3", "AE3", 1, 2, 24, 8, 0, false, 2, 9, 9, 5, 1, 0},
    {"Активная потребленная 4", "AE4", 1, 2, 32, 8, 0, false, 2, 9, 9, 5, 1, 0},
    {"Активная потребленная 5", "AE5", 1, 2, 40, 8, 0, false, 2, 9, 9, 5, 1, 0},
    {"Активная отпущенная", "AI", 1, 2, 48, 8, 0, false, 2, 9, 9, 5, 1, 0},
    {"Активная отпущенная 1", "AI1", 1, 2, 56, 8, 0, false, 2, 9, 9, 5, 1, 0},
    {"Активная отпущенная 2", "AI2", 1, 2, 64, 8, 0, false, 2, 9, 9, 5, 1, 0},
    {"Активная отпущенная 3", "AI3", 1, 2, 72, 8, 0, false, 2, 9, 9, 5, 1, 0},
    {"Активная отпущенная 4", "AI4", 1, 2, 80, 8, 0, false, 2, 9, 9, 5, 1, 0},
    {"Активная отпущенная 5", "AI5", 1, 2, 88, 8, 0, false, 2, 9, 9, 5, 1, 0},
    {"Год", "", 3, 0, 96, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"Месяц", "", 3, 0, 97, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"День", "", 3, 0, 98, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"Час", "", 3, 0, 99, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"Минуты", "", 3, 0, 100, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"Секунды", "", 3, 0, 101, 1, 1, false, 0, 0, 0, 3, 1, 0},
};
// 18 entries: the consumed block is group 1, the delivered block group 2, and the stamp shares
// group 37 as in the CE303 tables.
constexpr uint8_t kCE301DayGroups[] = {1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 37, 37, 37, 37, 37, 37};

// Unlike the CE303's slice, the status and the delivered energy are no
// settings here.
constexpr TParameterRow kCE301HHRows[] = {
    {"Статус", "", 3, 1, 0, 1, 0, true, 0, 0, 0, 3, 1, 0},
    {"Активная потребленная", "AE", 1, 2, 1, 8, 1, false, 2, 9, 9, 5, 1, 0},
    {"Активная отпущенная", "AI", 1, 2, 9, 8, 0, false, 2, 9, 9, 5, 1, 0},
    {"Год", "", 3, 0, 17, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"Месяц", "", 3, 0, 18, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"День", "", 3, 0, 19, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"Час", "", 3, 0, 20, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"Минуты", "", 3, 0, 21, 1, 1, false, 0, 0, 0, 3, 1, 0},
    {"Секунды", "", 3, 0, 22, 1, 1, false, 0, 0, 0, 3, 1, 0},
};
// 9 entries: status and stamp in group 37, consumed energy group 1, delivered energy group 2. The
// record is 1 + 2 x 8 + 6 = 23 bytes.
constexpr uint8_t kCE301HHGroups[] = {37, 1, 2, 37, 37, 37, 37, 37, 37};

// The archives keep a six-character password in settings bytes 8-13.
constexpr size_t kArchPasswordByte = 8;
// With kArchPasswordByte this covers bytes 8-13, two bytes short of the eight-byte field at 8-15.
// Bytes 14 and 15 are neither read nor written by the archive password methods.
constexpr size_t kArchPasswordLength = 6;

}  // namespace

// Runs after the base constructor, so these assignments replace whatever defaults the base set for
// the name, rows and line values.
TCE102::TCE102(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. CE102";
  // kCE102Rows and kCE102Groups are kept in step: adding or moving a row here needs the same
  // change in the group table.
  SetParameters(kCE102Rows);
  // Of the adapters in this file, only the CE102 also sets PollTimeout and LineFormat; the CE30x
  // constructors set SpeedCode alone and keep the inherited values for the rest.
  SpeedCode = 7;
  PollTimeout = 12;
  LineFormat = 2;
}

// GroupsOf turns the per-row group numbers into the adapter's request groups, so rows with equal
// numbers are fetched by one request.
std::string TCE102::RequestGroups() const { return GroupsOf(kCE102Groups); }

// Decodes bytes 0-1 least significant first: bytes 0x39, 0x30 give 0x3039 = 12345. The result
// always lies in 0-65535, so it fits the int32_t return.
int32_t TCE102::GetAddress() const {
  return ReadSettingsField(*this, kCE102Address);
}

// UpdateCaption runs only when WriteSettingsField reports success. A value such as 70000 needs a
// third byte, so under TFieldOverflow::Refuse it is not stored and the caption stays as it was.
void TCE102::SetAddress(int32_t AValue) {
  if (WriteSettingsField(*this, kCE102Address, AValue)) UpdateCaption();
}

// Returns MakeRequestMask alone, with no AddFactorGroups step of its own. Ki and Ku (rows 3 and 4
// of the CE30x tables) are added here only if the base rule itself puts them in the mask.
std::string TCE30X_Base::BuildRequestMask(uint64_t ASelection) const { return MakeRequestMask(ASelection); }


TCE303::TCE303(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. CE303";
  SetParameters(kCE303Rows);
  // The CE303 takes the same SpeedCode as every CE30x adapter in this file. The CE102's value
  // differs.
  SpeedCode = 5;
  // A compile-time branch: it is built only into the updater build, where kConfiguratorBuild is
  // false. The configurator build keeps the units written in kCE303Rows.
  if constexpr (!kConfiguratorBuild) {
    // The updater's build shows the reactive energies in the active unit.
    constexpr uint8_t kActiveEnergyUnit = 9;
    // Indices 11-16 are RE to RE5 and 23-28 are RI to RI5 in kCE303Rows. Reordering that table
    // would make this loop retarget other rows.
    for (int r : {11, 12, 13, 14, 15, 16, 23, 24, 25, 26, 27, 28}) {
      // Both unit fields get the value the active rows already carry, so in this build the
      // reactive and active energies show the same unit.
      Parameters[r].MeasureUnit = kActiveEnergyUnit;
      Parameters[r].MeasureUnit2 = kActiveEnergyUnit;
    }
  }
}

// 36 group entries for the 36 rows set in the constructor.
std::string TCE303::RequestGroups() const { return GroupsOf(kCE303Groups); }

TCE301::TCE301(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. CE301";
  // kCE301Rows has a model and a mode row in front of the energies, so its energy rows start at
  // index 7 rather than the CE303's 5.
  SetParameters(kCE301Rows);
  SpeedCode = 5;
}

// The frequency row shares group 11 with the two total powers, so choosing any of the three brings
// all three.
std::string TCE301::RequestGroups() const { return GroupsOf(kCE301Groups); }

TCE304_1::TCE304_1(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. CE304 1";
  // The CE304 is split over three adapters with separate tables; all three begin with the same six
  // header rows at the same offsets.
  SetParameters(kCE304_1Rows);
  SpeedCode = 5;
}

// 35 group entries, one per row of kCE304_1Rows.
std::string TCE304_1::RequestGroups() const { return GroupsOf(kCE304_1Groups); }

TCE304_2::TCE304_2(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. CE304 2";
  // Tariffs 1-4 of the six channels; tariffs 5-7 are in TCE304_3.
  SetParameters(kCE304_2Rows);
  SpeedCode = 5;
}

// 30 group entries: six header groups, then one group per channel.
std::string TCE304_2::RequestGroups() const { return GroupsOf(kCE304_2Groups); }

TCE304_3::TCE304_3(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. CE304 3";
  // Tariffs 5-7 of the six channels.
  SetParameters(kCE304_3Rows);
  SpeedCode = 5;
}

// 24 group entries: six header groups, then one group per channel.
std::string TCE304_3::RequestGroups() const { return GroupsOf(kCE304_3Groups); }

namespace ce_detail {

// Converts to Windows-1251 first, so each Cyrillic character becomes one byte before the length is
// cut. In UTF-8 it takes two bytes, and cutting first would count it twice or split it.
void TCE30XArchPasswordField::WriteArchPassword(std::string_view AText) {
  std::string bytes = Utf8ToCp1251(AText);
  // Cuts a longer text and zero-pads a shorter one to exactly six bytes: "abcdefgh" becomes
  // "abcdef", and "12" becomes "12" followed by four zero bytes. The write therefore always covers
  // all of bytes 8-13, and no old character survives past the new text.
  bytes.resize(kArchPasswordLength, '\0');
  WriteSettingsBytes(kArchPasswordByte, bytes);
}

// Collects all six bytes without stopping at a zero, so the padding after a short password is
// passed to Cp1251ToUtf8 along with the text.
std::string TCE30XArchPasswordField::ReadArchPassword() const {
  std::string bytes;
  for (size_t i = 0; i < kArchPasswordLength; ++i)
    bytes.push_back(static_cast<char>(SettingsByte(kArchPasswordByte + i)));
  return Cp1251ToUtf8(bytes);
}

}  // namespace ce_detail

// Bytes 14 and 15, which belong to the eight-byte field but not to the archives' six-byte one,
// keep what the line's constructor wrote there.
TCE30XBaseArch::TCE30XBaseArch(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  // The line's constructor wrote its default over the eight bytes of its own
  // field; the archives' field is six bytes long.
  WriteArchPassword(kDefaultPassword);
}

// A day record of 198 bytes: four blocks of six 8-byte energies, then six one-byte stamp fields.
TCE303Day::TCE303Day(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. CE303 сут.";
  // Replaces whatever rows the base installed with the archive layout, which has no date, status
  // or factor rows in front.
  SetParameters(kCE303DayRows);
  SpeedCode = 5;
}

// 30 group entries. Group 0 is not used, and the stamp rows share group 37.
std::string TCE303Day::RequestGroups() const { return GroupsOf(kCE303DayGroups); }

// Only the name differs from the base adapter: the rows, request groups and SpeedCode are whatever
// the base constructors set.
TCE303Month::TCE303Month(TCustomEprom* AOwner) : TAdapterClass(AOwner) { Attributes.Name = "Эл. сч. CE303 месяц"; }

// One slice record: status, the four 8-byte energies, then the stamp.
TCE303HH::TCE303HH(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. CE303 срезы";
  // Only the status row is marked as selected by default, and every row of this table is flagged
  // as a setting.
  SetParameters(kCE303HHRows);
  SpeedCode = 5;
}

// 11 group entries: the status travels with the stamp in group 37.
std::string TCE303HH::RequestGroups() const { return GroupsOf(kCE303HHGroups); }

// The CE301 day record has two energy blocks instead of four, so its stamp starts at 96 rather
// than 192.
TCE301Day::TCE301Day(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. CE301 сут.";
  SetParameters(kCE301DayRows);
  SpeedCode = 5;
}

// 18 group entries, blocks 1 and 2 then the stamp in group 37.
std::string TCE301Day::RequestGroups() const { return GroupsOf(kCE301DayGroups); }

// Like the CE303 month adapter, it sets the name only and keeps everything else its base
// constructors set.
TCE301Month::TCE301Month(TCustomEprom* AOwner) : TAdapterClass(AOwner) { Attributes.Name = "Эл. сч. CE301 месяц"; }

// The CE301 slice has only active energies, and of its rows only the consumed energy and the stamp
// are flagged as settings.
TCE301HH::TCE301HH(TCustomEprom* AOwner) : TAdapterClass(AOwner) {
  Attributes.Name = "Эл. сч. CE301 срезы";
  SetParameters(kCE301HHRows);
  SpeedCode = 5;
}

// 9 group entries: status and stamp in group 37, the two energies in groups 1 and 2.
std::string TCE301HH::RequestGroups() const { return GroupsOf(kCE301HHGroups); }

}  // namespace zem
