#include "engine/OrvaneGFXSynth.h"

#include "engine/EngineParams.h"

namespace brindle {

TOrvaneGFXSynth::TOrvaneGFXSynth() = default;

TOrvaneGFXSynth::~TOrvaneGFXSynth() = default;

void TOrvaneGFXSynth::RegisterParams() {
    const auto rows = EngineParams();
    for (int number = 0; number < kEngineParamCount; ++number) {
        TParamInfo* info = GetParamInfo(PluginIndexOf(number));
        if (!info)
            continue;
        const TEngineParamDesc& row = rows[std::size_t(number)];
        switch (row.Registration) {
        case TParamRegistration::Plain:
            SetParamInfo(*info, row.Kind, row.Name, row.Default, row.Min, row.Max, row.Description);
            break;
        case TParamRegistration::Step:
            SetParamInfoStep(*info, row.Kind, row.Name, row.Default, row.Min, row.Max, row.Step,
                             row.Description);
            break;
        case TParamRegistration::Real:
            SetParamInfoReal(*info, row.Kind, row.Name, row.Default, row.Min, row.Max,
                             float(row.Min), float(row.Max), row.Step, row.Description);
            break;
        }
        info->NotInProgram = row.NotInProgram;
    }
}

} // namespace brindle
