/*
 * Maps one-byte adapter type codes onto adapter factories through two tables. One table is used by
 * the Zem73002 lookups and holds codes 1 to 37. The other is the RC table, which holds codes 1 to
 * 161, but a build other than the configurator exposes only its first 98. Each row pairs a code
 * with an AdapterFactory instantiation. The lookups scan a table for the code and return that
 * row's factory or null, and CreateAdapter turns the result into an adapter owned by the caller,
 * falling back to TZem73002SeriesAdapter when the lookup gave null. Compile-time checks hold each
 * table to its row count and to codes numbered 1, 2, 3 in row order.
 */
#include "adapters/AdapterTypes.h"

#include <array>

#include "adapters/AnalogModuleAdapters.h"
#include "adapters/ArchiveAdapters.h"
#include "adapters/C6827IAdapters.h"
#include "adapters/C68xxAdapters.h"
#include "adapters/CEAdapters.h"
#include "adapters/ControlUnitAdapters.h"
#include "adapters/EE8005Adapters.h"
#include "adapters/EMPSAdapters.h"
#include "adapters/ElectricityMeterRCAdapters.h"
#include "adapters/GammaMS1000BarsAdapters.h"
#include "adapters/GranElectroAdapters.h"
#include "adapters/HeatComputerAdapters.h"
#include "adapters/HeatFlowAdapters.h"
#include "adapters/HeatMeterAdapters.h"
#include "adapters/IOModuleAdapters.h"
#include "adapters/IskraAdapters.h"
#include "adapters/MagikaAdapters.h"
#include "adapters/Mercury225Adapters.h"
#include "adapters/Mercury230RCAdapters.h"
#include "adapters/MercuryAdapters.h"
#include "adapters/MercuryArchiveAdapters.h"
#include "adapters/MercuryPLCAdapters.h"
#include "adapters/MirAdapters.h"
#include "adapters/ModuleAdapters.h"
#include "adapters/PSC3_4_07Adapters.h"
#include "adapters/PSCAdapters.h"
#include "adapters/PumaOtanLeineAdapters.h"
#include "adapters/RCHeatMeterAdapters.h"
#include "adapters/RCModuleAdapters.h"
#include "adapters/RimAdapters.h"
#include "adapters/SAE1Adapters.h"
#include "adapters/SEBAdapters.h"
#include "adapters/SEOAdapters.h"
#include "adapters/SETAdapters.h"
#include "adapters/SETRCAdapters.h"
#include "adapters/VitotronicAdapters.h"
#include "adapters/VzljotAdapters.h"

