/*
 * Declares the options that pick a sound from programs and VST files, and applies them to a loaded
 * plug-in in a fixed order: a bank, an old bank imported over it, a program selection, then one
 * preset into whatever program is then current. A VST 2.x host is required only when one of these
 * options is actually given, so lines without them work with any plug-in format.
 */
#include "tools/brindle/PresetSteps.h"

#include "tools/brindle/PresetContainers.h"
#include "tools/brindle/SettingOptions.h"

namespace brindle::cli {

const TOption kProgramOption = {.Name = "--program",
                                .Value = "N|NAME",
                                .Help = "select program N (0..127) or the program of that name\n"
                                        "(the factory bank's, or that of --fxb); default: the\n"
                                        "program the bank was saved with",
                                .Needs = "a program number or name"};
const TOption kFxbOption = {.Name = "--fxb",
                            .Value = "FILE",
                            .Help = "load a bank file (.fxb) before the other settings; the\n"
                                    "program it was saved with becomes the current one",
                            .Needs = "a bank file",
                            .Files = "fxb"};
const TOption kPchOption = {.Name = "--pch",
                            .Value = "FILE",
                            .Help = "import an old bank (.pch) over the factory bank's programs",
                            .Needs = "an old bank file",
                            .Files = "pch"};
const TOption kFxpOption = {.Name = "--fxp",
                            .Value = "FILE",
                            .Help = "load a preset file (.fxp) into the current program",
                            .Needs = "a preset file",
                            .Files = "fxp"};
const TOption kSaveFxpOption = {.Name = "--save-fxp",
                                .Value = "OUT.fxp",
                                .Help = "save the current program, after the --set options, as\n"
                                        "a preset file",
                                .Needs = "a preset file name",
                                .Files = "fxp"};

// --pch is not counted, so importing an old bank alone does not count as choosing a preset.
bool ChoosesPreset(const TCommandLine& Line) {
    return Line.Has(kProgramOption) || Line.Has(kFxbOption) || Line.Has(kFxpOption);
}

void LoadBankAndProgram(const TCommandLine& Line, TPluginHost& Plugin) {
    // Returning before RequireVst keeps other formats usable when none of these options is
    // present.
    if (!Line.Has(kFxbOption) && !Line.Has(kPchOption) && !Line.Has(kProgramOption))
        return;
    TVstHost& Host = RequireVst(Plugin, "--fxb, --pch or --program");
    if (const auto bank = Line.Text(kFxbOption)) {
        const TFxFile file = ReadFxFile(*bank);
        if (!file.IsBank())
            throw THostError(*bank + ": a preset file, not a bank (use --fxp)");
        LoadFxFile(Host, file);
    }
    // Runs after --fxb, so the old bank's presets land over the programs the bank file just set.
    if (const auto old = Line.Text(kPchOption))
        ImportOldBankFile(Host, *old);
    if (const auto program = Line.Text(kProgramOption))
        SelectProgram(Host, *program);
}

void LoadPresetFiles(const TCommandLine& Line, TPluginHost& Host) {
    // The bank and program come first so that --fxp fills the program they selected.
    LoadBankAndProgram(Line, Host);
    if (const auto preset = Line.Text(kFxpOption)) {
        TVstHost& vst = RequireVst(Host, "--fxp");
        const TFxFile file = ReadFxFile(*preset);
        if (file.IsBank())
            throw THostError(*preset + ": a bank file, not a preset (use --fxb)");
        LoadFxFile(vst, file);
    }
}

void LoadPresets(TRenderJob& Job) {
    LoadPresetFiles(Job.Line, Job.Host);
}

void PrepareSound(const TCommandLine& Line, TParamCatalog& Params) {
    LoadPresetFiles(Line, Params.Host());
    // Settings follow the files, so --set and --set-norm override values the files loaded.
    ApplySettings(Line, Params);
}

void SavePreset(TRenderJob& Job) {
    // Nothing is written without --save-fxp; with it the plug-in must be VST 2.x.
    if (const auto path = Job.Line.Text(kSaveFxpOption))
        SavePresetFile(RequireVst(Job.Host, "--save-fxp"), *path);
}

} // namespace brindle::cli
