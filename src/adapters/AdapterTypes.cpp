#include "adapters/AdapterTypes.h"

#include <array>

#include "adapters/C6827IAdapters.h"
#include "adapters/C68xxAdapters.h"
#include "adapters/EMPSAdapters.h"
#include "adapters/HeatComputerAdapters.h"
#include "adapters/HeatFlowAdapters.h"
#include "adapters/HeatMeterAdapters.h"
#include "adapters/IskraAdapters.h"
#include "adapters/MagikaAdapters.h"
#include "adapters/MercuryAdapters.h"
#include "adapters/MirAdapters.h"
#include "adapters/ModuleAdapters.h"
#include "adapters/PSCAdapters.h"
#include "adapters/PumaOtanLeineAdapters.h"
#include "adapters/RimAdapters.h"
#include "adapters/SEBAdapters.h"
#include "adapters/SEOAdapters.h"
#include "adapters/SETAdapters.h"
#include "adapters/VitotronicAdapters.h"
#include "adapters/VzljotAdapters.h"

namespace zem {

namespace {

// A row whose device class has not been written yet creates the plain series
// adapter; each class replaces the placeholder of its row.
constexpr TAdapterClassRef kPlaceholder = &AdapterFactory<TZem73002SeriesAdapter>;

constexpr TAdapterTypeRow kZem73002Rows[] = {
    {1, &AdapterFactory<TPulseCounter24ModuleAdapter>},  // TPulseCounter24ModuleAdapter
    {2, &AdapterFactory<TPSC3_4Adapter>},  // TPSC3_4Adapter
    {3, &AdapterFactory<TSEB2BAdapter>},  // TSEB2BAdapter
    {4, &AdapterFactory<TMultical3B>},  // TMultical3B
    {5, &AdapterFactory<TMultical3R>},  // TMultical3R
    {6, &AdapterFactory<TPulseCounter8ModuleAdapter>},  // TPulseCounter8ModuleAdapter
    {7, &AdapterFactory<TAnalogInput5ModuleAdapter>},  // TAnalogInput5ModuleAdapter
    {8, &AdapterFactory<TPSC3_4Adapter1>},  // TPSC3_4Adapter1
    {9, &AdapterFactory<TSEOAdapter>},  // TSEOAdapter
    {10, &AdapterFactory<TSETAdapter>},  // TSETAdapter
    {11, &AdapterFactory<TSETAdapter1>},  // TSETAdapter1
    {12, &AdapterFactory<TTemperatureSensorModuleAdapter>},  // TTemperatureSensorModuleAdapter
    {13, &AdapterFactory<TMultical3CDEAdapter>},  // TMultical3CDEAdapter
    {14, &AdapterFactory<TPulseCounter8V2ModuleAdapter>},  // TPulseCounter8V2ModuleAdapter
    {15, &AdapterFactory<TSET2Adapter>},  // TSET2Adapter
    {16, &AdapterFactory<TSET2Adapter1>},  // TSET2Adapter1
    {17, &AdapterFactory<TMercury>},  // TMercury
    {18, &AdapterFactory<TC6823Adapter>},  // TC6823Adapter
    {19, &AdapterFactory<TPulseInput8ModuleAdapter>},  // TPulseInput8ModuleAdapter
    {20, &AdapterFactory<TSet2AdapterQ>},  // TSet2AdapterQ
    {21, &AdapterFactory<TMercury200M>},  // TMercury200M
    {22, &AdapterFactory<TFlowmeterAdapter>},  // TFlowmeterAdapter
    {23, &AdapterFactory<TC6850Adapter>},  // TC6850Adapter
    {24, &AdapterFactory<TC6850QAdapter>},  // TC6850QAdapter
    {25, &AdapterFactory<TPulseRegister1ModuleAdapter>},  // TPulseRegister1ModuleAdapter
    {26, &AdapterFactory<TMercury230>},  // TMercury230
    {27, &AdapterFactory<TMercury230ART>},  // TMercury230ART
    {28, &AdapterFactory<TPulseRegister2ModuleAdapter>},  // TPulseRegister2ModuleAdapter
    {29, &AdapterFactory<TMercury200W>},  // TMercury200W
    {30, &AdapterFactory<TPC6806>},  // TPC6806
    {31, &AdapterFactory<TMercury230ART2>},  // TMercury230ART2
    {32, &AdapterFactory<TC6823MAdapter>},  // TC6823MAdapter
    {33, &AdapterFactory<TC6827Adapter>},  // TC6827Adapter
    {34, &AdapterFactory<TPowerSupplyModuleAdapter>},  // TPowerSupplyModuleAdapter
    {35, &AdapterFactory<TERSV>},  // TERSV
    {36, &AdapterFactory<TC6827M1Adapter>},  // TC6827M1Adapter
    {37, &AdapterFactory<TEMPSD210S4Adapter>},  // TEMPSD210S4Adapter
};
static_assert(std::size(kZem73002Rows) == 37);

// Codes 1 to 161; the updater's build knows the first 98.
constexpr TAdapterTypeRow kRCRowsAll[] = {
    {1, &AdapterFactory<TPulseCounter24ModuleAdapter>},  // TPulseCounter24ModuleAdapter
    {2, kPlaceholder},  // TSEB2AAdapter
    {3, kPlaceholder},  // TPSC3Adapter
    {4, kPlaceholder},  // TPSC4Adapter
    {5, &AdapterFactory<TAnalogInput5ModuleAdapter>},  // TAnalogInput5ModuleAdapter
    {6, &AdapterFactory<TPulseCounter8V2ModuleAdapter>},  // TPulseCounter8V2ModuleAdapter
    {7, kPlaceholder},  // TMultical3CAdapter
    {8, kPlaceholder},  // TMultical3DAdapter
    {9, kPlaceholder},  // TMultical3EAdapter
    {10, &AdapterFactory<TSET2Adapter>},  // TSET2Adapter
    {11, &AdapterFactory<TSET2Adapter1>},  // TSET2Adapter1
    {12, &AdapterFactory<TSet2AdapterQ>},  // TSet2AdapterQ
    {13, kPlaceholder},  // TMercury200M_RC
    {14, &AdapterFactory<TC6823Adapter>},  // TC6823Adapter
    {15, &AdapterFactory<TC6850Adapter>},  // TC6850Adapter
    {16, &AdapterFactory<TC6850QAdapter>},  // TC6850QAdapter
    {17, kPlaceholder},  // TMercury230M220
    {18, &AdapterFactory<TPulseRegister1ModuleAdapter>},  // TPulseRegister1ModuleAdapter
    {19, kPlaceholder},  // TInputOutput8ModuleAdapter
    {20, kPlaceholder},  // TRelayOutputModuleAdapter
    {21, &AdapterFactory<TPulseRegister2ModuleAdapter>},  // TPulseRegister2ModuleAdapter
    {22, &AdapterFactory<TPC6806>},  // TPC6806
    {23, &AdapterFactory<TC6823MAdapter>},  // TC6823MAdapter
    {24, kPlaceholder},  // TMercury230AR
    {25, kPlaceholder},  // TMercury230ART_RC
    {26, kPlaceholder},  // TDiscreteInput8ModuleAdapter
    {27, kPlaceholder},  // TMercury201PLC
    {28, kPlaceholder},  // TECLComfort300
    {29, kPlaceholder},  // TMercury200PLC
    {30, kPlaceholder},  // TMercury230PLC
    {31, kPlaceholder},  // TVzljotTSRV
    {32, &AdapterFactory<TPowerSupplyModuleAdapter>},  // TPowerSupplyModuleAdapter
    {33, kPlaceholder},  // TMultical401DAdapter
    {34, kPlaceholder},  // TDymetic4412DAdapter
    {35, kPlaceholder},  // TTemperatureRCModuleAdapter
    {36, kPlaceholder},  // TDiscreteInputRCModuleAdapter
    {37, kPlaceholder},  // TSOET_MAdapter
    {38, &AdapterFactory<TC6827M1Adapter>},  // TC6827M1Adapter
    {39, kPlaceholder},  // TDiscreteOutputRCModuleAdapter
    {40, kPlaceholder},  // TMercury230ART2_RC
    {41, &AdapterFactory<TERSV>},  // TERSV
    {42, kPlaceholder},  // TPSC_4TM
    {43, kPlaceholder},  // TMercury201PLCGroup
    {44, kPlaceholder},  // TMercury200PLCGroup
    {45, kPlaceholder},  // TMercury230PLCGroup
    {46, kPlaceholder},  // TPLCComutatorAdapter
    {47, kPlaceholder},  // TPLCTimerAdapter
    {48, kPlaceholder},  // TSETAM_MAdapter
    {49, kPlaceholder},  // TEuroAlphaAdapter
    {50, &AdapterFactory<TFlowmeterAdapter>},  // TFlowmeterAdapter
    {51, kPlaceholder},  // TC6822Adapter
    {52, kPlaceholder},  // TPSC3_4Arch30mAdapter
    {53, kPlaceholder},  // TMalahitTC8Adapter
    {54, kPlaceholder},  // TPSC3_4ArchMonthAdapter
    {55, kPlaceholder},  // TSET4TMArch30mAdapter
    {56, kPlaceholder},  // TSET4TMJournalArchAdapter
    {57, kPlaceholder},  // TMercury230ARTArch30m
    {58, kPlaceholder},  // TMercury230ARTJournalArch
    {59, kPlaceholder},  // TSEB2A07Adapter
    {60, kPlaceholder},  // TMercury230ARTDayArch
    {61, kPlaceholder},  // TRegisterIdRCModuleAdapter
    {62, kPlaceholder},  // TPSC4TMArchDayAdapter (updater build: TSET4TMArchDayAdapter)
    {63, kPlaceholder},  // TPSC4TMArchMonthAdapter (updater build: TSET4TMArchMonthAdapter)
    {64, kPlaceholder},  // TPSC3_4ArchMonthPAdapter
    {65, kPlaceholder},  // TMercury230M220DayArch
    {66, kPlaceholder},  // TSEB2A100AMonthAdapter
    {67, kPlaceholder},  // TEMPS_D210S4Adapter
    {68, kPlaceholder},  // TPulseCounter15ModuleAdapter
    {69, kPlaceholder},  // TEMPS_X_4XXX1Adapter
    {70, kPlaceholder},  // TEMPS_X_4XXX2Adapter
    {71, &AdapterFactory<TTERM02Adapter>},  // TTERM02Adapter
    {72, kPlaceholder},  // TDiscreteInput256ModuleAdapter
    {73, kPlaceholder},  // TEE8005
    {74, kPlaceholder},  // TSAE1
    {75, kPlaceholder},  // TMercury225Day
    {76, kPlaceholder},  // TKSUB
    {77, kPlaceholder},  // TNK33
    {78, kPlaceholder},  // TIUVV
    {79, kPlaceholder},  // TSAE1Month
    {80, kPlaceholder},  // TSAE1Jour
    {81, &AdapterFactory<TMultical3_66RAdapter>},  // TMultical3_66RAdapter
    {82, kPlaceholder},  // TEE8005Month
    {83, kPlaceholder},  // TSEO6605
    {84, kPlaceholder},  // TPSC3AdapterNoSrez
    {85, kPlaceholder},  // TDiscreteInOut16RCModuleAdapter
    {86, kPlaceholder},  // THeaterRCModuleAdapter
    {87, kPlaceholder},  // TPSC3_4_07Arch30mAdapter
    {88, kPlaceholder},  // TGPS_NMEA
    {89, kPlaceholder},  // TGranElectro
    {90, kPlaceholder},  // TGranElectro2
    {91, kPlaceholder},  // TGranElectroMonth
    {92, kPlaceholder},  // TCE102
    {93, kPlaceholder},  // TCE303
    {94, kPlaceholder},  // TCE304_1
    {95, kPlaceholder},  // TCE304_2
    {96, kPlaceholder},  // TCE304_3
    {97, kPlaceholder},  // TCE301
    {98, kPlaceholder},  // TPulseCounter2ModuleAdapter
    {99, &AdapterFactory<TVTE>},  // TVTE
    {100, kPlaceholder},  // THeaterTempRCModuleAdapter
    {101, kPlaceholder},  // TI7017
    {102, kPlaceholder},  // TThermometerRCModuleAdapter
    {103, kPlaceholder},  // TSET1_4A
    {104, kPlaceholder},  // TSET3
    {105, kPlaceholder},  // TGamma3
    {106, kPlaceholder},  // TMS1000
    {107, kPlaceholder},  // TBars
    {108, &AdapterFactory<TRimRC>},  // TRimRC
    {109, &AdapterFactory<TVtd>},  // TVtd
    {110, &AdapterFactory<TVTE_1P>},  // TVTE_1P
    {111, &AdapterFactory<TVitotronic100>},  // TVitotronic100
    {112, &AdapterFactory<TVitotronic333>},  // TVitotronic333
    {113, kPlaceholder},  // TDiscreteInOut12ModuleAdapter
    {114, kPlaceholder},  // TMercury225Day2
    {115, kPlaceholder},  // TAnalogInput6ModuleAdapter
    {116, kPlaceholder},  // TAnalogInput8RCModuleAdapter
    {117, &AdapterFactory<TUS800>},  // TUS800
    {118, kPlaceholder},  // TGranElectroHH
    {119, kPlaceholder},  // TGamma1
    {120, &AdapterFactory<TPulsar24M>},  // TPulsar24M
    {121, &AdapterFactory<TLeineEl>},  // TLeineEl
    {122, kPlaceholder},  // TSEB_1TM
    {123, kPlaceholder},  // TMercury20x_Month
    {124, &AdapterFactory<TTSRV024>},  // TTSRV024
    {125, kPlaceholder},  // TPulseCounter2ModuleArchAdapter
    {126, kPlaceholder},  // TBars3
    {127, kPlaceholder},  // TSET4TMArchDayAdapter
    {128, kPlaceholder},  // TSET4TMArchMonthAdapter
    {129, kPlaceholder},  // TMercury230ARTArchMonth
    {130, &AdapterFactory<TVzljotEMProfi>},  // TVzljotEMProfi
    {131, &AdapterFactory<TVzljotERSV410>},  // TVzljotERSV410
    {132, kPlaceholder},  // TSET4TMQ2
    {133, kPlaceholder},  // TDiscreteInOut12AltModuleAdapter
    {134, kPlaceholder},  // TCE301M
    {135, &AdapterFactory<TISKRAEMECO_ME163>},  // TISKRAEMECO_ME163
    {136, &AdapterFactory<TVitotronic100KC4>},  // TVitotronic100KC4
    {137, &AdapterFactory<TCEEO>},  // TCEEO
    {138, &AdapterFactory<TCEA_102>},  // TCEA_102
    {139, &AdapterFactory<TCEA_32>},  // TCEA_32
    {140, &AdapterFactory<TMirC03_1>},  // TMirC03_1
    {141, &AdapterFactory<TMirC03_2>},  // TMirC03_2
    {142, kPlaceholder},  // TCE303Day
    {143, kPlaceholder},  // TCE303HH
    {144, kPlaceholder},  // TCE303Month
    {145, kPlaceholder},  // TCE301Day
    {146, kPlaceholder},  // TCE301HH
    {147, kPlaceholder},  // TCE301Month
    {148, &AdapterFactory<TPuma103>},  // TPuma103
    {149, kPlaceholder},  // TMercury225
    {150, kPlaceholder},  // TMercury233ARTArch30m
    {151, &AdapterFactory<TOtan>},  // TOtan
    {152, &AdapterFactory<TVTE_1PM>},  // TVTE_1PM
    {153, &AdapterFactory<TMagikaD2>},  // TMagikaD2
    {154, &AdapterFactory<TMagika232>},  // TMagika232
    {155, kPlaceholder},  // TGSMModem
    {156, kPlaceholder},  // TMeasuringChannelModuleAdapter
    {157, kPlaceholder},  // TMeasuringChannelRCModuleAdapter
    {158, kPlaceholder},  // TRMATimer
    {159, &AdapterFactory<TRIM_MKS>},  // TRIM_MKS
    {160, &AdapterFactory<TCE6827I>},  // TCE6827I
    {161, kPlaceholder},  // TSOE04
};
static_assert(std::size(kRCRowsAll) == 161);
constexpr size_t kRCRowCount = kConfiguratorBuild ? 161 : 98;

constexpr bool InCodeOrder(std::span<const TAdapterTypeRow> rows) {
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].TypeCode != i + 1) return false;
  }
  return true;
}
static_assert(InCodeOrder(kZem73002Rows) && InCodeOrder(kRCRowsAll));

TAdapterClassRef ClassByType(std::span<const TAdapterTypeRow> rows, uint8_t ACode) {
  for (const TAdapterTypeRow& r : rows) {
    if (static_cast<uint8_t>(r.TypeCode) == ACode) return r.Class;
  }
  return nullptr;
}

}  // namespace

std::span<const TAdapterTypeRow> Zem73002AdapterTypeTable() { return kZem73002Rows; }
std::span<const TAdapterTypeRow> AdapterTypeTable() { return std::span<const TAdapterTypeRow>(kRCRowsAll, kRCRowCount); }

TAdapterClassRef AdapterClassByType(uint8_t ACode) { return ClassByType(Zem73002AdapterTypeTable(), ACode); }
TAdapterClassRef RCAdapterClassByType(uint8_t ACode) { return ClassByType(AdapterTypeTable(), ACode); }

std::unique_ptr<TCustomAdapter> CreateAdapter(TAdapterClassRef AClass, TCustomEprom* AOwner) {
  if (AClass) return AClass(AOwner);
  return TZem73002SeriesAdapter::Create(AOwner);
}

}  // namespace zem
