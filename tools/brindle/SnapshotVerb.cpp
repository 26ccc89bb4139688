#include "tools/brindle/SnapshotVerb.h"

#include <cstdio>
#include <string>

namespace brindle::cli {

namespace {

// Themes 0 to 4; without --theme the plug-in's default theme.
const TOption kThemeOption = {
    "--theme",
    "N",
    "editor theme 0 to 4 (default 1): 0 Legacy, 1 Gray, 2 Gray 2, 3 Teal, 4 Blue",
    true,
    0.0,
    4.0,
    true,
    "a theme number, 0 to 4"};
constexpr int kDefaultTheme = 1;

int RunSnapshot(const TCommandLine& Line) {
    const std::string& output = Line.Arguments[0];
    const int theme = int(Line.Number(kThemeOption).value_or(kDefaultTheme));
    TPluginHost host(Line.PluginPath(), Line.Host());
    host.Open();
    std::string path = output;
    if (host.Dispatch(vst::effVendorSpecific, vst::kBrindleSnapshotRequest, theme, path.data()) !=
        1)
        throw THostError(output + ": cannot write the picture (or " + host.Path() +
                         " paints no snapshot)");
    std::printf("%s: theme %d\n", output.c_str(), theme);
    return kExitSuccess;
}

const TOption* const kSnapshotOptions[] = {&kThemeOption, &kPluginOption, &kHostVersionOption};

} // namespace

const TVerb kSnapshotVerb = {
    "snapshot",
    "snapshot [OPTIONS] OUT.png",
    "paint the editor's controls of a theme into a PNG file",
    "Loads the plug-in as a host does and asks it to paint a gallery of every control kind and "
    "style of one editor theme (panel surfaces with captions, knobs at their minimum, middle and "
    "maximum, vertical and horizontal sliders, switches, buttons, value boxes, labels and the "
    "placeholder of a control without a look) into OUT.png. Needs no X server.",
    kSnapshotOptions,
    1,
    1,
    RunSnapshot,
};

} // namespace brindle::cli
