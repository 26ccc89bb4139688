/*
 * Maps each effect-unit parameter target to a small function that passes the value on to the rack.
 * A direct lookup array is built at compile time from a list of target/setter pairs.
 * ApplyUnitTarget indexes that array by the row's target and calls the setter with the row, the
 * converted value and the rounded value bundled together. A target with no entry leaves a null
 * slot and reports false. Helpers pick the filter or LFO that a row's unit and arguments name, and
 * return null for units that have none.
 */
#include "engine/UnitSetters.h"

#include "engine/EffectRack.h"

#include <array>
#include <cstdint>

namespace brindle {
namespace {

// Arguments of one setter call.
struct TValue {
    // Refers to the caller's row; a TValue lives only for the one setter call.
    const TEngineParamDesc& Row;
    double Converted;
    int Rounded;
    // Any nonzero converted value counts as on.
    bool On() const { return Converted != 0.0; }
};

using TUnitSetter = void (*)(TEffectRack& rack, const TValue& value);

struct TSetterEntry {
    TParamTarget Target;
    TUnitSetter Setter;
};

// Arg1 and Arg2 choose among a unit's filters. For reverb, Arg2 picks Filter1 or Filter2. For
// distortion, Arg1 is the channel and Arg2 the filter, each masked to its low bit so any value
// lands in the 2×2 table. For delay, Arg1 picks the channel. For the cross filter, Arg1 picks the
// channel and Arg2 indexes the slot.
TDSPMultiFilter* unitFilter(TEffectRack& rack, const TEngineParamDesc& row) {
    switch (row.Unit) {
    case TParamUnit::Reverb:
        return row.Arg2 == 0 ? &rack.Reverb->Filter1 : &rack.Reverb->Filter2;
    case TParamUnit::Distortion: {
        TDSPXDistortion& d = *rack.Distortion;
        TDSPMultiFilter* filters[2][2] = {{&d.FilterL1, &d.FilterL2}, {&d.FilterR1, &d.FilterR2}};
        return filters[row.Arg1 & 1][row.Arg2 & 1];
    }
    case TParamUnit::Delay:
        return row.Arg1 == 0 ? &rack.Delay->FilterL : &rack.Delay->FilterR;
    case TParamUnit::XFilter:
        return &(row.Arg1 == 0 ? rack.XFilter->SlotsL : rack.XFilter->SlotsR)[std::size_t(row.Arg2)]
                    .Filter;
    default:
        return nullptr;
    }
}

// Arg1 picks which LFO of the engine, chorus or phaser; for any other unit the result is null and
// the caller does nothing.
TDSPOscillator* unitLfo(TEffectRack& rack, const TEngineParamDesc& row) {
    switch (row.Unit) {
    case TParamUnit::Engine:
        return &rack.Lfo(row.Arg1);
    case TParamUnit::Chorus:
        return &rack.Chorus->GetLfo(row.Arg1);
    case TParamUnit::Phaser:
        return &rack.Phaser->GetLfo(row.Arg1);
    default:
        return nullptr;
    }
}

// Captureless lambdas convert to the TUnitSetter function pointer, which is what lets the table be
// constexpr.
#define SET(expr) [](TEffectRack& r, const TValue& v) { expr; }

// Order does not matter, since the array is indexed by target; if a target appeared twice, the
// later entry would replace the earlier one.
constexpr TSetterEntry kSetters[] = {
    // Operations every unit has.
    {TParamTarget::SetEnabled, SET(r.SwitchUnit(v.Row.Unit, v.On()))},
    {TParamTarget::SetMix, SET(r.Unit(v.Row.Unit)->SetMix(v.Converted))},
    {TParamTarget::SetInvertLeft, SET(r.Unit(v.Row.Unit)->SetInvertLeft(v.On()))},
    {TParamTarget::SetInvertRight, SET(r.Unit(v.Row.Unit)->SetInvertRight(v.On()))},
    {TParamTarget::SetTimeUnit, SET(r.Unit(v.Row.Unit)->SetTimeUnit(std::uint8_t(v.On())))},
    {TParamTarget::SetInputAmount, SET(r.Unit(v.Row.Unit)->SetInputAmount(v.Converted))},
    {TParamTarget::SetMasterInputAmount,
     [](TEffectRack& r, const TValue& v) {
         // Covers every enumerator from Reverb to EQ inclusive, in enum order.
         for (int u = int(TParamUnit::Reverb); u <= int(TParamUnit::EQ); ++u)
             r.Unit(TParamUnit(u))->SetMasterInputAmount(v.Converted);
     }},
    {TParamTarget::FilterType,
     [](TEffectRack& r, const TValue& v) {
         // Rows whose unit has no filter are silently ignored.
         if (TDSPMultiFilter* filter = unitFilter(r, v.Row))
             filter->SetType(v.Rounded);
     }},
    {TParamTarget::LfoWave,
     [](TEffectRack& r, const TValue& v) {
         if (TDSPOscillator* lfo = unitLfo(r, v.Row))
             lfo->SetWave(v.Rounded);
     }},
    // Reverb.
    {TParamTarget::SetTime, SET(r.Reverb->SetTime(v.Converted))},
    {TParamTarget::SetDamp, SET(r.Reverb->SetDamp(v.Converted))},
    {TParamTarget::SetPreDelay, SET(r.Reverb->SetPreDelay(v.Converted))},
    {TParamTarget::SetReverbType, SET(r.Reverb->SetReverbType(v.Rounded))},
    {TParamTarget::SetRoomSize, SET(r.Reverb->SetRoomSize(v.Converted))},
    {TParamTarget::SetFilter1On, SET(r.Reverb->SetFilter1On(v.On()))},
    {TParamTarget::SetFilter2On, SET(r.Reverb->SetFilter2On(v.On()))},
    {TParamTarget::SetCombCount, SET(r.Reverb->SetCombCount(v.Rounded))},
    {TParamTarget::SetAllpassCount, SET(r.Reverb->SetAllpassCount(v.Rounded))},
    // Distortion.
    {TParamTarget::SetFilterL1On, SET(r.Distortion->SetFilterL1On(v.On()))},
    {TParamTarget::SetFilterL2On, SET(r.Distortion->SetFilterL2On(v.On()))},
    {TParamTarget::SetFilterR1On, SET(r.Distortion->SetFilterR1On(v.On()))},
    {TParamTarget::SetFilterR2On, SET(r.Distortion->SetFilterR2On(v.On()))},
    {TParamTarget::SetFlip, SET(r.Distortion->SetFlip(v.On()))},
    {TParamTarget::SetTypeL, SET(r.Distortion->SetTypeL(std::uint8_t(v.Rounded)))},
    {TParamTarget::SetTypeR, SET(r.Distortion->SetTypeR(std::uint8_t(v.Rounded)))},
    {TParamTarget::SetPreFilter, SET(r.Distortion->SetPreFilter(v.On()))},
    {TParamTarget::SetClipMode, SET(r.Distortion->SetClipMode(std::uint8_t(v.Rounded)))},
    {TParamTarget::SetChannelSwitch, SET(r.Distortion->SetChannelSwitch(std::uint8_t(v.Rounded)))},
    {TParamTarget::SetAutoTrack, SET(r.Distortion->SetAutoTrack(v.Converted))},
    {TParamTarget::SetAutoTrackType, SET(r.Distortion->SetAutoTrackType(std::uint8_t(v.Rounded)))},
    // Phaser.
    {TParamTarget::SetStagesL, SET(r.Phaser->SetStagesL(v.Rounded))},
    {TParamTarget::SetStagesR, SET(r.Phaser->SetStagesR(v.Rounded))},
    // Delay and chorus lengths: whole milliseconds or ticks for the delay, reals for the chorus.
    {TParamTarget::SetLengthL,
     [](TEffectRack& r, const TValue& v) {
         // One target serves two units: the delay takes the rounded whole number, the chorus the
         // real value. Any unit other than Delay goes to the chorus.
         if (v.Row.Unit == TParamUnit::Delay)
             r.Delay->SetLengthL(v.Rounded);
         else
             r.Chorus->SetLengthL(v.Converted);
     }},
    {TParamTarget::SetLengthR,
     [](TEffectRack& r, const TValue& v) {
         if (v.Row.Unit == TParamUnit::Delay)
             r.Delay->SetLengthR(v.Rounded);
         else
             r.Chorus->SetLengthR(v.Converted);
     }},
    {TParamTarget::SetFilterLOn, SET(r.Delay->SetFilterLOn(v.On()))},
    {TParamTarget::SetFilterROn, SET(r.Delay->SetFilterROn(v.On()))},
    // Chorus.
    {TParamTarget::SetCrossLR, SET(r.Chorus->SetCrossLR(v.Converted))},
    {TParamTarget::SetCrossRL, SET(r.Chorus->SetCrossRL(v.Converted))},
    {TParamTarget::SetSizeL, SET(r.Chorus->SetSizeL(v.Converted))},
    {TParamTarget::SetSizeR, SET(r.Chorus->SetSizeR(v.Converted))},
    // XFilter.
    {TParamTarget::SetFilterCount, SET(r.XFilter->SetFilterCount(v.Rounded))},
    {TParamTarget::SetSlotLength, SET(r.XFilter->SetSlotLength(v.Row.Arg1, v.Row.Arg2, v.Rounded))},
    {TParamTarget::SetShift, SET(r.XFilter->SetShift(v.Converted))},
    {TParamTarget::SetInterpolation, SET(r.XFilter->SetInterpolation(v.Rounded))},
};

#undef SET

// The table by target, so the hook finds a setter without searching.
constexpr auto kSetterByTarget = [] {
    // Sized by SetInterpolation, which must be the highest target listed. It is value-initialised
    // to nulls, so a target missing from kSetters has no setter.
    std::array<TUnitSetter, std::size_t(TParamTarget::SetInterpolation) + 1> byTarget{};
    for (const TSetterEntry& entry : kSetters)
        byTarget[std::size_t(entry.Target)] = entry.Setter;
    return byTarget;
}();

} // namespace

bool ApplyUnitTarget(TEffectRack& rack, const TEngineParamDesc& row, double converted,
                     int rounded) {
    const std::size_t target = std::size_t(row.Target);
    // An unknown target, or one the engine handles itself, returns false without touching the
    // rack.
    if (target >= kSetterByTarget.size() || !kSetterByTarget[target])
        return false;
    // The temporary TValue binds the row by reference for the length of the call.
    kSetterByTarget[target](rack, TValue{row, converted, rounded});
    return true;
}

} // namespace brindle
