#include "framework/StandardParams.h"

#include "framework/BasePlugin.h"

namespace brindle {

namespace {

struct TStandardParam {
    std::int16_t Kind;
    const char* Name;
    double Default; // real units
    int Min;
    int Max;
    const char* Description;
};

constexpr TStandardParam kStandardParams[kStandardParamCount] = {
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

} // namespace

void RegisterStandardParams(TDSPBasePlugin& Plugin) {
    for (int i = 0; i < kStandardParamCount; ++i) {
        TParamInfo* info = Plugin.GetParamInfo(i);
        if (!info)
            continue;
        const TStandardParam& p = kStandardParams[i];
        SetParamInfo(*info, p.Kind, p.Name, p.Default, p.Min, p.Max, p.Description);
        info->NotInProgram = true;
    }
}

} // namespace brindle
