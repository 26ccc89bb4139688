#pragma once
// The ten standard parameters every plug-in registers at indices 0 to 9, before its own.

#include <cstdint>

namespace brindle {

class TDSPBasePlugin;

inline constexpr int kParamVolume = 0;
inline constexpr int kParamPan = 1;
inline constexpr int kParamMute = 2;
inline constexpr int kParamSolo = 3;
inline constexpr int kParamBypass = 4;
inline constexpr int kStandardParamCount = 10;

// Registers the standard descriptors (all instance-wide, step 1) into Plugin's descriptor array,
// which must hold at least kStandardParamCount entries.
void RegisterStandardParams(TDSPBasePlugin& Plugin);

} // namespace brindle
