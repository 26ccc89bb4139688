#pragma once
// The quantities of the rack that the modulation matrix can reach, in their fixed numbering:
// 0 is none, 1..133 are the destinations. Each entry names its base parameter (whose converted
// value is the unmodulated value) and the setter that hands a value to the quantity.

#include "engine/EngineParams.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace brindle {

class TEffectRack;

using TDestinationSetter = void (*)(TEffectRack& rack, double value);

struct TModDestination {
    std::string_view Name;
    std::int16_t BaseParam = 0; // engine number of the base parameter
    TDestinationSetter Setter = nullptr;
    TParamUnit Unit = TParamUnit::Engine;
    // The matching destination of the other channel, -1 when the quantity has no channel pair.
    std::int16_t Partner = -1;
    bool Right = false;           // a right-channel quantity
    bool LinkOnlyInMode1 = false; // right drive: follows the left only in channel mode 1
};

inline constexpr int kModDestinationCount = 134;

std::span<const TModDestination, kModDestinationCount> ModDestinations();

// Destination entry whose base parameter is engine number `engineNumber`, -1 when none.
int DestinationOfParam(int engineNumber);

// For a right-channel parameter (plug-in index) of a unit with a left/right pair, the index of
// the matching left parameter, and the reverse; -1 when the parameter has no partner.
int LeftPartnerOf(int index);
int RightPartnerOf(int index);

} // namespace brindle
