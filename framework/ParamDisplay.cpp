/*
 * Turns a parameter value into display text by its display kind. KindText first looks the kind up
 * in the list-kinds table, where NameAt names the rounded value from a fixed list. It then tries
 * the formula-kinds table, whose functions take the range ends lo, hi and the value v. An unknown
 * kind gives empty text, and FormatParamValue cuts every result to kDisplayTextLength. FormatFixed
 * is the shared locale-independent formatter; GainCurve and NoteToFrequency are the value curves
 * some formulas use.
 */
#include "framework/ParamDisplay.h"

#include "dsp/MultiFilter.h"

#include <array>
#include <charconv>
#include <cmath>
#include <optional>

namespace brindle {

namespace {

using Names = std::span<const std::string_view>;

// A name's position is the value it names; NameAt and WaveNames both hand out this array.
constexpr std::array<std::string_view, 120> kWaveNames = {
    "Saw",        "SoftSaw",    "XSaw",       "Triangle",   "Triangle2",  "Square",
    "Sine",       "Smooth",     "Glass",      "Glass2",     "Glass3",     "Glass4",
    "SquareGls",  "Mixed",      "Mixed2",     "X-Mix",      "SinExp",     "SinCos",
    "SinCosTan",  "SinCosTan2", "SinCosSqrt", "CosExp",     "CosSqrtTan", "SqrtExp",
    "SqrtTan",    "Exp",        "TanExp",     "CotanExp",   "Noise",      "Gaussian",
    "Cosine",     "PNoise1",    "SawSin",     "Impulse2",   "Impulse",    "HalfSin",
    "Sine2",      "1/2 Wave",   "Saw AA",     "Mix",        "Mix2",       "Mix3",
    "PNoise2",    "Noise4",     "Noise5",     "ParaSine",   "Sine3",      "Cosine2",
    "X-Curve",    "HarmSaw1",   "HarmSaw2",   "HarmSaw3",   "HarmSaw4",   "HarmTri1",
    "HarmTri2",   "HarmTri3",   "HarmTri4",   "HarmTri5",   "HarmTri6",   "Curved1",
    "Curved2",    "Curved3",    "Curved4",    "Curved5",    "GlisHarm",   "Bass1",
    "Bass2",      "Bass3",      "Bass4",      "Bass5",      "Bass6",      "Bass7",
    "Bass8",      "SmoothSqr1", "SmoothSqr2", "SmoothSqr3", "SmoothSqr4", "SmoothSqr5",
    "SmoothSqr6", "SmoothSqr7", "SmoothSqr8", "SawOrgan1",  "SawOrgan2",  "SawOrgan3",
    "SawOrgan4",  "SmRND1",     "SmRND2",     "SmRND3",     "SmRND4",     "SmRND5",
    "SmRND6",     "SmRND7",     "SmRND8",     "DTuneSaw1",  "DTuneSaw2",  "DTuneSaw3",
    "DTuneSaw4",  "DTuneSin1",  "DTuneSin2",  "DTuneSin3",  "DTuneTri1",  "DTuneTri2",
    "DTuneTri3",  "DTuneSqr1",  "DTuneSqr2",  "DTuneSqr3",  "SinHrm+",    "TriHrm+",
    "SqrHrm+",    "SawHrm+",    "SawMulti1",  "SawMulti2",  "SawMulti3",  "SawMulti4",
    "SawMulti5",  "SawMulti6",  "SawMulti7",  "SawMulti8",  "SinMulti1",  "SinMulti2",
};

constexpr std::array<std::string_view, 7> kReverbTypeNames = {
    "Big1", "Big2", "Medium1", "Medium2", "Medium3", "Medium4", "Small",
};

constexpr std::array<std::string_view, 3> kInterpolationNames = {"None", "Default", "Linear"};

// Entry 0 is empty, so value 0 shows no text.
constexpr std::array<std::string_view, 16> kDistortionTypeNames = {
    "",          "OldValves", "TubeScream1", "SynthValve", "Grunge", "FbkValve", "TubeScream2",
    "FbkScream", "Bass1",     "Rain",        "Bass2",      "Bass3",  "Rock",     "SynDist",
    "SynDist2",  "SynDist3",
};

constexpr std::array<std::string_view, 4> kAutoTrackTypeNames = {"Off", "2Amp", "MOpt1", "2Amp2x"};

constexpr std::array<std::string_view, 2> kOffOnNames = {"Off", "On"};
constexpr std::array<std::string_view, 2> kTimeUnitNames = {"ms", "Tick"};
constexpr std::array<std::string_view, 2> kModCCModeNames = {"None", "Default"};

// Kinds whose text is the name of the rounded value in a fixed list.
struct TListKind {
    std::int16_t Kind;
    Names List;
};

// The kinds here and in kFormulaKinds are disjoint. KindText searches this table first, so a kind
// added to both tables would read as a name.
constexpr std::array<TListKind, 8> kListKinds = {{
    {display_kind::OffOn, kOffOnNames},
    {display_kind::Wave, kWaveNames},
    {display_kind::TimeUnit, kTimeUnitNames},
    {display_kind::ReverbType, kReverbTypeNames},
    {display_kind::Interpolation, kInterpolationNames},
    {display_kind::DistortionType, kDistortionTypeNames},
    {display_kind::ModCCMode, kModCCModeNames},
    {display_kind::AutoTrackType, kAutoTrackTypeNames},
}};

// Index of the rounded value in a list of `count` entries; nothing outside it, for non-finite
// and for huge values (the comparison is false for NaN).
std::optional<std::size_t> ListIndex(double value, std::size_t count) {
    // Under the default rounding mode ties go to even: 2.5 gives index 2, 3.5 gives 4. Also -0.4
    // rounds to -0.0, which passes n >= 0 and reads index 0. 1e300 fails n < count.
    const double n = std::nearbyint(value);
    if (!(n >= 0.0 && n < double(count)))
        return std::nullopt;
    return std::size_t(n);
}

// Position of v in lo..hi as 0..1; a degenerate range counts as position 0.
double Fraction(double lo, double hi, double v) {
    const double range = hi - lo;
    // The result is not clamped: v beyond hi gives more than 1.
    return range != 0.0 ? (v - lo) / range : 0.0;
}

// Kind 8: a whole number when the part after the point (toward zero) is below 0.01, else two
// decimals without trailing zeros. Negative values always take the whole-number branch.
std::string PlainNumber(double, double, double v) {
    // Traces: 3.004 gives "3". 3.5 becomes "3.50", then "3.5". 3.996 becomes "4.00", then "4." and
    // then "4". For -2.5 the difference is -0.5, so it gives nearbyint(-2.5), which is "-2".
    if (v - std::trunc(v) < 0.01)
        return FormatFixed(std::nearbyint(v), 0);
    std::string text = FormatFixed(v, 2);
    // Only this branch reaches here, and its text always has a point, so stripping zeros stops at
    // the point.
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

std::string Empty(double, double, double) {
    return {};
}

std::string HalfRangePercent(double lo, double hi, double v) {
    const double half = (hi - lo) * 0.5;
    // The percentage is measured from lo: with range 0..200 and v = 150, half is 100 and the text
    // is "150.00%".
    return FormatFixed(half != 0.0 ? (v - lo) * 100.0 / half : 0.0, 2) + "%";
}

std::string NoteHertz(double, double, double v) {
    return FormatFixed(NoteToFrequency(v), 2) + " Hz";
}

// Pan over 0..127 as -1 (left) .. 1 (right). The side follows v > 64, so 64 reads "0.01 L".
std::string Pan(double, double, double v) {
    // Traces: 127 reads "1.00 R", 0 reads "-1.00 L", and 64 gives 0.00787, read "0.01 L".
    return FormatFixed(v / 127.0 * 2.0 - 1.0, 2) + (v > 64.0 ? " R" : " L");
}

std::string Percent(double lo, double hi, double v) {
    return FormatFixed(Fraction(lo, hi, v) * 100.0, 2) + "%";
}

std::string Hundredths(double, double, double v) {
    return FormatFixed(v * 0.01, 2);
}

std::string KiloHertz(double, double, double v) {
    return FormatFixed(v / 1000.0, 2) + " khz";
}

std::string Unipolar(double lo, double hi, double v) {
    return FormatFixed(Fraction(lo, hi, v), 3);
}

std::string Bipolar(double lo, double hi, double v) {
    return FormatFixed(Fraction(lo, hi, v) * 2.0 - 1.0, 3);
}

// Limiter times are cents of a second: 2^(v / 1200) seconds. The precision switch compares the
// cents value itself.
std::string LimiterTime(double, double, double v) {
    // v = 0 gives 1 second, read "1.000"; v = 1200 gives 2 seconds, read "2.0".
    return FormatFixed(std::exp2(v / 1200.0), v < 9.99 ? 3 : 1);
}

// Kind 39: the multi-filter's own name of the type index.
std::string FilterTypeName(double, double, double v) {
    // A type index outside 0..kFilterTypeCount-1 gives empty text.
    const std::optional<std::size_t> n = ListIndex(v, kFilterTypeCount);
    return n ? std::string(TDSPMultiFilter::TypeName(int(*n))) : std::string();
}

std::string Gain(double, double, double v) {
    // The value is in thousandths of the curve's input: 1000 reads "1.000" (unity), and 500 gives
    // 10^(-30/20), read "0.032".
    return FormatFixed(GainCurve(v / 1000.0), 3);
}

std::string Thousandths(double, double, double v) {
    return FormatFixed(v / 1000.0, 3);
}

// Kinds whose text is computed from the value and the range.
struct TFormulaKind {
    std::int16_t Kind;
    std::string (*Format)(double lo, double hi, double v);
};

constexpr std::array<TFormulaKind, 15> kFormulaKinds = {{
    {display_kind::Number, PlainNumber},
    {display_kind::HalfRangePercent, HalfRangePercent},
    {display_kind::NoteHertz, NoteHertz},
    {display_kind::Pan, Pan},
    {display_kind::Percent, Percent},
    {display_kind::FilterType, FilterTypeName},
    {display_kind::Hundredths, Hundredths},
    {display_kind::KiloHertz, KiloHertz},
    {display_kind::Unipolar, Unipolar},
    {display_kind::Bipolar, Bipolar},
    {display_kind::ModSource, Empty},
    {display_kind::ModDestination, Empty},
    {display_kind::LimiterTime, LimiterTime},
    {display_kind::Gain, Gain},
    {display_kind::Thousandths, Thousandths},
}};

std::string KindText(std::int16_t kind, double lo, double hi, double v) {
    for (const TListKind& entry : kListKinds)
        if (entry.Kind == kind)
            return std::string(NameAt(entry.List, v));
    for (const TFormulaKind& entry : kFormulaKinds)
        if (entry.Kind == kind)
            return entry.Format(lo, hi, v);
    return {};
}

} // namespace

// std::to_chars ignores the locale, which is why '.' is always the separator.
std::string FormatFixed(double value, int decimals) {
    // Enough for the 309 integer digits of the largest double, a sign, a point and decimals.
    char text[352];
    const auto result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    // An error from to_chars answers empty text.
    if (result.ec != std::errc())
        return {};
    std::string out(text, result.ptr);
    // A value that rounds to zero shows no sign: -0.001 with two decimals is "0.00".
    if (out.size() > 1 && out[0] == '-' && out.find_first_not_of("0.", 1) == std::string::npos)
        out.erase(0, 1);
    return out;
}

double GainCurve(double x) {
    const double magnitude = std::fabs(x);
    if (magnitude < 0.000999)
        return 0.0;
    // x = 1 gives 10^0 = 1. x = -0.5 gives -0.0316, so the sign follows x.
    return std::copysign(std::pow(10.0, (60.0 * magnitude - 60.0) / 20.0), x);
}

double NoteToFrequency(double note) {
    // Note 69 gives 6.875 * 2^(72/12) = 6.875 * 64 = 440 Hz.
    return 6.875 * std::exp2((note + 3.0) / 12.0);
}

Names WaveNames() {
    return kWaveNames;
}
Names ReverbTypeNames() {
    return kReverbTypeNames;
}
Names InterpolationNames() {
    return kInterpolationNames;
}
Names DistortionTypeNames() {
    return kDistortionTypeNames;
}
Names AutoTrackTypeNames() {
    return kAutoTrackTypeNames;
}

std::string_view NameAt(Names names, double value) {
    const std::optional<std::size_t> n = ListIndex(value, names.size());
    return n ? names[*n] : std::string_view();
}

// The parameter list puts Max before Min; KindText takes them in the order lo, hi.
std::string FormatParamValue(std::int16_t Kind, float Max, float Min, double Value) {
    std::string text = KindText(Kind, Min, Max, Value);
    // The cut counts bytes of the string.
    if (text.size() > kDisplayTextLength)
        text.resize(kDisplayTextLength);
    return text;
}

} // namespace brindle
