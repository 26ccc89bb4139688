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
// The number of standard parameters: a plug-in's own parameters start at this index.
inline constexpr int kStandardParamCount = 10;

// The standard slots after Bypass are reserved: no host format lists them as parameters.
inline constexpr bool IsReservedParam(int Index) {
    return Index > kParamBypass && Index < kStandardParamCount;
}

// The standard descriptors as constant data (header-only, so a host tool can read the real
// ranges without linking the framework).
struct TStandardParam {
    std::int16_t Kind;
    const char* Name;
    double Default; // real units
    int Min;
    int Max;
    const char* Description;
};

inline constexpr TStandardParam kStandardParams[kStandardParamCount] = {
    {59, "Volume", 90.0, 0, 127, "Plugin output volume"},
    {30, "Pan", 63.5, 0, 127, "Stereo position of plugin output."},
    {11, "Mute", 0.0, 0, 1, "Mute/disable plugin"},
    {11, "Solo", 0.0, 0, 1, "Solo plugin if instrument"},
    {11, "Bypass", 0.0, 0, 1, "Bypass process if effect"},
    {8, "Rsvd", 0.0, 0, 1, "Reserved, do not use"},
    {8, "Rsvd", 0.0, 0, 1, "Reserved, do not use"},
    {8, "Rsvd", 0.0, 0, 1, "Reserved, do not use"},
    {8, "Rsvd", 0.0, 0, 1, "Reserved, do not use"},
    {8, "Rsvd", 0.0, 0, 1, "Reserved, do not use"},
};

// Registers the standard descriptors (all instance-wide, step 1) into Plugin's descriptor array,
// which must hold at least kStandardParamCount entries.
void RegisterStandardParams(TDSPBasePlugin& Plugin);

} // namespace brindle
