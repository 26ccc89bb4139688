#pragma once
// The render steps that choose the sound from programs and preset files (--fxb, --program,
// --fxp) and save the sound that was set up as a preset (--save-fxp), with their options.

#include "tools/brindle/RenderVerb.h"

namespace brindle::cli {

extern const TOption kProgramOption;
extern const TOption kFxbOption;
extern const TOption kPchOption;
extern const TOption kFxpOption;
extern const TOption kSaveFxpOption;

// The verbs that show or open a sound (params, snapshot, edit) choose it as render does, with
// --program, --fxb, --fxp, --set and --set-norm.
// Loads --fxb, selects --program, loads --fxp, then applies --set and --set-norm, in the order
// render applies them.
void PrepareSound(const TCommandLine& Line, TParamCatalog& Params);

// Whether the line chooses its sound from a program or a preset file (the demo chain is then
// left out).
bool ChoosesPreset(const TCommandLine& Line);
// Loads --fxb (whose saved current program becomes the current one) or imports --pch, then
// selects --program where given.
void LoadBankAndProgram(const TCommandLine& Line, TPluginHost& Host);
// Loads --fxb, selects --program, loads --fxp into the current program, in that order.
void LoadPresetFiles(const TCommandLine& Line, TPluginHost& Host);
// LoadPresetFiles as a render step.
void LoadPresets(TRenderJob& Job);
// Writes the current program, as the settings left it, to --save-fxp.
void SavePreset(TRenderJob& Job);

} // namespace brindle::cli
