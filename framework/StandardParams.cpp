/*
 * Copies the ten constant standard descriptors into the plug-in's first parameter slots and marks
 * each NotInProgram. Indices the plug-in has no descriptor for are skipped.
 */
#include "framework/StandardParams.h"

#include "framework/BasePlugin.h"

namespace brindle {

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
