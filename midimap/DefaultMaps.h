#pragma once
// The controller maps an instance starts with or asks for: the default map (volume, pan,
// pressure, pitch bend, the registered tuning numbers, two aliases and every named controller)
// and the full map (every parameter on an RPN, the standard parameters on controllers).

#include "midimap/ParamCtrlMap.h"

namespace brindle {

// Adds the framework's default targets to Map, in their fixed order, through AddTarget.
void AddDefaultTargets(TParamCtrlMap& Map);
// Clears Map and adds the full map for a plug-in with SlotCount parameters, inside one update.
void BuildFullControllerMap(TParamCtrlMap& Map, int SlotCount);

// Where a new mapping picked in the editor goes: the next free number of the preferred type, else
// of NRPN, else of RPN, else controller 50. FellBack tells the editor to say so first.
struct TControllerPick {
    std::uint8_t Type;
    int Number;
    bool FellBack;
};
inline constexpr const char* kNoFreeControllerMessage =
    "The type of controller is not available or all indexes used up. It will defer to NRPN or "
    "RPN.";
TControllerPick PickControllerForParameter(TParamCtrlMap& Map, std::uint8_t PreferredType);

} // namespace brindle
