#pragma once
// The engine's 317 parameters (engine numbers 0..316, plug-in indices 10..326) as plain data:
// what the framework's registration calls need (name, display kind, range, default, step,
// description, instance-wide flag) and what the parameter-changed hook needs (conversion class
// and target). Also the value conversions of the classes and the engine's own display texts.
//
// Nothing here depends on the framework's parameter classes; the engine feeds these rows into
// the registration calls. Everything is constant data or a pure function, usable from any
// thread.

#include "framework/StandardParams.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace brindle {

inline constexpr int kEngineParamCount = 317;

// Plug-in index of an engine parameter: the engine's come after the framework's standard ones.
constexpr int PluginIndexOf(int engineNumber) {
    return engineNumber + kStandardParamCount;
}

// Engine number of a plug-in index; -1 for the standard parameters and for invalid indices.
constexpr int EngineNumberOf(int index) {
    const int number = index - kStandardParamCount;
    return number >= 0 && number < kEngineParamCount ? number : -1;
}

// How the hook turns the real value v (i = v rounded, halves to even) into the value it hands
// on: B true when i = 1, I i, H v, M v * 0.001, P v * 0.005, D v * 0.1, E v / 68, G gain curve of
// v * 0.001, N ten times the frequency in hertz of note v. Special rows are handled by the engine
// itself (their target says how).
enum class TParamConversion : std::uint8_t { B, I, H, M, P, D, E, G, N, Special };

// The unit a row acts on, in the order of the parameter groups. Engine covers the global
// settings, the modulation matrix and its LFOs, and the output stage.
enum class TParamUnit : std::uint8_t {
    Engine,
    Reverb,
    Distortion,
    Phaser,
    Delay,
    Chorus,
    XFilter,
    EQ
};

// What the converted value drives. Arg1 and Arg2 of the row qualify some targets (noted below).
enum class TParamTarget : std::uint8_t {
    // Engine settings.
    FxPower,
    PreShift,
    PostShift,
    OrderIndex, // the unit of the row moves to the order position
    PreGain,
    PostGain,
    ChannelMode, // the unit of the row
    ProcessType,
    Reset,
    LimiterThreshold,
    LimiterAmount,
    LimiterAttack,
    LimiterRelease,
    LimiterEnabled,
    OutputGain,
    OutFilterOn,
    OutFilterType,
    OutFilterCutoff,
    OutFilterQ,
    OutFilterBandwidth,
    ModOn,
    ModSource,      // Arg1: slot 0..15
    ModDestination, // Arg1: slot 0..15
    ModAmount,      // Arg1: slot 0..15
    ModCCMode,
    ModCCAmount,
    // Only through the modulation destination the row's Dest names.
    Dest,
    // Operations of every stereo effect unit.
    SetEnabled,
    SetMix,
    SetInvertLeft,
    SetInvertRight,
    SetTimeUnit,
    SetInputAmount,
    SetMasterInputAmount, // of all seven units
    // A unit's own setters.
    FilterType,    // SetType of a multi-filter; Arg1: channel (0 left, 1 right), Arg2: filter 0..3
    LfoWave,       // SetWave of an LFO; Arg1: LFO number of the unit (FXLFO1..6 are 0..5)
    SetSlotLength, // Arg1: channel, Arg2: slot
    SetTime,
    SetDamp,
    SetPreDelay,
    SetReverbType,
    SetRoomSize,
    SetFilter1On,
    SetFilter2On,
    SetCombCount,
    SetAllpassCount,
    SetFilterL1On,
    SetFilterL2On,
    SetFilterR1On,
    SetFilterR2On,
    SetFlip,
    SetTypeL,
    SetTypeR,
    SetPreFilter,
    SetClipMode,
    SetChannelSwitch,
    SetAutoTrack,
    SetAutoTrackType,
    SetStagesL,
    SetStagesR,
    SetLengthL,
    SetLengthR,
    SetFilterLOn,
    SetFilterROn,
    SetCrossLR,
    SetCrossRL,
    SetSizeL,
    SetSizeR,
    SetFilterCount,
    SetShift,
    SetInterpolation,
};

// Which registration call of the framework a row goes through.
enum class TParamRegistration : std::uint8_t {
    Plain, // integer range, step 1
    Step,  // integer range with its own step
    Real,  // separate real range (here equal to the integer range) with its own step
};

struct TEngineParamDesc {
    std::string_view Name;
    std::int16_t Kind = 8; // display kind
    // Range and default in real units; the integer range has the same bounds.
    std::int32_t Min = 0;
    std::int32_t Max = 1;
    std::int32_t Default = 0;
    float Step = 1.0f; // editor step in real units
    TParamRegistration Registration = TParamRegistration::Plain;
    TParamConversion Conversion = TParamConversion::Special;
    TParamUnit Unit = TParamUnit::Engine;
    TParamTarget Target = TParamTarget::FxPower;
    std::int8_t Arg1 = 0;
    std::int8_t Arg2 = 0;
    // Name of the modulation destination whose base value the row sets, empty when none. The
    // engine stores the converted value as that destination's base value for every row with a
    // Dest, also for the four rows that drive their unit directly (Target not Dest) and are
    // still modulation bases. Names are not unique ("DstPre" is the base of both drives): match
    // destinations by their base parameter, not by name.
    std::string_view Dest;
    std::string_view Description; // may be longer than the descriptor keeps
    bool NotInProgram = false;    // the value belongs to the instance, not the program
};

// All rows, indexed by engine number.
std::span<const TEngineParamDesc, kEngineParamCount> EngineParams();

// The row of a plug-in index; nullptr for the standard parameters and invalid indices.
const TEngineParamDesc* FindEngineParam(int index);

// Plug-in index of the row with this name; -1 when there is none.
int FindEngineParamIndex(std::string_view name);

// The value a conversion class hands on for real value `realValue`; Special hands it on
// unchanged.
double ConvertParamValue(TParamConversion conversion, double realValue);

// Name of modulation destination `number` (0..133), supplied by the modulation matrix.
using TDestinationNameLookup = std::function<std::string(int number)>;

// The engine's own display text of plug-in parameter `index` with display kind `kind` at real
// value `value`, or nothing when the framework's text applies. A value that cannot be read
// (not a number) shows "---". Texts are at most 20 characters.
std::optional<std::string> EngineParamDisplay(int index, std::int16_t kind, double value,
                                              const TDestinationNameLookup& destinationName);

} // namespace brindle
