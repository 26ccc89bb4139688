/*
 * Builds the parameter table at compile time from three blocks: the lead rows (plug-in indices
 * 10..251), sixteen modulation slots of three generated rows each (252..299), and the tail rows
 * (300..326). Small constexpr helpers fill a TEngineParamDesc from positional arguments, then set
 * any extras a row needs: a modulation destination, an editor step or an instance-only flag.
 * BuildTable concatenates the blocks in that order, so a row's position fixes its plug-in index.
 * Static checks pin the block boundaries and the total, and consteval lookups turn a row name or a
 * unit into a plug-in index, failing the build when nothing matches.
 */
#pragma once
// The engine's 317 parameter rows as constant data. Header-only, so the command-line host can
// read names and real ranges without linking the engine.

#include "engine/EngineParams.h"

#include <array>
#include <cstddef>
#include <iterator>
#include <string_view>

namespace brindle::param_table {

using enum TParamConversion;
using enum TParamUnit;
using enum TParamTarget;

// Help texts shared by many rows.
constexpr std::string_view kCutoffHelp =
    "Filter cutoff frequency in hertz, or scaled to\r1/4 samplerate, depending on filter type";
// Used by every Q row: the reverb's, the distortion's, the delay's, every XFilter slot's and the
// output filter's. Editing a shared text changes all those rows' help at once.
constexpr std::string_view kResonanceHelp = "Filter Resonance or Q";
// Paired with kResonanceHelp, it serves every Bandwidth row, the output filter's included.
constexpr std::string_view kBandwidthHelp = "Filter Bandwidth - for bandpass and notch filters";
// This text and the next two are used only by the generated slot rows in SlotRows, one text for
// each of a slot's three rows.
constexpr std::string_view kModSourceHelp = "Source modulator signal...";
constexpr std::string_view kModDestinationHelp = "Destination of source modulator.";
constexpr std::string_view kModAmountHelp = "Amount of modulator.";
// Serves most filter type rows; Reverb Filter1 Type and Out Filter Type carry their own literal
// instead.
constexpr std::string_view kFilterTypeHelp = "Filter type";
// Serves every LFO wave row: the phaser's two, the chorus's four and the rack's six.
constexpr std::string_view kWaveHelp = "Selects which waveform to generate.";
// Serves every LFO frequency row, all of which share the -128..60 range and a 0.1 real step.
constexpr std::string_view kLfoFrequencyHelp = "Frequency of the LFO";
// Serves the eight XFilter slot length rows, L1..L4 and R1..R4.
constexpr std::string_view kFilterLengthHelp =
    "Length of a filter in the loop. Expressed as ticks or ms depends on unit.";
// Serves the per-unit input amount rows 313..319; the rack-wide row 320 has its own text.
constexpr std::string_view kInputAmountHelp = "Input amount of effect";
// Serves the mix rows of reverb, distortion, delay, chorus and EQ; the phaser and XFilter mix rows
// use other texts.
constexpr std::string_view kMixHelp = "Dry Wet Balance";
// This and the next text serve the invert rows of reverb, distortion, delay, chorus and EQ; the
// phaser and XFilter invert rows spell out their own.
constexpr std::string_view kInvertLeftHelp = "Invert left channel";
constexpr std::string_view kInvertRightHelp = "Invert right channel";
// Serves the pan rows of distortion, delay, chorus and EQ; the reverb, phaser and XFilter pan rows
// use other texts.
constexpr std::string_view kPanHelp = "Pan";
// Adjacent string literals are joined into one at compile time, so this is a single view; the
// delay, chorus and XFilter time unit rows use it.
constexpr std::string_view kTimeUnitHelp = "Determines the length unit to use . Either length in "
                                           "milliseconds or Length * milliseconds per tick";

// A row driving an engine setting or a unit operation.
constexpr TEngineParamDesc Row(std::string_view name, std::int16_t kind, std::int32_t min,
                               std::int32_t max, std::int32_t defaultValue,
                               TParamConversion conversion, TParamUnit unit, TParamTarget target,
                               std::string_view description, int arg1 = 0, int arg2 = 0) {
    // Fields Row does not take (Dest, Step, Registration, NotInProgram) keep the defaults of
    // TEngineParamDesc, and Dst, ModBase, Stepped, RealStepped and Instance set them on the
    // returned copy. The row stores string_views, not copies, so each name and text must outlive
    // the table; string literals and kSlotNames do.
    TEngineParamDesc row;
    row.Name = name;
    row.Kind = kind;
    row.Min = min;
    row.Max = max;
    row.Default = defaultValue;
    row.Conversion = conversion;
    row.Unit = unit;
    row.Target = target;
    // Rows sharing a target are told apart by Arg1 and Arg2. Reverb Filter1 Type has 0,0 and
    // Filter2 Type 0,1; the XFilter slot rows run 0,0..0,3 for L1..L4 and 1,0..1,3 for R1..R4; the
    // LFO wave rows count 0..5 in Arg1; slot rows carry the slot index. The largest value, 15,
    // fits int8_t.
    row.Arg1 = std::int8_t(arg1);
    row.Arg2 = std::int8_t(arg2);
    row.Description = description;
    return row;
}

// A row setting the base value of modulation destination `dest`.
constexpr TEngineParamDesc Dst(std::string_view dest, std::string_view name, std::int16_t kind,
                               std::int32_t min, std::int32_t max, std::int32_t defaultValue,
                               TParamConversion conversion, TParamUnit unit,
                               std::string_view description) {
    // A Dst row's Target is always Dest, so the row only sets the destination's base value. dest
    // is the destination key and name the display name, and the two are kept separately.
    TEngineParamDesc row =
        Row(name, kind, min, max, defaultValue, conversion, unit, Dest, description);
    row.Dest = dest;
    return row;
}

// A row that drives its unit directly and is also the base of modulation destination `dest`.
constexpr TEngineParamDesc ModBase(TEngineParamDesc row, std::string_view dest) {
    // Unlike Dst, the row keeps its own target, so one value both drives the unit and serves as a
    // destination base: "Reverb Mix" calls SetMix and is also "RvbMix".
    row.Dest = dest;
    return row;
}

// A row with its own editor step on the integer range.
constexpr TEngineParamDesc Stepped(TEngineParamDesc row, float step) {
    // Used for the two chorus size rows, which step by 0.1 over 0..512.
    row.Step = step;
    row.Registration = TParamRegistration::Step;
    return row;
}

// A row with its own step, registered with a real range equal to its integer range.
constexpr TEngineParamDesc RealStepped(TEngineParamDesc row, float step) {
    // Used for every LFO frequency row; their integer range -128..60 is also registered as the
    // real range, stepped by 0.1.
    row.Step = step;
    row.Registration = TParamRegistration::Real;
    return row;
}

// A row whose value belongs to the instance rather than to the programs.
constexpr TEngineParamDesc Instance(TEngineParamDesc row) {
    // Marks the five limiter rows, 302..306.
    row.NotInProgram = true;
    return row;
}

// Plug-in indices 10..251.
constexpr TEngineParamDesc kLeadRows[] = {
    Row("FxPower", 11, 0, 1, 0, Special, Engine, FxPower, "On/Off for all effects"), // 10
    Row("FX Pre-Shift", 60, -2550, 2550, 0, Special, Engine, PreShift,
        "Left/Right delay amount before FX. Greater than zero is to right and less than zero to "
        "left."), // 11
    Row("FX Post-Shift", 60, -2550, 2550, 0, Special, Engine, PostShift,
        "Left/Right delay amount after FX. Greater than zero is to right and less than zero to "
        "left."), // 12
    Row("Reverb Index", 8, 0, 12, 5, Special, Reverb, OrderIndex,
        "Order Reverb is processed. 0..6"), // 13
    Row("Distortion Index", 8, 0, 12, 0, Special, Distortion, OrderIndex,
        "Order Distortion is processed. 0..6"), // 14
    Row("Phaser Index", 8, 0, 12, 2, Special, Phaser, OrderIndex,
        "Order Phaser is processed. 0..6"), // 15
    Row("Delay Index", 8, 0, 12, 4, Special, Delay, OrderIndex,
        "Order Delay is processed. 0..6"), // 16
    Row("Chorus Index", 8, 0, 12, 3, Special, Chorus, OrderIndex,
        "Order Chorus is processed. 0..6"), // 17
    Row("XFilter Index", 8, 0, 12, 1, Special, XFilter, OrderIndex,
        "Order XFilter is processed. 0..6"),                                              // 18
    Row("EQ Index", 8, 0, 12, 6, Special, EQ, OrderIndex, "Order EQ is processed. 0..6"), // 19
    Row("FX Pre-Amp", 75, -1502, 1502, 1000, G, Engine, PreGain,
        "Amplification for signal before FX."), // 20
    Row("FX Post-Amp", 75, -1502, 1502, 1000, G, Engine, PostGain,
        "Amplification for signal after FX."),                                   // 21
    Row("Reverb On", 11, 0, 1, 0, B, Reverb, SetEnabled, "Reverb Power Switch"), // 22
    Row("Reverb Time", 59, 0, 1270, 1000, D, Reverb, SetTime, "Time"),           // 23
    Row("Reverb Damp", 59, 0, 1270, 800, D, Reverb, SetDamp,
        "Damping of high frequencies for reverb loop."), // 24
    Row("Reverb Delay", 59, 0, 1270, 50, D, Reverb, SetPreDelay,
        "A pre-delay for the reverb input signal."), // 25
    Dst("RvbFbk", "Reverb Feedback", 60, -1000, 1000, 500, M, Reverb,
        "The feedback for the reverb delay."),                                                 // 26
    Row("Reverb Mode", 65, 0, 64, 0, I, Reverb, SetReverbType, "Type of reverb."),             // 27
    Row("Reverb Size", 59, 0, 1270, 1000, D, Reverb, SetRoomSize, "Size"),                     // 28
    Dst("RvbGain", "Reverb Wet Gain", 75, -1502, 1502, 1000, G, Reverb, "Reverb gain amount"), // 29
    Dst("RvbPan", "Reverb Pan", 59, 0, 200, 100, P, Reverb, "Pan for reverb"),                 // 30
    ModBase(Row("Reverb Mix", 59, 0, 200, 100, P, Reverb, SetMix, kMixHelp), "RvbMix"),        // 31
    Row("Reverb InvL", 11, 0, 1, 0, B, Reverb, SetInvertLeft, kInvertLeftHelp),                // 32
    Row("Reverb InvR", 11, 0, 1, 0, B, Reverb, SetInvertRight, kInvertRightHelp),              // 33
    Row("Reverb Filter1 Power", 11, 0, 1, 0, B, Reverb, SetFilter1On,
        "Power switch for reverb filter1."), // 34
    Row("Reverb Filter1 Type", 39, 0, 50, 0, I, Reverb, FilterType,
        "Type of filter. LP,HP etc..."),                                                   // 35
    Dst("RvbF1-C", "Reverb Filter1 Cutoff", 49, 10, 16384, 4096, H, Reverb, kCutoffHelp),  // 36
    Dst("RvbF1-Q", "Reverb Filter1 Q", 59, 1, 1000, 1, M, Reverb, kResonanceHelp),         // 37
    Dst("RvbF1-B", "Reverb Filter1 Bandwidth", 59, 1, 1000, 1, M, Reverb, kBandwidthHelp), // 38
    Row("Reverb Filter2 Power", 11, 0, 1, 0, B, Reverb, SetFilter2On,
        "Power switch for second reverb filter."),                                          // 39
    Row("Reverb Filter2 Type", 39, 0, 50, 0, I, Reverb, FilterType, kFilterTypeHelp, 0, 1), // 40
    Dst("RvbF2-C", "Reverb Filter2 Cutoff", 49, 10, 16384, 4096, H, Reverb, kCutoffHelp),   // 41
    Dst("RvbF2-Q", "Reverb Filter2 Q", 59, 1, 1000, 1, M, Reverb, kResonanceHelp),          // 42
    Dst("RvbF2-B", "Reverb Filter2 Bandwidth", 59, 1, 1000, 1, M, Reverb, kBandwidthHelp),  // 43
    Dst("RvbDry", "Reverb Dry Gain", 75, -1502, 1502, 1000, G, Reverb,
        "Reverb dry gain amount"),                                                          // 44
    Row("Dist Power Switch", 11, 0, 1, 0, B, Distortion, SetEnabled, "Distortion enabled"), // 45
    Dst("DstGain", "Dist Wet Gain", 75, -1502, 1502, 1000, G, Distortion,
        "Distortion gain amount"),                                                             // 46
    Dst("DstPan", "Dist Pan", 59, 0, 200, 100, P, Distortion, kPanHelp),                       // 47
    Dst("DstMix", "Dist Mix", 59, 0, 200, 100, P, Distortion, kMixHelp),                       // 48
    Row("Dist InvL", 11, 0, 1, 0, B, Distortion, SetInvertRight, kInvertLeftHelp),             // 49
    Row("Dist InvR", 11, 0, 1, 0, B, Distortion, SetInvertLeft, kInvertRightHelp),             // 50
    Dst("DstPre", "Dist Drv Left", 59, 0, 1000, 200, M, Distortion, "Distortion input gain"),  // 51
    Dst("DstPre", "Dist Drv Right", 59, 0, 1000, 200, M, Distortion, "Distortion input gain"), // 52
    Row("DstLF1On", 11, 0, 1, 0, B, Distortion, SetFilterL1On,
        "Power switch for first left channel filter."),                              // 53
    Row("DstLF1Typ", 39, 0, 50, 0, I, Distortion, FilterType, kFilterTypeHelp),      // 54
    Dst("DstLF1C", "DstLF1Cutoff", 49, 10, 16384, 4096, H, Distortion, kCutoffHelp), // 55
    Dst("DstLF1Q", "DstLF1Q", 59, 1, 1000, 1, M, Distortion, kResonanceHelp),        // 56
    Dst("DstLF1B", "DstLF1Band", 59, 1, 1000, 1, M, Distortion, kBandwidthHelp),     // 57
    Row("DstLF2On", 11, 0, 1, 0, B, Distortion, SetFilterL2On,
        "Power switch for second left channel filter."),                              // 58
    Row("DstLF2Typ", 39, 0, 50, 1, I, Distortion, FilterType, kFilterTypeHelp, 0, 1), // 59
    Dst("DstLF2C", "DstLF2Cutoff", 49, 10, 16384, 4096, H, Distortion, kCutoffHelp),  // 60
    Dst("DstLF2Q", "DstLF2Q", 59, 1, 1000, 1, M, Distortion, kResonanceHelp),         // 61
    Dst("DstLF2B", "DstLF2B", 59, 1, 1000, 1, M, Distortion, kBandwidthHelp),         // 62
    Row("DstRF1On", 11, 0, 1, 0, B, Distortion, SetFilterR1On,
        "Power switch for first right channel filter."),                              // 63
    Row("DstRF1Typ", 39, 0, 50, 0, I, Distortion, FilterType, kFilterTypeHelp, 1, 0), // 64
    Dst("DstRF1C", "DstRF1Cutoff", 49, 10, 16384, 4096, H, Distortion, kCutoffHelp),  // 65
    Dst("DstRF1Q", "DstRF1Q", 59, 1, 1000, 1, M, Distortion, kResonanceHelp),         // 66
    Dst("DstRF1B", "DstRF1Band", 59, 1, 1000, 1, M, Distortion, kBandwidthHelp),      // 67
    Row("DstRF2On", 11, 0, 1, 0, B, Distortion, SetFilterR2On,
        "Power switch for second rght channel filter."),                                 // 68
    Row("DstRF2Typ", 39, 0, 50, 1, I, Distortion, FilterType, kFilterTypeHelp, 1, 1),    // 69
    Dst("DstRF2C", "DstRF2C", 49, 10, 16384, 4096, H, Distortion, kCutoffHelp),          // 70
    Dst("DstRF2Q", "DstRF2Q", 59, 1, 1000, 1, M, Distortion, kResonanceHelp),            // 71
    Dst("DstRF2B", "DstRF2B", 59, 1, 1000, 1, M, Distortion, kBandwidthHelp),            // 72
    Dst("DstSrnd", "DstSr", 59, 0, 1000, 100, M, Distortion, "Distortion Surround"),     // 73
    Row("DistIAdj", 11, 0, 1, 0, B, Distortion, SetFlip, "Adjust"),                      // 74
    Row("Dist Type Left", 67, 1, 64, 1, I, Distortion, SetTypeL, "Type of distortion"),  // 75
    Row("Dist Type Right", 67, 1, 64, 1, I, Distortion, SetTypeR, "Type of distortion"), // 76
    Row("DistPFlt", 11, 0, 1, 0, B, Distortion, SetPreFilter, "Pre-filtering on"),       // 77
    Row("DistClpMode", 8, 0, 6, 0, I, Distortion, SetClipMode, "Clipping mode."),        // 78
    Dst("DstClipT", "DistClpT", 75, 0, 1502, 1000, G, Distortion,
        "Clip threshold for distortion."), // 79
    Dst("DstClipL", "DistClpL", 75, -1502, 1502, 1000, G, Distortion,
        "Clip to of distortion."),                                                      // 80
    Row("DistClpType", 8, 0, 15, 0, I, Distortion, SetChannelSwitch, "Clipping type."), // 81
    Row("DistChnMode", 8, 0, 7, 0, I, Distortion, ChannelMode,
        "Channel mode. Left uses left channel settings for right channel."), // 82
    Dst("DstDry", "Dist Dry Gain", 75, -1502, 1502, 1000, G, Distortion,
        "Distortion gain amount"),                                                            // 83
    Row("PhsOn", 11, 0, 1, 0, B, Phaser, SetEnabled, "Phaser enabled"),                       // 84
    Dst("PhsGain", "PhsWetGain", 75, -1502, 1502, 1000, G, Phaser, "Phaser wet gain amount"), // 85
    Dst("PhsPan", "PhsPan", 59, 0, 200, 100, P, Phaser, "Phaser Pan"),                        // 86
    Dst("PhsMix", "PhsMix", 59, 0, 200, 100, P, Phaser, "Phaser Dry/Wet Balance"),            // 87
    Row("PhsInvL", 11, 0, 1, 0, B, Phaser, SetInvertLeft, "Phaser Invert left channel"),      // 88
    Row("PhsInvR", 11, 0, 1, 0, B, Phaser, SetInvertRight, "Phaser Invert right channel"),    // 89
    Dst("PhsPhsL", "PhsL", 59, 0, 1000, 900, M, Phaser, "Left Phase"),                        // 90
    Dst("PhsPhsR", "PhsR", 59, 0, 1000, 910, M, Phaser, "Right Phase"),                       // 91
    Dst("PhsDpthL", "PhsDpthL", 59, 0, 1000, 900, M, Phaser, "Left Depth"),                   // 92
    Dst("PhsDpthR", "PhsPpthR", 59, 0, 1000, 904, M, Phaser, "Right Depth"),                  // 93
    Dst("PhsFBL", "PhsFBL", 60, -200, 200, 95, P, Phaser, "Left feedback"),                   // 94
    Dst("PhsFBR", "PhsFBR", 60, -200, 200, 95, P, Phaser, "Right feedback"),                  // 95
    Dst("PhsLR", "PhsLR", 60, -200, 200, 45, P, Phaser, "Left Right"),                        // 96
    Dst("PhsRL", "PhsRL", 60, -200, 200, 45, P, Phaser, "Right Left"),                        // 97
    Row("PhsLWave", 12, 0, 127, 30, I, Phaser, LfoWave, kWaveHelp),                           // 98
    Row("PhsRWave", 12, 0, 127, 30, I, Phaser, LfoWave, kWaveHelp, 1, 0),                     // 99
    Dst("PhsMLAmp", "PhsModLAmp", 75, -1502, 1502, 1000, G, Phaser, ""),                      // 100
    Dst("PhsMRAmp", "PhsModRAmp", 75, -1502, 1502, 1000, G, Phaser, ""),                      // 101
    RealStepped(Dst("PhsMLFrq", "PhsModLFrq", 28, -128, 60, -90, N, Phaser, kLfoFrequencyHelp),
                0.1f), // 102
    RealStepped(Dst("PhsMRFrq", "PhsModRFrq", 28, -128, 60, -87, N, Phaser, kLfoFrequencyHelp),
                0.1f),                                                  // 103
    Row("PhsStrL", 8, 1, 100, 6, I, Phaser, SetStagesL, "StrengthL"),   // 104
    Row("PhsStrR", 8, 1, 100, 6, I, Phaser, SetStagesR, "StrengthR"),   // 105
    Dst("PhsShft", "PhsRShft", 46, -2550, 2550, 0, D, Phaser, "Shift"), // 106
    Row("PhsChnMode", 8, 0, 7, 0, I, Phaser, ChannelMode,
        "Phaser channel mode. Left uses left channel settings for right channel."), // 107
    Dst("PhsDryGain", "PhsDryGain", 75, -1502, 1502, 1000, G, Phaser,
        "Phaser dry gain amount"),                                                       // 108
    Row("DlyOn", 11, 0, 1, 0, B, Delay, SetEnabled, "Delay Power switch."),              // 109
    Row("DlyTimeUnit", 16, 0, 1, 1, B, Delay, SetTimeUnit, kTimeUnitHelp),               // 110
    Dst("DlyMix", "DlyMix", 59, 0, 200, 100, P, Delay, kMixHelp),                        // 111
    Dst("DlyGain", "DlyWetGain", 75, -1502, 1502, 1000, G, Delay, "Delay gain amount"),  // 112
    Row("DlyL", 8, 1, 2048, 90, I, Delay, SetLengthL, "Delay left length"),              // 113
    Row("DlyR", 8, 1, 2048, 90, I, Delay, SetLengthR, "Delay right length"),             // 114
    Row("DlyInvR", 11, 0, 1, 0, B, Delay, SetInvertRight, kInvertRightHelp),             // 115
    Row("DlyInvL", 11, 0, 1, 0, B, Delay, SetInvertLeft, kInvertLeftHelp),               // 116
    Dst("DlyLR", "DlyLR", 60, -200, 200, 0, P, Delay, "Left to right amount"),           // 117
    Dst("DlyRL", "DlyRL", 60, -200, 200, 0, P, Delay, "Right to left amount"),           // 118
    Dst("DlyLFBK", "DlyLFBK", 60, -200, 200, 90, P, Delay, "Left feedback"),             // 119
    Dst("DlyRFBK", "DlyRFBK", 60, -200, 200, 90, P, Delay, "Right feedback"),            // 120
    Row("DlyLFlt", 11, 0, 1, 0, B, Delay, SetFilterLOn, "Left channel filter enabled"),  // 121
    Dst("DlyLFC", "DlyFltLCutoff", 49, 10, 16384, 4096, H, Delay, kCutoffHelp),          // 122
    Dst("DlyLFQ", "DlyFltLQ", 59, 1, 1000, 1, M, Delay, kResonanceHelp),                 // 123
    Dst("DlyLFB", "DlyFltLBand", 59, 1, 1000, 1, M, Delay, kBandwidthHelp),              // 124
    Row("DlyRFlt", 11, 0, 1, 0, B, Delay, SetFilterROn, "Right channel filter enabled"), // 125
    Dst("DlyRFC", "DlyFltRCutoff", 49, 10, 16384, 4096, H, Delay, kCutoffHelp),          // 126
    Dst("DlyRFQ", "DlyFltRQ", 59, 1, 1000, 1, M, Delay, kResonanceHelp),                 // 127
    Dst("DlyRFB", "DlyFltRBand", 59, 1, 1000, 1, M, Delay, kBandwidthHelp),              // 128
    Row("DlyFltLTyp", 39, 0, 50, 0, I, Delay, FilterType, kFilterTypeHelp),              // 129
    Row("DlyFltRTyp", 39, 0, 50, 0, I, Delay, FilterType, kFilterTypeHelp, 1, 0),        // 130
    Dst("DlyPan", "DlyPan", 59, 0, 200, 100, P, Delay, kPanHelp),                        // 131
    Row("DlyChnMode", 8, 0, 7, 0, I, Delay, ChannelMode,
        "Delay channel mode. Left uses left channel settings for both channels."),       // 132
    Dst("DlyDry", "DlyDryGain", 75, -1502, 1502, 1000, G, Delay, "Delay gain amount"),   // 133
    Row("ChrsOn", 11, 0, 1, 0, B, Chorus, SetEnabled, "Chorus enabled"),                 // 134
    Dst("CrsGain", "ChrsGain", 75, -1502, 1502, 1000, G, Chorus, "Chorus gain amount"),  // 135
    Dst("CrsPan", "ChrsPan", 59, 0, 200, 100, P, Chorus, kPanHelp),                      // 136
    Dst("CrsMix", "ChrsMix", 59, 0, 200, 100, P, Chorus, kMixHelp),                      // 137
    Row("ChrsInvL", 11, 0, 1, 0, B, Chorus, SetInvertRight, kInvertLeftHelp),            // 138
    Row("ChrsInvR", 11, 0, 1, 0, B, Chorus, SetInvertLeft, kInvertRightHelp),            // 139
    Row("ChrsTimeUnit", 16, 0, 1, 0, B, Chorus, SetTimeUnit, kTimeUnitHelp),             // 140
    Row("ChrsLenL", 8, 1, 1024, 100, H, Chorus, SetLengthL, ""),                         // 141
    Row("ChrsLenR", 8, 1, 1024, 100, H, Chorus, SetLengthR, ""),                         // 142
    Dst("CrsFBL", "ChrsLFB", 60, -200, 200, 0, P, Chorus, "Feedback for left channel"),  // 143
    Dst("CrsFBR", "ChrsRFB", 60, -200, 200, 0, P, Chorus, "Feedback for right channel"), // 144
    ModBase(Row("ChrsLR", 60, -200, 200, 0, P, Chorus, SetCrossLR, "Left to right amount"),
            "CrsLR"), // 145
    ModBase(Row("ChrsRL", 60, -200, 200, 0, P, Chorus, SetCrossRL, "Right to left amount"),
            "CrsRL"),                                                          // 146
    Row("ChrsMod1LWave", 12, 0, 127, 30, I, Chorus, LfoWave, kWaveHelp),       // 147
    Row("ChrsMod2LWave", 12, 0, 127, 30, I, Chorus, LfoWave, kWaveHelp, 1, 0), // 148
    Row("ChrsMod1RWave", 12, 0, 127, 30, I, Chorus, LfoWave, kWaveHelp, 2, 0), // 149
    Row("ChrsMod2RWave", 12, 0, 127, 30, I, Chorus, LfoWave, kWaveHelp, 3, 0), // 150
    Dst("CrsLM1Amp", "ChrsMod1LAmp", 75, -1502, 1502, 1000, G, Chorus, ""),    // 151
    Dst("CrsLM2Amp", "ChrsMod2LAmp", 75, -1502, 1502, 1000, G, Chorus, ""),    // 152
    Dst("CrsRM1Amp", "ChrsMod1RAmp", 75, -1502, 1502, 1000, G, Chorus, ""),    // 153
    Dst("CrsRM2Amp", "ChrsMod2RAmp", 75, -1502, 1502, 1000, G, Chorus, ""),    // 154
    RealStepped(Dst("CrsLM1Frq", "ChrsMod1LFrq", 28, -128, 60, -14, N, Chorus, kLfoFrequencyHelp),
                0.1f), // 155
    RealStepped(Dst("CrsLM2Frq", "ChrsMod2LFrq", 28, -128, 60, -14, N, Chorus, kLfoFrequencyHelp),
                0.1f), // 156
    RealStepped(Dst("CrsRM1Frq", "ChrsMod1RFrq", 28, -128, 60, -14, N, Chorus, kLfoFrequencyHelp),
                0.1f), // 157
    RealStepped(Dst("CrsRM2Frq", "ChrsMod2RFrq", 28, -128, 60, -14, N, Chorus, kLfoFrequencyHelp),
                0.1f),                                                                // 158
    Stepped(Row("ChrsSizeL", 8, 0, 512, 6, H, Chorus, SetSizeL, "Left size"), 0.1f),  // 159
    Stepped(Row("ChrsSizeR", 8, 0, 512, 6, H, Chorus, SetSizeR, "Right size"), 0.1f), // 160
    Row("ChrsChnMode", 8, 0, 7, 0, I, Chorus, ChannelMode,
        "Channel mode for chorus. Left uses left channel settings for both channels."),   // 161
    Dst("CrsDryGain", "ChrsDry", 75, -1502, 1502, 1000, G, Chorus, "Chorus gain amount"), // 162
    Row("XFilter On/Off", 11, 0, 1, 0, B, XFilter, SetEnabled, "XFilter Power Switch"),   // 163
    Row("XFilter Count", 8, 1, 8, 2, I, XFilter, SetFilterCount,
        "Number of filters in a series. 1..4"),                                           // 164
    Row("XFilter Time Unit", 16, 0, 1, 1, B, XFilter, SetTimeUnit, kTimeUnitHelp),        // 165
    Row("XFltL1Len", 8, 1, 8096, 90, I, XFilter, SetSlotLength, kFilterLengthHelp),       // 166
    Row("XFltL1Type", 39, 0, 50, 0, I, XFilter, FilterType, kFilterTypeHelp),             // 167
    Dst("XFltL1C", "XFltL1Cutoff", 49, 10, 16384, 4096, H, XFilter, kCutoffHelp),         // 168
    Dst("XFltL1Q", "XFltL1Q", 34, 1, 1000, 1, M, XFilter, kResonanceHelp),                // 169
    Dst("XFltL1B", "XFltL1B", 34, 1, 1000, 1, M, XFilter, kBandwidthHelp),                // 170
    Row("XFltL2Len", 8, 1, 8096, 90, I, XFilter, SetSlotLength, kFilterLengthHelp, 0, 1), // 171
    Row("XFltL2Type", 39, 0, 50, 0, I, XFilter, FilterType, kFilterTypeHelp, 0, 1),       // 172
    Dst("XFltL2C", "XFltL2Cutoff", 49, 10, 16384, 4096, H, XFilter, kCutoffHelp),         // 173
    Dst("XFltL2Q", "XFltL2Q", 34, 1, 1000, 1, M, XFilter, kResonanceHelp),                // 174
    Dst("XFltL2B", "XFltL2B", 34, 1, 1000, 1, M, XFilter, kBandwidthHelp),                // 175
    Row("XFltL3Len", 8, 1, 8096, 90, I, XFilter, SetSlotLength, kFilterLengthHelp, 0, 2), // 176
    Row("XFltL3Type", 39, 0, 50, 0, I, XFilter, FilterType, kFilterTypeHelp, 0, 2),       // 177
    Dst("XFltL3C", "XFltL3Cutoff", 49, 10, 16384, 4096, H, XFilter, kCutoffHelp),         // 178
    Dst("XFltL3Q", "XFltL3Q", 34, 1, 1000, 1, M, XFilter, kResonanceHelp),                // 179
    Dst("XFltL3B", "XFltL3Band", 34, 1, 1000, 1, M, XFilter, kBandwidthHelp),             // 180
    Row("XFltL4Len", 8, 1, 8096, 90, I, XFilter, SetSlotLength, kFilterLengthHelp, 0, 3), // 181
    Row("XFltL4Type", 39, 0, 50, 0, I, XFilter, FilterType, kFilterTypeHelp, 0, 3),       // 182
    Dst("XFltL4C", "XFltL4Cutoff", 49, 10, 16384, 4096, H, XFilter, kCutoffHelp),         // 183
    Dst("XFltL4Q", "XFltL4Q", 34, 1, 1000, 1, M, XFilter, kResonanceHelp),                // 184
    Dst("XFltL4B", "XFltL4Band", 34, 1, 1000, 1, M, XFilter, kBandwidthHelp),             // 185
    Row("XFltR1Len", 8, 1, 8096, 90, I, XFilter, SetSlotLength, kFilterLengthHelp, 1, 0), // 186
    Row("XFltR1Type", 39, 0, 50, 0, I, XFilter, FilterType, kFilterTypeHelp, 1, 0),       // 187
    Dst("XFltR1C", "XFltR1Cutoff", 49, 10, 16384, 4096, H, XFilter, kCutoffHelp),         // 188
    Dst("XFltR1Q", "XFltR1Q", 34, 1, 1000, 1, M, XFilter, kResonanceHelp),                // 189
    Dst("XFltR1B", "XFltR1Band", 34, 1, 1000, 1, M, XFilter, kBandwidthHelp),             // 190
    Row("XFltR2Len", 8, 1, 8096, 90, I, XFilter, SetSlotLength, kFilterLengthHelp, 1, 1), // 191
    Row("XFltR2Type", 39, 0, 50, 0, I, XFilter, FilterType, kFilterTypeHelp, 1, 1),       // 192
    Dst("XFltR2C", "XFltR2Cutoff", 49, 10, 16384, 4096, H, XFilter, kCutoffHelp),         // 193
    Dst("XFltR2Q", "XFltR2Q", 34, 1, 1000, 1, M, XFilter, kResonanceHelp),                // 194
    Dst("XFltR2B", "XFltR2Band", 34, 1, 1000, 1, M, XFilter, kBandwidthHelp),             // 195
    Row("XFltR3Len", 8, 1, 8096, 90, I, XFilter, SetSlotLength, kFilterLengthHelp, 1, 2), // 196
    Row("XFltR3Type", 39, 0, 50, 0, I, XFilter, FilterType, kFilterTypeHelp, 1, 2),       // 197
    Dst("XFltR3C", "XFltR3Cutoff", 49, 10, 16384, 4096, H, XFilter, kCutoffHelp),         // 198
    Dst("XFltR3Q", "XFltR3Q", 34, 1, 1000, 1, M, XFilter, kResonanceHelp),                // 199
    Dst("XFltR3B", "XFltR3Band", 34, 1, 1000, 1, M, XFilter, kBandwidthHelp),             // 200
    Row("XFltR4Len", 8, 1, 8096, 90, I, XFilter, SetSlotLength, kFilterLengthHelp, 1, 3), // 201
    Row("XFltR4Type", 39, 0, 50, 0, I, XFilter, FilterType, kFilterTypeHelp, 1, 3),       // 202
    Dst("XFltR4C", "XFltR4Cutoff", 49, 10, 16384, 4096, H, XFilter, kCutoffHelp),         // 203
    Dst("XFltR4Q", "XFltR4Q", 34, 1, 1000, 1, M, XFilter, kResonanceHelp),                // 204
    Dst("XFltR4B", "XFltR4Band", 34, 1, 1000, 1, M, XFilter, kBandwidthHelp),             // 205
    ModBase(Row("XFilter Wet/Dry", 59, 0, 200, 200, P, XFilter, SetMix, ""), "XFltMix"),  // 206
    Row("XFilter InvR", 11, 0, 1, 0, B, XFilter, SetInvertRight,
        "Invert the signal. Multiplies by -1."), // 207
    Row("XFilter InvL", 11, 0, 1, 0, B, XFilter, SetInvertLeft,
        "Invert the signal. Multiplies by -1."),                                       // 208
    Row("XFilter RShift", 8, -2550, 2550, 0, D, XFilter, SetShift, ""),                // 209
    Dst("XFltGain", "XFilterWetGain", 75, -1502, 1502, 1000, G, XFilter, ""),          // 210
    Dst("XFltPan", "XFilterPan", 59, 0, 200, 100, P, XFilter, ""),                     // 211
    Row("XFilterInterp", 66, 0, 16, 1, I, XFilter, SetInterpolation, "Interpolation"), // 212
    Row("XFltChnMode", 8, 0, 7, 0, I, XFilter, ChannelMode,
        "XFilter channel mode. Left uses left channel settings for both channels."), // 213
    Dst("XFltDry", "XFilterDryGain", 75, -1502, 1502, 1000, G, XFilter, ""),         // 214
    Row("EQ Power Switch", 11, 0, 1, 0, B, EQ, SetEnabled, "Turns EQ on or off."),   // 215
    Dst("EQ-Gain", "EQ Wet Gain", 75, -1502, 1502, 1000, G, EQ,
        "Gain for the wet or affected signal."),                                              // 216
    Dst("EQ-Pan", "EQ Pan", 59, 0, 200, 100, P, EQ, kPanHelp),                                // 217
    Dst("EQ-Mix", "EQ Mix", 59, 0, 200, 100, P, EQ, kMixHelp),                                // 218
    Row("EQ InvL", 11, 0, 1, 0, B, EQ, SetInvertRight, kInvertLeftHelp),                      // 219
    Row("EQ InvR", 11, 0, 1, 0, B, EQ, SetInvertLeft, kInvertRightHelp),                      // 220
    Dst("EQL-Low", "EQ Left-Low", 27, -1024, 1024, 0, E, EQ, "Level for low frequencies"),    // 221
    Dst("EQL-Mid", "EQ Left-Mid", 27, -1024, 1024, 0, E, EQ, "Level for middle frequencies"), // 222
    Dst("EQL-High", "EQ Left-High", 27, -1024, 1024, 0, E, EQ, "Level for high frequencies"), // 223
    Dst("EQL-Frq", "EQ Left-Frequency", 49, 1, 32767, 1000, H, EQ,
        "Center Frequency of the equalizer"),                                               // 224
    Dst("EQL-Pow", "EQ Left-Power", 34, 1, 1000, 100, M, EQ, "EQ Power"),                   // 225
    Dst("EQR-Low", "EQ Right-Low", 27, -1024, 1024, 0, E, EQ, "Level for low frequencies"), // 226
    Dst("EQR-Mid", "EQ Right-Mid", 27, -1024, 1024, 0, E, EQ,
        "Level for middle frequencies"), // 227
    Dst("EQR-High", "EQ Right-High", 27, -1024, 1024, 0, E, EQ,
        "Level for high frequencies"), // 228
    Dst("EQR-Frq", "EQ Right-Frequency", 49, 1, 32767, 1000, H, EQ,
        "Center Frequency of the equalizer"),                              // 229
    Dst("EQR-Pow", "EQ Right-Power", 34, 1, 1000, 100, M, EQ, "EQ Power"), // 230
    Row("EQ Channel Mode", 8, 0, 7, 0, I, EQ, ChannelMode,
        "Channel mode. Either Left or Left/Right. Left uses Left channel settings for both "
        "channels."),                                                                     // 231
    Dst("EQ-Dry", "EQ Dry Gain", 75, -1502, 1502, 1000, G, EQ, "Dry signal gain amount"), // 232
    Row("FXMod On/Off", 11, 0, 1, 0, Special, Engine, ModOn,
        "Power switch for fx-modulation."), // 233
    RealStepped(Dst("LFO1Frq", "FXMod LFO1Frq", 28, -128, 60, -14, N, Engine, kLfoFrequencyHelp),
                0.1f), // 234
    RealStepped(Dst("LFO2Frq", "FXMod LFO2Frq", 28, -128, 60, -14, N, Engine, kLfoFrequencyHelp),
                0.1f), // 235
    RealStepped(Dst("LFO3Frq", "FXMod LFO3Frq", 28, -128, 60, -14, N, Engine, kLfoFrequencyHelp),
                0.1f), // 236
    RealStepped(Dst("LFO4Frq", "FXMod LFO4Frq", 28, -128, 60, -14, N, Engine, kLfoFrequencyHelp),
                0.1f), // 237
    RealStepped(Dst("LFO5Frq", "FXMod LFO5Frq", 28, -128, 60, -14, N, Engine, kLfoFrequencyHelp),
                0.1f), // 238
    RealStepped(Dst("LFO6Frq", "FXMod LFO6Frq", 28, -128, 60, -14, N, Engine, kLfoFrequencyHelp),
                0.1f),                                                          // 239
    Dst("LFO1Amp", "FXMod LFO1Amp", 75, -1502, 1502, 1000, G, Engine, ""),      // 240
    Dst("LFO2Amp", "FXMod LFO2Amp", 75, -1502, 1502, 1000, G, Engine, ""),      // 241
    Dst("LFO3Amp", "FXMod LFO3Amp", 75, -1502, 1502, 1000, G, Engine, ""),      // 242
    Dst("LFO4Amp", "FXMod LFO4Amp", 75, -1502, 1502, 1000, G, Engine, ""),      // 243
    Dst("LFO5Amp", "FXMod LFO5Amp", 75, -1502, 1502, 1000, G, Engine, ""),      // 244
    Dst("LFO6Amp", "FXMod LFO6Amp", 75, -1502, 1502, 1000, G, Engine, ""),      // 245
    Row("FXMod LFO1Wave", 12, 0, 127, 30, I, Engine, LfoWave, kWaveHelp),       // 246
    Row("FXMod LFO2Wave", 12, 0, 127, 30, I, Engine, LfoWave, kWaveHelp, 1, 0), // 247
    Row("FXMod LFO3Wave", 12, 0, 127, 30, I, Engine, LfoWave, kWaveHelp, 2, 0), // 248
    Row("FXMod LFO4Wave", 12, 0, 127, 30, I, Engine, LfoWave, kWaveHelp, 3, 0), // 249
    Row("FXMod LFO5Wave", 12, 0, 127, 30, I, Engine, LfoWave, kWaveHelp, 4, 0), // 250
    Row("FXMod LFO6Wave", 12, 0, 127, 30, I, Engine, LfoWave, kWaveHelp, 5, 0), // 251
};

// Plug-in indices 300..326.
constexpr TEngineParamDesc kTailRows[] = {
    Row("FX Process Type", 8, 0, 32, 0, Special, Engine, ProcessType,
        "Series or parallel. 0=Series,1=Parallel"), // 300
    Row("FX Reset", 59, 0, 100, 0, Special, Engine, Reset,
        "Resets effects when greater than 0.5"), // 301
    Instance(Row("Limiter Threshold", 83, 0, 8192, 750, M, Engine, LimiterThreshold,
                 "Limiter threshold")), // 302
    Instance(Row("Limiter Amount", 83, 0, 1000, 1000, Special, Engine, LimiterAmount,
                 "Limiter dry/wet")), // 303
    Instance(Row("Limiter Attack", 72, -13160, 4000, -7657, Special, Engine, LimiterAttack,
                 "Limiter attack time(ms)")), // 304
    Instance(Row("Limiter Release", 72, -13160, 4000, -2332, Special, Engine, LimiterRelease,
                 "Limiter release time(ms)")), // 305
    Instance(Row("Limiter Enabled", 11, 0, 1, 0, Special, Engine, LimiterEnabled,
                 "Limiter on/off switch")), // 306
    Row("Output Gain", 75, -1502, 1502, 1000, G, Engine, OutputGain,
        "Final output gain before vol/pan"), // 307
    Row("Out Filter On", 11, 0, 1, 0, Special, Engine, OutFilterOn,
        "Output filter enabled."), // 308
    Row("Out Filter Type", 39, 0, 256, 0, I, Engine, OutFilterType,
        "Type of filter. LP,HP etc..."),                                                    // 309
    Row("Out Filter Cutoff", 49, 10, 16384, 4096, I, Engine, OutFilterCutoff, kCutoffHelp), // 310
    Row("Out Filter Q", 59, 1, 1000, 1, M, Engine, OutFilterQ, kResonanceHelp),             // 311
    Row("Out Filter Bandwidth", 59, 1, 1000, 1, M, Engine, OutFilterBandwidth,
        kBandwidthHelp),                                                                    // 312
    Row("Reverb In Amt", 75, 0, 1502, 1000, G, Reverb, SetInputAmount, kInputAmountHelp),   // 313
    Row("Dist In Amt", 75, 0, 1502, 1000, G, Distortion, SetInputAmount, kInputAmountHelp), // 314
    Row("Phaser In Amt", 75, 0, 1502, 1000, G, Phaser, SetInputAmount, kInputAmountHelp),   // 315
    Row("Delay In Amt", 75, 0, 1502, 1000, G, Delay, SetInputAmount, kInputAmountHelp),     // 316
    Row("Chorus In Amt", 75, 0, 1502, 1000, G, Chorus, SetInputAmount, kInputAmountHelp),   // 317
    Row("XFilter In Amt", 75, 0, 1502, 1000, G, XFilter, SetInputAmount, kInputAmountHelp), // 318
    Row("EQ In Amt", 75, 0, 1502, 1000, G, EQ, SetInputAmount, kInputAmountHelp),           // 319
    Row("FX In Amt", 75, 0, 1502, 1000, G, Engine, SetMasterInputAmount,
        "Input amount of all effects"),                                                 // 320
    Row("Reverb Depth 1", 8, 0, 128, 8, I, Reverb, SetCombCount, "Depth of reverb"),    // 321
    Row("Reverb Depth 2", 8, 0, 128, 4, I, Reverb, SetAllpassCount, "Depth of reverb"), // 322
    Row("MIDIModCCMode", 89, 0, 128, 1, I, Engine, ModCCMode,
        "MIDI ModCC Mode. eg: Mod Wheel, Breath, ChanAft etc..."),                         // 323
    Row("MIDIModCCAmt", 83, 0, 4000, 1000, M, Engine, ModCCAmount, "MIDI ModCC Amt"),      // 324
    Row("DistVolTrackAmt", 59, 0, 1000, 0, M, Distortion, SetAutoTrack, "Dist Vol Track"), // 325
    Row("DistVolTrackType", 123, 0, 32, 0, I, Distortion, SetAutoTrackType,
        "Dist Vol Track Type"), // 326
};

// The modulation slots 1..16 take plug-in indices 252..299, three rows each.
constexpr int kModSlots = 16;
// 16 slots times 3 rows gives 48 plug-in indices, 252 through 299.
constexpr int kRowsPerSlot = 3;

using TSlotName = std::array<char, 16>;

// prefix followed by the slot number 1..16 in decimal, NUL-terminated.
constexpr TSlotName SlotName(std::string_view prefix, int slot) {
    // Zero-initialised, so the terminating NUL is already in place after the last digit. The
    // longest prefix, "FX Mod Dst", plus two digits and the NUL fills 13 of the 16 chars.
    TSlotName name{};
    std::size_t length = 0;
    for (char c : prefix)
        name[length++] = c;
    // Slot indices count from 0 and names from 1: slot 0 gives "FXMod Src1", and slot 11 gives
    // number 12 and "FXMod Src12".
    const int number = slot + 1;
    // The tens digit is written only from 10 up, and at most two digits are written, so numbers
    // beyond 99 would come out wrong.
    if (number >= 10)
        name[length++] = char('0' + number / 10);
    name[length++] = char('0' + number % 10);
    return name;
}

// Names are laid out slot by slot with a slot's three rows adjacent, matching the row order of
// SlotRows, so index slot * 3 + row finds each one.
constexpr std::array<TSlotName, kModSlots * kRowsPerSlot> MakeSlotNames() {
    std::array<TSlotName, kModSlots * kRowsPerSlot> names{};
    for (int slot = 0; slot < kModSlots; ++slot) {
        names[std::size_t(slot * kRowsPerSlot)] = SlotName("FXMod Src", slot);
        // This prefix has a space after FX, unlike the other two, giving "FX Mod Dst1" through "FX
        // Mod Dst16".
        names[std::size_t(slot * kRowsPerSlot + 1)] = SlotName("FX Mod Dst", slot);
        names[std::size_t(slot * kRowsPerSlot + 2)] = SlotName("FXMod Amt", slot);
    }
    return names;
}

// The names live in this static constexpr array, so the string_views the rows hold point at
// storage that lasts the whole program and is usable while compiling.
constexpr std::array<TSlotName, kModSlots* kRowsPerSlot> kSlotNames = MakeSlotNames();

constexpr std::string_view SlotRowName(int slot, int row) {
    // The view's length is found by scanning for the NUL that SlotName left after the digits.
    return std::string_view(kSlotNames[std::size_t(slot * kRowsPerSlot + row)].data());
}

constexpr std::array<TEngineParamDesc, kRowsPerSlot> SlotRows(int slot) {
    // Each slot gets a source, a destination and an amount row, all Engine-wide Special rows
    // carrying the slot index in Arg1 and one of the three shared slot help texts.
    return {{
        Row(SlotRowName(slot, 0), 70, 0, 12, 0, Special, Engine, ModSource, kModSourceHelp, slot),
        Row(SlotRowName(slot, 1), 71, 0, 256, 0, Special, Engine, ModDestination,
            kModDestinationHelp, slot),
        Row(SlotRowName(slot, 2), 75, -1502, 1502, 1000, Special, Engine, ModAmount, kModAmountHelp,
            slot),
    }};
}

// 242 lead rows, 48 slot rows and 27 tail rows make 317. Adding or removing a row in either block
// without changing kEngineParamCount stops the build.
static_assert(std::size(kLeadRows) + kModSlots * kRowsPerSlot + std::size(kTailRows) ==
              kEngineParamCount);

constexpr std::array<TEngineParamDesc, kEngineParamCount> BuildTable() {
    // table{} default-constructs every row first; the three blocks are then copied in behind one
    // another with no gaps.
    std::array<TEngineParamDesc, kEngineParamCount> table{};
    std::size_t number = 0;
    // Lead rows come first, then the slots in slot order, then the tail rows; this order is what
    // places each row at its plug-in index.
    for (const TEngineParamDesc& row : kLeadRows)
        table[number++] = row;
    for (int slot = 0; slot < kModSlots; ++slot)
        for (const TEngineParamDesc& row : SlotRows(slot))
            table[number++] = row;
    for (const TEngineParamDesc& row : kTailRows)
        table[number++] = row;
    // Any rows the blocks did not reach would stay default rows; the static_assert above rules
    // that out.
    return table;
}

// Evaluated once while compiling, so lookups into it, like those below, can run in constant
// expressions.
constexpr std::array<TEngineParamDesc, kEngineParamCount> kEngineParams = BuildTable();

// Plug-in index of the row named Name, looked up while compiling: a name the table lacks does
// not compile.
consteval int PluginIndexNamed(std::string_view Name) {
    // A linear search at compile time in which a repeated name resolves to its first row. The
    // string_view comparison is by content, so spaces and case must match exactly.
    for (std::size_t number = 0; number < kEngineParams.size(); ++number)
        if (kEngineParams[number].Name == Name)
            return PluginIndexOf(int(number));
    // Reaching a throw inside a consteval call is not a constant expression, so an unknown name
    // fails to compile instead of failing at run time.
    throw "no engine parameter of this name";
}

// Plug-in index of the order parameter of each unit, by TParamUnit (-1 for the engine itself).
consteval std::array<int, std::size_t(TParamUnit::EQ) + 1> MakeOrderIndexParams() {
    // Indexed by TParamUnit value with Engine included, whose entry stays -1. Each OrderIndex row
    // writes its unit's plug-in index, and a later row for the same unit would overwrite an
    // earlier one. Rows 13..19 are the order rows, so Reverb gets 13 and EQ 19.
    std::array<int, std::size_t(TParamUnit::EQ) + 1> indices{};
    indices.fill(-1);
    for (std::size_t number = 0; number < kEngineParams.size(); ++number)
        if (kEngineParams[number].Target == OrderIndex)
            indices[std::size_t(kEngineParams[number].Unit)] = PluginIndexOf(int(number));
    // Starts at Reverb, so every unit from Reverb to EQ must have an order row, while Engine's -1
    // is allowed.
    for (std::size_t unit = std::size_t(Reverb); unit < indices.size(); ++unit)
        if (indices[unit] < 0)
            throw "a unit without an order parameter";
    return indices;
}
// Inline gives one object across all translation units; the non-inline constexpr tables above have
// internal linkage, so each translation unit holds its own copy.
inline constexpr std::array<int, std::size_t(TParamUnit::EQ) + 1> kOrderIndexParams =
    MakeOrderIndexParams();

// These four checks pin the first and last index of the slot block and of the tail block. An extra
// or missing lead row shifts these names away from the indices checked, and the build stops even
// when the total has been adjusted to match.
static_assert(kEngineParams[EngineNumberOf(252)].Name == "FXMod Src1");
static_assert(kEngineParams[EngineNumberOf(299)].Name == "FXMod Amt16");
static_assert(kEngineParams[EngineNumberOf(300)].Name == "FX Process Type");
static_assert(kEngineParams[EngineNumberOf(326)].Name == "DistVolTrackType");

} // namespace brindle::param_table
