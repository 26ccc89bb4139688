/*
 * Implements the helpers for internal controller numbers and the state class: a name table and
 * value kinds, conversions from normalised values to derived values, bend range and tuning, and
 * the reset and factor logic. Derive and UpdateFactors both read Values, so a new value must be
 * stored there before either is called for its number. UpdateFactors combines a coarse value with
 * its fine partner and answers kFactor bits that tell the audio path what to apply again.
 * SetDefaults puts the arrays and scalars back to reset values that agree with one another.
 */
#include "midimap/ControllerState.h"

#include <algorithm>
#include <cmath>

namespace brindle {

namespace {

struct TInternalName {
    std::uint8_t Number;
    const char* Name;
};

// Not every number has an entry: 3, 9 and 14, for example, are absent, so InternalControllerName
// answers empty for them.
const TInternalName kInternalNames[] = {
    {0, "Bank Select"},
    {1, "Mod Wheel Coarse"},
    {2, "Breath Coarse"},
    {4, "Foot Pedal Coarse"},
    {5, "Portamento Coarse"},
    {6, "Data Entry Coarse"},
    {7, "Volume Coarse"},
    {8, "Balance Coarse"},
    {10, "Pan Coarse"},
    {11, "Expression Coarse"},
    {12, "Effect1 Coarse"},
    {13, "Effect2 Coarse"},
    {16, "Slider1"},
    {17, "Slider2"},
    {18, "Slider3"},
    {19, "Slider4"},
    {32, "Bank Select Fine"},
    {33, "Mod Wheel Fine"},
    {34, "Breath Fine"},
    {36, "Foot Fine"},
    {37, "Portamento Fine"},
    {38, "Data Fine"},
    {39, "Volume Fine"},
    {40, "Balance Fine"},
    {42, "Pan Fine"},
    {43, "Expression Fine"},
    {44, "Effect1 Fine"},
    {45, "Effect2 Fine"},
    {64, "Hold On/Off"},
    {65, "Portamento On/Off"},
    {66, "Sustenento On/Off"},
    {67, "Soft Pedal On/Off"},
    {68, "Legato Pedal On/Off"},
    {69, "Hold2 On/Off"},
    {70, "Sound Variation"},
    {71, "Sound Timbre"},
    {72, "Sound Release"},
    {73, "Sound Attack"},
    {74, "Sound Brightness"},
    {75, "Sound Control6"},
    {76, "Sound Control7"},
    {77, "Sound Control8"},
    {78, "Sound Control9"},
    {79, "Sound Control10"},
    {80, "Button1"},
    {81, "Button2"},
    {82, "Button3"},
    {83, "Button4"},
    {91, "Effects Level"},
    {92, "Tremelo Level"},
    {93, "Chorus Level"},
    {94, "Celeste/Detune"},
    {95, "Phaser Level"},
    {96, "Data Button Inc"},
    {97, "Data Button Dec"},
    {98, "NRPN Fine"},
    {99, "NRPN Coarse"},
    {100, "RPN Fine"},
    {101, "RPN Coarse"},
    {120, "All Sound Off"},
    {121, "All Controllers Off"},
    {122, "Local Keyboard On"},
    {123, "All Notes Off"},
    {124, "Omni Mode Off"},
    {125, "Omni Mode On"},
    {126, "Mono Operation"},
    {127, "Poly Operation"},
    {128, "ChanAft"},
    {129, "KeyAft"},
    {130, "PitchBend"},
    {131, "RPN PitchBend Range"},
    {132, "RPN Fine Tune"},
    {133, "RPN Coarse Tune"},
};

// Coarse numbers whose value and fine partner combine into a factor.
constexpr bool kCombined[14] = {false, true, true,  false, true, true, true,
                                true,  true, false, true,  true, true, true};

// Values a reset leaves that are not 0.
struct TDefaultValue {
    int Number;
    double Value;
};
// Each value agrees with the scalar SetDefaults sets beside it: a pitch bend of 0.5 is the centre
// for PitchBendAmount 0, tune values of 0.5 give TuningOffset 0 through TuningOffsetOf, and the
// bend range value gives 2.0 through BendRangeOf.
constexpr TDefaultValue kDefaultValues[] = {
    {kInternalVolume, 1.0},
    {kInternalBalance, 0.5},
    {kInternalPan, 0.5},
    {kInternalExpression, 1.0},
    {kInternalPitchBend, 0.5},
    // Two semitones as a 14-bit value: 2 * 128 / 16384.
    {kInternalBendRange, 0.015625},
    {kInternalFineTune, 0.5},
    {kInternalCoarseTune, 0.5},
};

double Limit01(double x) {
    return std::clamp(x, 0.0, 1.0);
}

// A normalised value as the 14-bit number it stands for: round(y * 16384), halves to even.
int FourteenBit(double Y) {
    // Y = 0.5 gives 8192, the 14-bit centre; Y = 1 gives 16384.
    return int(std::nearbyint(Y * 16384.0));
}

} // namespace

std::string_view InternalControllerName(int n) {
    // Linear search over the table; Number is a uint8_t, so an n that is negative or above 255
    // never matches and falls through to the empty view.
    for (const TInternalName& entry : kInternalNames)
        if (entry.Number == n)
            return entry.Name;
    return {};
}

TValueKind InternalValueKind(int n) {
    switch (n) {
    case 70:
    case 71:
    case 76:
    case 77:
        return TValueKind::Bipolar;
    case 72:
    case 73:
    case 74:
    case 75:
        return TValueKind::Decibel;
    default:
        return TValueKind::Plain;
    }
}

float DeriveValue(TValueKind Kind, double V) {
    switch (Kind) {
    case TValueKind::Bipolar:
        return float(2.0 * V - 1.0);
    case TValueKind::Decibel:
        // V = 0.75 gives 0 dB and so 1.0; V = 0 gives -60 dB (0.001) and V = 1 gives +20 dB (10).
        return float(std::pow(10.0, (80.0 * V - 60.0) / 20.0));
    default:
        return float(V);
    }
}

double BendRangeOf(double Y) {
    const int r = FourteenBit(Y);
    // r / 128 is integer division and gives the MSB; the LSB counts in 127ths of a semitone. The
    // reset value 0.015625 gives r = 256, so 2 + 0/127 = 2 semitones; r = 300 gives 2 + 44/127,
    // about 2.35.
    return r / 128 + (r % 128) / 127.0;
}

double TuningOffsetOf(double Y, bool Fine) {
    const int r = FourteenBit(Y);
    // The MSB is centred on 64: r = 8192 (Y = 0.5) gives 0 and r = 8448 gives +2. A fine tune adds
    // the LSB as cents, so r = 8202 gives 0.10; a coarse tune drops the LSB.
    return r / 128 - 64 + (Fine ? (r % 128) * 0.01 : 0.0);
}

void TMidiControllerState::SetDefaults() {
    KeyValues.fill(0.0);
    Values.fill(0.0);
    // Values are zeroed first, then the table overwrites its numbers; swapping these steps would
    // lose the defaults.
    for (const TDefaultValue& entry : kDefaultValues)
        Values[std::size_t(entry.Number)] = entry.Value;
    for (int n = 0; n < kInternalCount; ++n)
        Derived[std::size_t(n)] = InternalValueKind(n) == TValueKind::Decibel ? 1.0f : 0.0f;
    Factors.fill(0.0);
    Factors[kInternalVolume] = 1.0;
    Factors[kInternalBalance] = 0.5;
    Factors[kInternalPan] = 0.5;
    Factors[kInternalExpression] = 1.0;
    BalanceLeft = BalanceRight = 1.0;
    PitchBendAmount = 0.0;
    PitchBendRange = 2.0;
    TuningOffset = 0.0;
}

void TMidiControllerState::Derive(int n) {
    if (n >= 0 && n < kInternalCount)
        Derived[std::size_t(n)] = DeriveValue(InternalValueKind(n), Values[std::size_t(n)]);
}

unsigned TMidiControllerState::UpdateFactors(int n, bool VolumeByParameter, bool PanByParameter) {
    if (n == kInternalFineTune || n == kInternalCoarseTune) {
        // Either tuning number recomputes TuningOffset from its own value alone, so the one
        // written last decides the offset.
        TuningOffset = TuningOffsetOf(Values[std::size_t(n)], n == kInternalFineTune);
        return kFactorTuning;
    }
    // Numbers 32 and up map down to their coarse partner: 39 gives 7 and 42 gives 10; numbers
    // above 45 land at 14 or more and are rejected below.
    const int coarse = n >= kFinePartnerOffset ? n - kFinePartnerOffset : n;
    if (coarse < 0 || coarse >= 14 || !kCombined[coarse])
        return kFactorNone;
    // With the flag set the stored factor keeps whatever SetFactor last put there.
    if ((coarse == kInternalVolume && VolumeByParameter) ||
        (coarse == kInternalPan && PanByParameter))
        return kFactorNone;
    // The fine value adds at most 1/127: a coarse value of 0.5 with a fine value of 1.0 gives
    // about 0.5079.
    const double sum =
        Values[std::size_t(coarse)] + Values[std::size_t(coarse + kFinePartnerOffset)] / 127.0;
    Factors[std::size_t(coarse)] = Limit01(sum);
    // Combined coarse numbers without a case below still get their factor stored, but they ask
    // nothing of the audio path.
    switch (coarse) {
    case kInternalVolume:
    case kInternalExpression:
        return kFactorVolume;
    case kInternalBalance:
        // The unlimited sum: each side rises to 2 (by 2 per unit) or falls to 0.75 (by 0.5).
        if (sum >= 0.5) {
            BalanceLeft = 1.0 - (sum - 0.5) * 0.5;
            BalanceRight = (sum - 0.5) * 2.0 + 1.0;
        } else {
            BalanceLeft = (0.5 - sum) * 2.0 + 1.0;
            BalanceRight = 1.0 - (0.5 - sum) * 0.5;
        }
        return kFactorPan;
    case kInternalPan:
        return kFactorPan;
    default:
        return kFactorNone;
    }
}

} // namespace brindle
