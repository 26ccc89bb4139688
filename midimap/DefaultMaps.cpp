/*
 * Builds the standard controller maps on a TParamCtrlMap and picks a controller for a new editor
 * mapping. Each AddTarget call takes the source, the target kind, the target index and the source
 * number, in the order ReadTarget also uses. AddDefaultTargets adds its targets one by one with no
 * update bracket, while BuildFullControllerMap clears the map and wraps every addition in
 * BeginMapUpdate and EndMapUpdate. The picker asks the map for free numbers type by type.
 */
#include "midimap/DefaultMaps.h"

#include "framework/StandardParams.h"
#include "midimap/ControllerState.h"

namespace brindle {

namespace {

// Controller numbers that the decoder consumes (data entry buttons, NRPN and RPN numbers) or
// that the default map routes by hand (volume, pan).
bool DefaultSkips(int n) {
    return n == kInternalVolume || n == kInternalPan || (n >= 96 && n <= 101);
}

void AddAlias(TParamCtrlMap& Map, int Number, const char* Name) {
    // The alias target's index is its own controller number; the name is set only when the map
    // created an entry for it.
    Map.AddTarget(kSourceCC, kTargetAlias, Number, Number);
    if (TCCMapping* entry = Map.GetEntry(kSourceCC, Number))
        entry->Name = Name;
}

} // namespace

void AddDefaultTargets(TParamCtrlMap& Map) {
    Map.AddTarget(kSourceCC, kTargetInternal, kInternalVolume, kInternalVolume);
    Map.AddTarget(kSourceCC, kTargetInternal, kInternalPan, kInternalPan);
    Map.AddTarget(kSourceChanPressure, kTargetInternal, kInternalChanPressure, 0);
    Map.AddTarget(kSourceKeyPressure, kTargetInternal, kInternalKeyPressure, 0);
    Map.AddTarget(kSourcePitchBend, kTargetInternal, kInternalPitchBend, 0);
    // RPN numbers 0, 1 and 2 drive bend range, fine tune and coarse tune.
    Map.AddTarget(kSourceRPN, kTargetInternal, kInternalBendRange, 0);
    Map.AddTarget(kSourceRPN, kTargetInternal, kInternalFineTune, 1);
    Map.AddTarget(kSourceRPN, kTargetInternal, kInternalCoarseTune, 2);
    AddAlias(Map, 118, "Plugin Program");
    AddAlias(Map, 119, "Reset All LFO");
    // Only named numbers are added, so unnamed controllers stay unmapped; 118 and 119 have no name
    // and keep the aliases added above.
    for (int n = 0; n < kCCNumbers; ++n)
        if (!DefaultSkips(n) && !InternalControllerName(n).empty())
            Map.AddTarget(kSourceCC, kTargetInternal, n, n);
}

void BuildFullControllerMap(TParamCtrlMap& Map, int SlotCount) {
    // RPN 4 drives the first parameter after the ten standard ones.
    constexpr int kRpnOffset = 6;
    // Clear runs before the update opens, and all additions then fall inside a single update.
    Map.Clear();
    Map.BeginMapUpdate();
    for (int i = kStandardParamCount; i < SlotCount; ++i)
        Map.AddTarget(kSourceRPN, kTargetParameter, i, i - kRpnOffset);
    Map.AddTarget(kSourceCC, kTargetInternal, kInternalVolume, kInternalVolume);
    Map.AddTarget(kSourceCC, kTargetInternal, kInternalPan, kInternalPan);
    Map.AddTarget(kSourceCC, kTargetParameter, 2, 18);  // "Mute"
    Map.AddTarget(kSourceCC, kTargetParameter, 3, 19);  // "Solo"
    Map.AddTarget(kSourceCC, kTargetParameter, 4, 110); // "Bypass"
    Map.AddTarget(kSourcePitchBend, kTargetInternal, kInternalPitchBend, 0);
    Map.AddTarget(kSourceKeyPressure, kTargetInternal, kInternalKeyPressure, 0);
    Map.AddTarget(kSourceChanPressure, kTargetInternal, kInternalChanPressure, 0);
    for (int n = 111; n <= 115; ++n)
        Map.AddTarget(kSourceCC, kTargetParameter, n - 106, n); // parameters 5 to 9
    Map.EndMapUpdate();
}

TControllerPick PickControllerForParameter(TParamCtrlMap& Map, std::uint8_t PreferredType) {
    // The last resort when every list is full.
    constexpr int kFallbackController = 50;
    // A negative answer means that type has no free number.
    if (const int n = Map.NextFreeNumber(PreferredType); n >= 0)
        return {PreferredType, n, false};
    // NRPN is tried before RPN; a hit here still sets FellBack so the editor can show
    // kNoFreeControllerMessage.
    for (std::uint8_t type : {kSourceNRPN, kSourceRPN})
        if (const int n = Map.NextFreeNumber(type); n >= 0)
            return {type, n, true};
    return {kSourceCC, kFallbackController, true};
}

} // namespace brindle
