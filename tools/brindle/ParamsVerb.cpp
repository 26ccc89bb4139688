#include "tools/brindle/ParamsVerb.h"

#include <cstdio>
#include <string>

namespace brindle::cli {

namespace {

int RunParams(const TCommandLine& Line) {
    TPluginHost host(Line.PluginPath(Line.Arguments.empty() ? "" : Line.Arguments[0]), Line.Host());
    host.Open();
    host.StartSession();
    std::printf("%5s  %-24s  %-20s  %s\n", "index", "name", "display", "value");
    const std::int32_t count = host.Effect().numParams;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::string name = host.Text(vst::effGetParamName, i);
        const std::string display = host.Text(vst::effGetParamDisplay, i);
        std::printf("%5d  %-24s  %-20s  %.6f\n", i, name.c_str(), display.c_str(),
                    double(host.GetParameter(i)));
    }
    return 0;
}

const TOption* const kParamsOptions[] = {&kPluginOption, &kSampleRateOption, &kBlockSizeOption,
                                         &kHostVersionOption};

} // namespace

const TVerb kParamsVerb = {
    "params",
    "params [OPTIONS]",
    "print every parameter with its value",
    "Loads the plug-in, starts a session (sample rate, block size, resume) and prints one line "
    "per parameter: its index, its name, its display text and its normalised value (0..1).",
    kParamsOptions,
    0,
    1,
    RunParams,
};

} // namespace brindle::cli
