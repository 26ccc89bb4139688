#pragma once
// What each parameter target that belongs to an effect unit (or to an LFO) does with the
// converted value: one table entry per target, walked by the engine's parameter hook.

#include "engine/EngineParams.h"

namespace brindle {

class TEffectRack;

// Hands the parameter's value to the rack: `converted` is the value of the row's conversion
// class, `rounded` the real value rounded to the nearest integer (halves to even). Returns
// false for targets the engine handles itself.
bool ApplyUnitTarget(TEffectRack& rack, const TEngineParamDesc& row, double converted, int rounded);

} // namespace brindle
