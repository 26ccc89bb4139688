#pragma once
// Display text of a parameter value, chosen by the descriptor's display kind, and the name
// lists and value curves the display kinds share with the rest of the plug-in.
//
// Every function here is pure and allocation happens only in the returned string; they run on
// the host's and the user-interface thread (display queries), never in the audio path.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace brindle {

// The display kinds of the parameter descriptors (their Kind field): how a value reads. A plain
// enum in a namespace of its own, so the kinds read as names and still compare with a Kind.
namespace display_kind {
enum TDisplayKind : std::int16_t {
    Number = 8,            // whole number, else up to two decimals
    OffOn = 11,            // "Off" / "On"
    Wave = 12,             // wave name
    TimeUnit = 16,         // "ms" / "Tick"
    HalfRangePercent = 27, // percent of half the range
    NoteHertz = 28,        // note number as hertz
    Pan = 30,              // -1 (L) .. 1 (R)
    Percent = 34,          // percent of the range
    FilterType = 39,       // the multi-filter's type name
    Hundredths = 46,       // value / 100
    KiloHertz = 49,        // value / 1000 " khz"
    Unipolar = 59,         // 0 .. 1 over the range
    Bipolar = 60,          // -1 .. 1 over the range
    ReverbType = 65,       // reverb mode name
    Interpolation = 66,    // interpolation name
    DistortionType = 67,   // distortion type name
    ModSource = 70,        // the engine's modulation source names
    ModDestination = 71,   // the engine's modulation destinations
    LimiterTime = 72,      // 2^(cents / 1200) seconds
    Gain = 75,             // gain curve of value / 1000
    Thousandths = 83,      // value / 1000
    ModCCMode = 89,        // "None" / "Default"
    AutoTrackType = 123,   // auto-track type name
};
} // namespace display_kind

// Longest display text; longer results are cut.
inline constexpr std::size_t kDisplayTextLength = 20;

// Text for a value in real units of a parameter with display kind Kind and real range Min..Max.
// Unknown kinds and the engine's selector kinds 70 and 71 give empty text.
std::string FormatParamValue(std::int16_t Kind, float Max, float Min, double Value);

// Fixed-point text: exactly `decimals` decimals, '.' as separator whatever the locale, a leading
// '-' only when the rounded text is not zero. Non-finite values give "nan", "inf" or "-inf".
std::string FormatFixed(double value, int decimals);

// Gain curve of every gain and amount parameter: 0 below |x| = 0.000999, otherwise
// sign(x) * 10^((60 |x| - 60) / 20); x = 1 is unity, x = 0.5 is -30 dB.
double GainCurve(double x);

// Frequency in hertz of note number `note` (69 is 440 Hz; fractional notes allowed).
double NoteToFrequency(double note);

// The name lists of the list kinds. Index i of a list names value i. The filter-type names of
// kind 39 are the multi-filter's own (TDSPMultiFilter::TypeName).
std::span<const std::string_view> WaveNames();           // kind 12, wave ids 0..119
std::span<const std::string_view> ReverbTypeNames();     // kind 65, reverb modes 0..6
std::span<const std::string_view> InterpolationNames();  // kind 66
std::span<const std::string_view> DistortionTypeNames(); // kind 67, 0 is the empty name
std::span<const std::string_view> AutoTrackTypeNames();  // kind 123

// Entry of `names` for a value rounded to the nearest integer; empty outside the list, for
// non-finite values and for huge ones.
std::string_view NameAt(std::span<const std::string_view> names, double value);

} // namespace brindle
