#pragma once
// The instance's MIDI controller state: the last value written for each internal controller
// number (0..127 the MIDI controllers, 128 channel pressure, 129 key pressure, 130 pitch bend,
// 131 pitch-bend range, 132 fine tune, 133 coarse tune), the per-key pressure values, the values
// derived from them, and the combined factors (coarse plus fine) the audio path reads for volume,
// balance, pan and expression. Values are normalised 0..1.
//
// Written by the audio thread (controller messages) and by controller resets, which run under the
// instance's lock; the audio path reads it inside the block.

#include <array>
#include <cstdint>
#include <string_view>

namespace brindle {

inline constexpr int kInternalCount = 134;
inline constexpr int kKeyCount = 128;
// Internal numbers with their own meaning.
inline constexpr int kInternalVolume = 7;
inline constexpr int kInternalBalance = 8;
inline constexpr int kInternalPan = 10;
inline constexpr int kInternalExpression = 11;
inline constexpr int kInternalVolumeFine = 39;
inline constexpr int kInternalPanFine = 42;
inline constexpr int kInternalChanPressure = 128;
inline constexpr int kInternalKeyPressure = 129;
inline constexpr int kInternalPitchBend = 130;
inline constexpr int kInternalBendRange = 131;
inline constexpr int kInternalFineTune = 132;
inline constexpr int kInternalCoarseTune = 133;
// A coarse controller's fine partner is 32 numbers above it.
inline constexpr int kFinePartnerOffset = 32;

// How a derived value follows its internal value.
enum class TValueKind : std::uint8_t { Plain = 0, Bipolar = 1, Decibel = 2 };

// Name of internal number n ("Volume Coarse"), or empty when n has none.
std::string_view InternalControllerName(int n);
TValueKind InternalValueKind(int n);
// Derived value of v for a kind: plain v, bipolar 2v - 1, decibel 10^((80v - 60) / 20).
float DeriveValue(TValueKind Kind, double V);
// Pitch-bend range in semitones from the normalised 14-bit value y: MSB + LSB / 127.
double BendRangeOf(double Y);
// Tuning offset in semitones from a fine (with cents) or coarse tune value y.
double TuningOffsetOf(double Y, bool Fine);

// What a changed internal number asks the audio path to apply again.
enum TFactorEffect : unsigned {
    kFactorNone = 0,
    kFactorVolume = 1, // parameter 0: volume and expression
    kFactorPan = 2,    // parameter 1: pan and balance
    kFactorTuning = 4, // the engine's tuning offset
};

class TMidiControllerState {
public:
    TMidiControllerState() { SetDefaults(); }

    // Every value, derived value and factor back to the defaults of a controller reset.
    void SetDefaults();
    // Recomputes the derived value of internal number n.
    void Derive(int n);
    // Recomputes the combined factors that internal number n (or its fine partner) feeds and
    // answers what the audio path must apply again. With a routing flag set, MIDI volume (pan)
    // is left alone: the parameter carries it.
    unsigned UpdateFactors(int n, bool VolumeByParameter, bool PanByParameter);

    double Factor(int Coarse) const { return Factors[std::size_t(Coarse)]; }
    void SetFactor(int Coarse, double Value) { Factors[std::size_t(Coarse)] = Value; }

    std::array<double, kKeyCount> KeyValues{};
    std::array<double, kInternalCount> Values{};
    std::array<float, kInternalCount> Derived{};
    // Left and right multipliers from the balance controllers; 1 at the centre.
    double BalanceLeft = 1.0, BalanceRight = 1.0;
    // Pitch bend in -8192..8191 and its range in semitones.
    double PitchBendAmount = 0.0;
    double PitchBendRange = 2.0;
    // Fine plus coarse tuning in semitones.
    double TuningOffset = 0.0;

private:
    // Combined factors by coarse number 0..13 (only 1, 2, 4..8 and 10..13 are kept).
    std::array<double, 14> Factors{};
};

} // namespace brindle
