#pragma once
// The lines the parameter details window lists for one parameter: every controller of a map
// whose targets include that parameter, in the map's order (controllers, RPNs, NRPNs by number,
// then pitch bend, key pressure and channel pressure; within an entry, targets in order).

#include "midimap/ParamCtrlMap.h"

#include <string>
#include <vector>

namespace brindle {

inline constexpr const char* kNoControllersMapped = "No controllers currently mapped for parameter";

// One line per Parameter target of Index ("Controller - 7", "RPN - 3", "NRPN - 9",
// "Pitchbend", "KeyAft", "ChanAft"; " (Int)" appended for integer mappings); the single line
// kNoControllersMapped when there is none.
std::vector<std::string> MappedControllerLines(const TParamCtrlMap& Map, int Index);

} // namespace brindle
