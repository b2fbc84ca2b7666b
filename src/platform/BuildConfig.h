#pragma once

// Both programs carry the library from one source. The configurator's build
// (Telmont) and the updater's build (Pendrel) differ only at compile time;
// code reads the difference here and uses it with `if constexpr`.

#ifndef ZEM_CONFIGURATOR_BUILD
#error "ZEM_CONFIGURATOR_BUILD must be defined by the build (0 or 1)"
#endif

namespace zem {

inline constexpr bool kConfiguratorBuild = ZEM_CONFIGURATOR_BUILD != 0;

}  // namespace zem