namespace zem {

namespace {

// Row i holds code i + 1. The same code names different classes in the two tables: code 2 builds
// TPSC3_4Adapter here but TSEB2AAdapter in the RC table, so a code means something only together
// with the table it is looked up in.
constexpr TAdapterTypeRow kZem73002Rows[] = {
    {1, &AdapterFactory<TPulseCounter24ModuleAdapter>},
    {2, &AdapterFactory<TPSC3_4Adapter>},
    {3, &AdapterFactory<TSEB2BAdapter>},
    {4, &AdapterFactory<TMultical3B>},
    {5, &AdapterFactory<TMultical3R>},
    {6, &AdapterFactory<TPulseCounter8ModuleAdapter>},
    {7, &AdapterFactory<TAnalogInput5ModuleAdapter>},
    {8, &AdapterFactory<TPSC3_4Adapter1>},
    {9, &AdapterFactory<TSEOAdapter>},
    {10, &AdapterFactory<TSETAdapter>},
    {11, &AdapterFactory<TSETAdapter1>},
    {12, &AdapterFactory<TTemperatureSensorModuleAdapter>},
    {13, &AdapterFactory<TMultical3CDEAdapter>},
    {14, &AdapterFactory<TPulseCounter8V2ModuleAdapter>},
    {15, &AdapterFactory<TSET2Adapter>},
    {16, &AdapterFactory<TSET2Adapter1>},
    {17, &AdapterFactory<TMercury>},
    {18, &AdapterFactory<TC6823Adapter>},
    {19, &AdapterFactory<TPulseInput8ModuleAdapter>},
    {20, &AdapterFactory<TSet2AdapterQ>},
    {21, &AdapterFactory<TMercury200M>},
    {22, &AdapterFactory<TFlowmeterAdapter>},
    {23, &AdapterFactory<TC6850Adapter>},
    {24, &AdapterFactory<TC6850QAdapter>},
    {25, &AdapterFactory<TPulseRegister1ModuleAdapter>},
    {26, &AdapterFactory<TMercury230>},
    {27, &AdapterFactory<TMercury230ART>},
    {28, &AdapterFactory<TPulseRegister2ModuleAdapter>},
    {29, &AdapterFactory<TMercury200W>},
    {30, &AdapterFactory<TPC6806>},
    {31, &AdapterFactory<TMercury230ART2>},
    {32, &AdapterFactory<TC6823MAdapter>},
    {33, &AdapterFactory<TC6827Adapter>},
    {34, &AdapterFactory<TPowerSupplyModuleAdapter>},
    {35, &AdapterFactory<TERSV>},
    {36, &AdapterFactory<TC6827M1Adapter>},
    {37, &AdapterFactory<TEMPSD210S4Adapter>},
};
// Pins the row count, so adding or dropping a row fails the build until this number agrees.
static_assert(std::size(kZem73002Rows) == 37);

// Codes 1 to 161; the updater's build knows the first 98.
constexpr TAdapterTypeRow kRCRowsAll[] = {
    {1, &AdapterFactory<TPulseCounter24ModuleAdapter>},
    {2, &AdapterFactory<TSEB2AAdapter>},
    {3, &AdapterFactory<TPSC3Adapter>},
    {4, &AdapterFactory<TPSC4Adapter>},
    {5, &AdapterFactory<TAnalogInput5ModuleAdapter>},
    {6, &AdapterFactory<TPulseCounter8V2ModuleAdapter>},
    {7, &AdapterFactory<TMultical3CAdapter>},
    {8, &AdapterFactory<TMultical3DAdapter>},
    {9, &AdapterFactory<TMultical3EAdapter>},
    {10, &AdapterFactory<TSET2Adapter>},
    {11, &AdapterFactory<TSET2Adapter1>},
    {12, &AdapterFactory<TSet2AdapterQ>},
    {13, &AdapterFactory<TMercury200M_RC>},
    {14, &AdapterFactory<TC6823Adapter>},
    {15, &AdapterFactory<TC6850Adapter>},
    {16, &AdapterFactory<TC6850QAdapter>},
    {17, &AdapterFactory<TMercury230M220>},
    {18, &AdapterFactory<TPulseRegister1ModuleAdapter>},
    {19, &AdapterFactory<TInputOutput8ModuleAdapter>},
    {20, &AdapterFactory<TRelayOutputModuleAdapter>},
    {21, &AdapterFactory<TPulseRegister2ModuleAdapter>},
    {22, &AdapterFactory<TPC6806>},
    {23, &AdapterFactory<TC6823MAdapter>},
    {24, &AdapterFactory<TMercury230AR>},
    {25, &AdapterFactory<TMercury230ART_RC>},
    {26, &AdapterFactory<TDiscreteInput8ModuleAdapter>},
    {27, &AdapterFactory<TMercury201PLC>},
    {28, &AdapterFactory<TECLComfort300>},
    {29, &AdapterFactory<TMercury200PLC>},
    {30, &AdapterFactory<TMercury230PLC>},
    {31, &AdapterFactory<TVzljotTSRV>},
    {32, &AdapterFactory<TPowerSupplyModuleAdapter>},
    {33, &AdapterFactory<TMultical401DAdapter>},
    {34, &AdapterFactory<TDymetic4412DAdapter>},
    {35, &AdapterFactory<TTemperatureRCModuleAdapter>},
    {36, &AdapterFactory<TDiscreteInputRCModuleAdapter>},
    {37, &AdapterFactory<TSOET_MAdapter>},
    {38, &AdapterFactory<TC6827M1Adapter>},
    {39, &AdapterFactory<TDiscreteOutputRCModuleAdapter>},
    {40, &AdapterFactory<TMercury230ART2_RC>},
    {41, &AdapterFactory<TERSV>},
    {42, &AdapterFactory<TPSC_4TM>},
    {43, &AdapterFactory<TMercury201PLCGroup>},
    {44, &AdapterFactory<TMercury200PLCGroup>},
    {45, &AdapterFactory<TMercury230PLCGroup>},
    {46, &AdapterFactory<TPLCComutatorAdapter>},
    {47, &AdapterFactory<TPLCTimerAdapter>},
    {48, &AdapterFactory<TSETAM_MAdapter>},
    {49, &AdapterFactory<TEuroAlphaAdapter>},
    {50, &AdapterFactory<TFlowmeterAdapter>},
    {51, &AdapterFactory<TC6822Adapter>},
    {52, &AdapterFactory<TPSC3_4Arch30mAdapter>},
    {53, &AdapterFactory<TMalahitTC8Adapter>},
    {54, &AdapterFactory<TPSC3_4ArchMonthAdapter>},
    {55, &AdapterFactory<TSET4TMArch30mAdapter>},
    {56, &AdapterFactory<TSET4TMJournalArchAdapter>},
    {57, &AdapterFactory<TMercury230ARTArch30m>},
    {58, &AdapterFactory<TMercury230ARTJournalArch>},
    {59, &AdapterFactory<TSEB2A07Adapter>},
    {60, &AdapterFactory<TMercury230ARTDayArch>},
    {61, &AdapterFactory<TRegisterIdRCModuleAdapter>},
    {62, &AdapterFactory<TPSC4TMArchDayAdapter>},  // TPSC4TMArchDayAdapter (updater build: TSET4TMArchDayAdapter)
    {63, &AdapterFactory<TPSC4TMArchMonthAdapter>},  // TPSC4TMArchMonthAdapter (updater build: TSET4TMArchMonthAdapter)
    {64, &AdapterFactory<TPSC3_4ArchMonthPAdapter>},
    {65, &AdapterFactory<TMercury230M220DayArch>},
    {66, &AdapterFactory<TSEB2A100AMonthAdapter>},
    {67, &AdapterFactory<TEMPS_D210S4Adapter>},
    {68, &AdapterFactory<TPulseCounter15ModuleAdapter>},
    {69, &AdapterFactory<TEMPS_X_4XXX1Adapter>},
    {70, &AdapterFactory<TEMPS_X_4XXX2Adapter>},
    {71, &AdapterFactory<TTERM02Adapter>},
    {72, &AdapterFactory<TDiscreteInput256ModuleAdapter>},
    {73, &AdapterFactory<TEE8005>},
    {74, &AdapterFactory<TSAE1>},
    {75, &AdapterFactory<TMercury225Day>},
    {76, &AdapterFactory<TKSUB>},
    {77, &AdapterFactory<TNK33>},
    {78, &AdapterFactory<TIUVV>},
    {79, &AdapterFactory<TSAE1Month>},
    {80, &AdapterFactory<TSAE1Jour>},
    {81, &AdapterFactory<TMultical3_66RAdapter>},
    {82, &AdapterFactory<TEE8005Month>},
    {83, &AdapterFactory<TSEO6605>},
    {84, &AdapterFactory<TPSC3AdapterNoSrez>},
    {85, &AdapterFactory<TDiscreteInOut16RCModuleAdapter>},
    {86, &AdapterFactory<THeaterRCModuleAdapter>},
    {87, &AdapterFactory<TPSC3_4_07Arch30mAdapter>},
    {88, &AdapterFactory<TGPS_NMEA>},
    {89, &AdapterFactory<TGranElectro>},
    {90, &AdapterFactory<TGranElectro2>},
    {91, &AdapterFactory<TGranElectroMonth>},
    {92, &AdapterFactory<TCE102>},
    {93, &AdapterFactory<TCE303>},
    {94, &AdapterFactory<TCE304_1>},
    {95, &AdapterFactory<TCE304_2>},
    {96, &AdapterFactory<TCE304_3>},
    {97, &AdapterFactory<TCE301>},
    {98, &AdapterFactory<TPulseCounter2ModuleAdapter>},
    {99, &AdapterFactory<TVTE>},
    {100, &AdapterFactory<THeaterTempRCModuleAdapter>},
    {101, &AdapterFactory<TI7017>},
    {102, &AdapterFactory<TThermometerRCModuleAdapter>},
    {103, &AdapterFactory<TSET1_4A>},
    {104, &AdapterFactory<TSET3>},
    {105, &AdapterFactory<TGamma3>},
    {106, &AdapterFactory<TMS1000>},
    {107, &AdapterFactory<TBars>},
    {108, &AdapterFactory<TRimRC>},
    {109, &AdapterFactory<TVtd>},
    {110, &AdapterFactory<TVTE_1P>},
    {111, &AdapterFactory<TVitotronic100>},
    {112, &AdapterFactory<TVitotronic333>},
    {113, &AdapterFactory<TDiscreteInOut12ModuleAdapter>},
    {114, &AdapterFactory<TMercury225Day2>},
    {115, &AdapterFactory<TAnalogInput6ModuleAdapter>},
    {116, &AdapterFactory<TAnalogInput8RCModuleAdapter>},
    {117, &AdapterFactory<TUS800>},
    {118, &AdapterFactory<TGranElectroHH>},
    {119, &AdapterFactory<TGamma1>},
    {120, &AdapterFactory<TPulsar24M>},
    {121, &AdapterFactory<TLeineEl>},
    {122, &AdapterFactory<TSEB_1TM>},
    {123, &AdapterFactory<TMercury20x_Month>},
    {124, &AdapterFactory<TTSRV024>},
    {125, &AdapterFactory<TPulseCounter2ModuleArchAdapter>},
    {126, &AdapterFactory<TBars3>},
    {127, &AdapterFactory<TSET4TMArchDay127Adapter>},  // TSET4TMArchDayAdapter
    {128, &AdapterFactory<TSET4TMArchMonth128Adapter>},  // TSET4TMArchMonthAdapter
    {129, &AdapterFactory<TMercury230ARTArchMonth>},
    {130, &AdapterFactory<TVzljotEMProfi>},
    {131, &AdapterFactory<TVzljotERSV410>},
    {132, &AdapterFactory<TSET4TMQ2>},
    {133, &AdapterFactory<TDiscreteInOut12AltModuleAdapter>},
    {134, &AdapterFactory<TCE301M>},
    {135, &AdapterFactory<TISKRAEMECO_ME163>},
    {136, &AdapterFactory<TVitotronic100KC4>},
    {137, &AdapterFactory<TCEEO>},
    {138, &AdapterFactory<TCEA_102>},
    {139, &AdapterFactory<TCEA_32>},
    {140, &AdapterFactory<TMirC03_1>},
    {141, &AdapterFactory<TMirC03_2>},
    {142, &AdapterFactory<TCE303Day>},
    {143, &AdapterFactory<TCE303HH>},
    {144, &AdapterFactory<TCE303Month>},
    {145, &AdapterFactory<TCE301Day>},
    {146, &AdapterFactory<TCE301HH>},
    {147, &AdapterFactory<TCE301Month>},
    {148, &AdapterFactory<TPuma103>},
    {149, &AdapterFactory<TMercury225>},
    {150, &AdapterFactory<TMercury233ARTArch30m>},
    {151, &AdapterFactory<TOtan>},
    {152, &AdapterFactory<TVTE_1PM>},
    {153, &AdapterFactory<TMagikaD2>},
    {154, &AdapterFactory<TMagika232>},
    {155, &AdapterFactory<TGSMModem>},
    {156, &AdapterFactory<TMeasuringChannelModuleAdapter>},
    {157, &AdapterFactory<TMeasuringChannelRCModuleAdapter>},
    {158, &AdapterFactory<TRMATimer>},
    {159, &AdapterFactory<TRIM_MKS>},
    {160, &AdapterFactory<TCE6827I>},
    {161, &AdapterFactory<TSOE04>},
};
// Counts all 161 rows in every build; the build-dependent cut is made by kRCRowCount, not by
// shortening the array.
static_assert(std::size(kRCRowsAll) == 161);
// The number of RC rows AdapterTypeTable exposes: all 161 in the configurator build, otherwise the
// first 98. For example, code 99 (TVTE) resolves in the configurator build and gives nullptr
// elsewhere. Cutting a prefix keeps exactly codes 1 to 98 only because the rows are in code order.
constexpr size_t kRCRowCount = kConfiguratorBuild ? 161 : 98;

// True only when the row at index i carries code i + 1, so codes start at 1, run without gaps or
// repeats, and code c sits at index c - 1. Being constexpr, it is evaluated in the static_assert
// below rather than at run time.
constexpr bool InCodeOrder(std::span<const TAdapterTypeRow> rows) {
  for (size_t i = 0; i < rows.size(); ++i) {
    // A row out of place fails here: for example, code 5 written at index 3, where 4 is expected.
    if (rows[i].TypeCode != i + 1) return false;
  }
  return true;
}
// Reordering, inserting or repeating a row in either table stops the build. This also guarantees
// that the 98-row prefix taken for the non-configurator build is exactly codes 1 to 98.
static_assert(InCodeOrder(kZem73002Rows) && InCodeOrder(kRCRowsAll));

// Scans rows front to back and returns the Class of the first row whose code, narrowed to a byte,
// equals ACode. Every code in both tables is at most 161, so the narrowing changes none of them. A
// code with no row gives nullptr: for example 0, 38 in the Zem73002 table, or anything past the RC
// rows this build exposes.
TAdapterClassRef ClassByType(std::span<const TAdapterTypeRow> rows, uint8_t ACode) {
  for (const TAdapterTypeRow& r : rows) {
    if (static_cast<uint8_t>(r.TypeCode) == ACode) return r.Class;
  }
  // Null is the not-found result that CreateAdapter checks for.
  return nullptr;
}

}  // namespace

// All 37 rows; unlike the RC table, this one does not depend on the build.
std::span<const TAdapterTypeRow> Zem73002AdapterTypeTable() { return kZem73002Rows; }
// A view of the leading kRCRowCount rows. The array always holds 161, so in the non-configurator
// build the rows past 98 are compiled in but not reachable through this view or the RC lookup.
std::span<const TAdapterTypeRow> AdapterTypeTable() {
  return std::span<const TAdapterTypeRow>(kRCRowsAll, kRCRowCount);
}

// Looks up a code in the Zem73002 table; gives nullptr when the code has no row.
TAdapterClassRef AdapterClassByType(uint8_t ACode) { return ClassByType(Zem73002AdapterTypeTable(), ACode); }
// Looks up a code in the RC table as cut for this build, so the same code can give a class in one
// build and nullptr in another.
TAdapterClassRef RCAdapterClassByType(uint8_t ACode) { return ClassByType(AdapterTypeTable(), ACode); }

// Builds an adapter for AOwner from a class returned by the lookups above and hands it to the
// caller as a unique_ptr.
std::unique_ptr<TCustomAdapter> CreateAdapter(TAdapterClassRef AClass, TCustomEprom* AOwner) {
  // A non-null class is called with the owner, and its result is returned as it is.
  if (AClass) return AClass(AOwner);
  // A null class, for example from a code the table lacks, falls back to
  // TZem73002SeriesAdapter::Create with the same owner instead of returning null directly.
  return TZem73002SeriesAdapter::Create(AOwner);
}

}  // namespace zem
