/*
 * Implements the snapshot verb, which asks a loaded plug-in to paint a picture of itself into a
 * PNG file through vendor-specific dispatch requests. RunSnapshot first refuses output names that
 * lack .png, then takes one of two paths: the controllers window when --controllers is given,
 * otherwise the gallery or one editor page. Each path builds a host and opens it with the line's
 * program, bank, preset and settings through OpenWithSound before dispatching. Any reply other
 * than 1 is treated as a failed write. Page and view names are matched without regard to case and
 * turned into indices into their name tables.
 */
#include "tools/brindle/SnapshotVerb.h"

#include "tools/brindle/PresetSteps.h"
#include "tools/brindle/SettingOptions.h"
#include "tools/brindle/Suggestions.h"
#include "tools/brindle/VstHost.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

namespace brindle::cli {

namespace {

// Without --theme the plug-in's default theme.
constexpr int kDefaultTheme = 1;

// Returns the index of Name in the plug-in's page table, compared case-insensitively so "reverb"
// and "REVERB" find the same page, or -1 when nothing matches; the -1 is what makes the option's
// check refuse the value.
int PageNumber(std::string_view Name) {
    const auto* begin = std::begin(vst::kBrindleEditorPages);
    const auto* end = std::end(vst::kBrindleEditorPages);
    const auto* found =
        std::find_if(begin, end, [Name](const char* P) { return LowerCase(Name) == LowerCase(P); });
    return found == end ? -1 : int(found - begin);
}

const TOption kPageOption = {
    .Name = "--page",
    .Value = "NAME",
    .Help = "notebook page shown (default Reverb): Reverb, Chorus,\nDistortion, XFilter, Delay, "
            "Phaser, EQ, FX or FXMod (FX Out's pages)",
    .Needs = "a page name: Reverb, Chorus, Distortion, XFilter, Delay, Phaser, EQ, FX or FXMod",
    .Check = [](std::string_view Value) { return PageNumber(Value) >= 0; },
    .Words = "Reverb Chorus Distortion XFilter Delay Phaser EQ FX FXMod"};

const TOption kGalleryOption = {
    "--gallery", nullptr,
    "paint the gallery of every control kind and style of the\ntheme instead of the editor"};

// The views of the controllers window, by the number the plug-in takes.
constexpr const char* kControllerViews[] = {"Standard", "RPN", "NRPN", "All"};

// Works like PageNumber for the controller views: "nrpn" gives 2, and an unknown name gives -1.
int ViewNumber(std::string_view Name) {
    const auto* found =
        std::find_if(std::begin(kControllerViews), std::end(kControllerViews),
                     [Name](const char* View) { return LowerCase(Name) == LowerCase(View); });
    return found == std::end(kControllerViews) ? -1 : int(found - std::begin(kControllerViews));
}

const TOption kControllersOption = {
    .Name = "--controllers",
    .Value = "VIEW",
    .Help = "paint the controllers window (the controller map) instead\nof the editor, in one "
            "view: Standard, RPN, NRPN or All",
    .Needs = "a view: Standard, RPN, NRPN or All",
    .Check = [](std::string_view Value) { return ViewNumber(Value) >= 0; },
    .Words = "Standard RPN NRPN All"};

// Only a numeric range is checked here; a row the chosen view lacks passes the option and is
// refused by the plug-in at dispatch, which ends in the "no row N" error below.
const TOption kRowOption = {"--row",
                            "N",
                            "with --controllers: the controller row selected (default 0,\n"
                            "the first row of the view)",
                            true,
                            0.0,
                            16383.0 + 3.0,
                            true,
                            "a row number"};

// Loads the plug-in and sets it up as the line chooses (program, bank, preset, settings).
void OpenWithSound(const TCommandLine& Line, TVstHost& Host) {
    // The host is opened before the catalog is made from it and before PrepareSound applies the
    // line's program, bank, preset and settings to it.
    Host.Open();
    TParamCatalog params(Host);
    PrepareSound(Line, params);
}

int RunSnapshot(const TCommandLine& Line) {
    // The plug-in paints PNG pictures only; another extension is refused rather than given PNG
    // data under its name.
    if (!HasExtension(Line.Arguments[0], ".png")) {
        std::fprintf(stderr,
                     "brindle: snapshot: %s: snapshot writes PNG pictures only; name the file "
                     ".png\nTry 'brindle help snapshot'.\n",
                     Line.Arguments[0].c_str());
        return kExitUsage;
    }
    if (const auto given = Line.Text(kControllersOption)) {
        // The option's check has already accepted the view, so ViewNumber is not -1 here. The name
        // is taken from the table, so the messages show its table spelling: "rpn" prints as "RPN".
        const std::string view = kControllerViews[ViewNumber(*given)];
        // Without --row the first row, 0, is selected.
        const int row = int(Line.Number(kRowOption).value_or(0.0));
        TVstHost host(Line.PluginPath(), Line.Host());
        OpenWithSound(Line, host);
        // A non-const copy, so that data() yields the writable char pointer handed to the dispatch
        // call.
        std::string path = Line.Arguments[0];
        // The view index goes in the integer argument and the row in the float argument.
        if (host.Dispatch(vst::effVendorSpecific, vst::kBrindleControllersSnapshotRequest,
                          ViewNumber(view), path.data(), float(row)) != 1)
            throw THostError(Line.Arguments[0] + ": cannot write the picture (no row " +
                             std::to_string(row) + " in the " + view + " view, or " + host.Path() +
                             " paints no controllers window)");
        std::printf("%s: controllers window, %s view, row %d\n", Line.Arguments[0].c_str(),
                    view.c_str(), row);
        return kExitSuccess;
    }
    const std::string& output = Line.Arguments[0];
    const int theme = int(Line.Number(kThemeOption).value_or(kDefaultTheme));
    const std::string page =
        vst::kBrindleEditorPages[std::max(0, PageNumber(Line.Text(kPageOption).value_or("")))];
    const bool gallery = Line.Has(kGalleryOption);
    TVstHost host(Line.PluginPath(), Line.Host());
    OpenWithSound(Line, host);
    const int zoom = ApplyZoomOption(Line, host);
    std::string path = output;
    // The gallery request takes only the theme and the path. The editor request also takes the
    // page index, recomputed from the table name chosen above.
    const std::intptr_t written =
        gallery ? host.Dispatch(vst::effVendorSpecific, vst::kBrindleSnapshotRequest, theme,
                                path.data())
                : host.Dispatch(vst::effVendorSpecific, vst::kBrindleEditorSnapshotRequest, theme,
                                path.data(), float(PageNumber(page)));
    if (written != 1)
        throw THostError(output + ": cannot write the picture (or " + host.Path() +
                         " paints no snapshot)");
    if (gallery)
        std::printf("%s: gallery, theme %d\n", output.c_str(), theme);
    else
        std::printf("%s: %s page, theme %d%s\n", output.c_str(), page.c_str(), theme,
                    zoom ? (", zoom " + std::to_string(zoom) + " %").c_str() : "");
    return kExitSuccess;
}

// The sound options are included so that a program, bank, preset or setting can be applied before
// painting, as render does.
const TOption* const kSnapshotOptions[] = {
    &kThemeOption,   &kPageOption,    &kZoomOption,       &kGalleryOption, &kControllersOption,
    &kRowOption,     &kProgramOption, &kFxbOption,        &kFxpOption,     &kSetOption,
    &kSetNormOption, &kPluginOption,  &kHostVersionOption};

} // namespace

const TVerb kSnapshotVerb = {
    "snapshot",
    "snapshot [OPTIONS] OUT.png",
    "paint the plug-in's editor (one notebook page) into a PNG file",
    "Loads the plug-in as a host does and asks it to paint its whole 772 x 314 editor with the "
    "current parameter values, one notebook page shown (--page), in one theme, into OUT.png. "
    "With --gallery it paints a gallery of every control kind and style of the theme instead "
    "(panel surfaces with captions, knobs at their minimum, middle and maximum, sliders, "
    "switches, buttons, value boxes, labels and the placeholder of a control without a look). "
    "--zoom paints the editor 1.5 or 2 times larger (text and lines drawn at that size). "
    "With --controllers it paints the controllers window with the plug-in's controller map in "
    "one view, one controller row selected (--row), as a freshly opened window shows it. Needs "
    "no X server. --program, --fxb, --fxp and --set set the plug-in up first, as render "
    "does, so a preset can be seen without a host.",
    kSnapshotOptions,
    1,
    1,
    RunSnapshot,
};

} // namespace brindle::cli
