/*
 * Checks the text shown for a parameter: FormatParamValue takes a display kind, the range as
 * maximum then minimum, and the value. It answers a number with units, a name from a list, or
 * empty text for values and kinds it has no text for. A table of rows runs as one parameterised
 * test per row. The further tests cover the length cut, a range of zero width and non-finite
 * values, and the helpers the kinds are built on: FormatFixed, NameAt, the name lists, GainCurve
 * and NoteToFrequency.
 */
#include "framework/ParamDisplay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace brindle {
namespace {

// The rows list min before max, but FormatParamValue takes max first, so the test swaps them when
// it calls it. value is a double so that fractions and very large values can be tried.
struct DisplayCase {
    std::int16_t kind;
    float min;
    float max;
    double value;
    const char* text;
};

// Names a failing row by its kind, range and value in gtest's output. The expected text is left
// out.
void PrintTo(const DisplayCase& c, std::ostream* os) {
    *os << "kind " << c.kind << " range " << c.min << ".." << c.max << " value " << c.value;
}

class FormatParamValueTest : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(FormatParamValueTest, GivesTheKindsText) {
    const DisplayCase& c = GetParam();
    // The arguments go max then min, the reverse of the row's field order.
    EXPECT_EQ(FormatParamValue(c.kind, c.max, c.min, c.value), c.text);
}

// At least one row for every kind the plug-in registers, plus the edges that matter: rounding of
// halves to the even neighbour, values just outside the name lists, signs around zero.
const DisplayCase kCases[] = {
    // 8: whole numbers or up to two decimals; negative fractions count as below 0.01.
    {8, 0, 12, 3.0, "3"},
    {8, 0, 12, 2.5, "2.5"},
    {8, 0, 12, 2.25, "2.25"},
    {8, 0, 12, 2.999, "3"},
    {8, 0, 12, 2.005, "2"},
    {8, -12, 12, -1.5, "-2"},
    {8, -12, 12, -2.5, "-2"},
    {8, -12, 12, -0.4, "0"},
    {8, 0, 12, 0.5, "0.5"},
    // 11: Off/On of the rounded value, halves to even.
    {11, 0, 1, 0.4, "Off"},
    {11, 0, 1, 0.5, "Off"},
    {11, 0, 1, 1.0, "On"},
    {11, 0, 1, 1.5, ""},
    {11, 0, 1, 2.0, ""},
    {11, 0, 1, -0.4, "Off"},
    {11, 0, 1, -1.0, ""},
    // 12: wave names 0..119.
    {12, 0, 127, 0, "Saw"},
    {12, 0, 127, 1.5, "XSaw"},
    {12, 0, 127, 30, "Cosine"},
    {12, 0, 127, 37, "1/2 Wave"},
    {12, 0, 127, 106, "SinHrm+"},
    {12, 0, 127, 119, "SinMulti2"},
    {12, 0, 127, 120, ""},
    {12, 0, 127, -1, ""},
    // 16: time units.
    {16, 0, 1, 0, "ms"},
    {16, 0, 1, 1, "Tick"},
    {16, 0, 1, 2, ""},
    // 27: percentage of half the range, measured from the minimum.
    {27, -1024, 1024, 1024, "200.00%"},
    {27, -1024, 1024, 0, "100.00%"},
    {27, -1024, 1024, -1024, "0.00%"},
    // 28: note number to hertz.
    {28, -128, 60, 69, "440.00 Hz"},
    {28, -128, 60, 57, "220.00 Hz"},
    {28, -128, 60, -14, "3.64 Hz"},
    {28, -128, 60, -128, "0.01 Hz"},
    // 30: pan over 0..127.
    {30, 0, 127, 64, "0.01 L"},
    {30, 0, 127, 65, "0.02 R"},
    {30, 0, 127, 0, "-1.00 L"},
    {30, 0, 127, 127, "1.00 R"},
    {30, 0, 127, 63.5, "0.00 L"},
    // 34: percentage of the range.
    {34, 1, 1000, 1, "0.00%"},
    {34, 1, 1000, 100, "9.91%"},
    {34, 1, 1000, 1000, "100.00%"},
    // 39: filter type names 0..50.
    {39, 0, 50, 0, "BW LP"},
    {39, 0, 50, 30, "Scream"},
    {39, 0, 50, 43, "1/f"},
    {39, 0, 256, 50, "LPLow4"},
    {39, 0, 256, 51, ""},
    {39, 0, 256, 50.5, "LPLow4"},
    {39, 0, 256, -0.5, "BW LP"},
    {39, 0, 256, -0.6, ""},
    // 46: hundredths.
    {46, -2550, 2550, 2550, "25.50"},
    {46, -2550, 2550, -2550, "-25.50"},
    {46, -2550, 2550, 0, "0.00"},
    // 49: hertz shown as kilohertz.
    {49, 10, 16384, 4096, "4.10 khz"},
    {49, 10, 16384, 16384, "16.38 khz"},
    {49, 10, 16384, 10, "0.01 khz"},
    // 59: position in the range, 0..1.
    {59, 0, 200, 100, "0.500"},
    {59, 0, 1270, 1000, "0.787"},
    {59, 1, 1000, 1, "0.000"},
    // 60: position in the range, -1..1.
    {60, -1000, 1000, 500, "0.500"},
    {60, -2550, 2550, 0, "0.000"},
    {60, -2550, 2550, -2550, "-1.000"},
    {60, -200, 200, 95, "0.475"},
    // 65: reverb types 0..6 (the range allows more).
    {65, 0, 64, 0, "Big1"},
    {65, 0, 64, 3, "Medium2"},
    {65, 0, 64, 6, "Small"},
    {65, 0, 64, 7, ""},
    // 66: interpolation.
    {66, 0, 16, 0, "None"},
    {66, 0, 16, 1, "Default"},
    {66, 0, 16, 2, "Linear"},
    {66, 0, 16, 3, ""},
    // 67: distortion types; 0 has no name.
    {67, 1, 64, 0, ""},
    {67, 1, 64, 1, "OldValves"},
    {67, 1, 64, 8, "Bass1"},
    {67, 1, 64, 15, "SynDist3"},
    {67, 1, 64, 16, ""},
    // 70, 71: the engine supplies these texts.
    {70, 0, 12, 2, ""},
    {71, 0, 256, 1, ""},
    // 72: cents of a second; the precision follows the cents value.
    {72, -13160, 4000, -7657, "0.012"},
    {72, -13160, 4000, -2332, "0.260"},
    {72, -13160, 4000, -13160, "0.000"},
    {72, -13160, 4000, 9, "1.005"},
    {72, -13160, 4000, 10, "1.0"},
    {72, -13160, 4000, 1200, "2.0"},
    {72, -13160, 4000, 4000, "10.1"},
    // 75: gain curve of v / 1000.
    {75, -1502, 1502, 1000, "1.000"},
    {75, -1502, 1502, 0, "0.000"},
    {75, -1502, 1502, 500, "0.032"},
    {75, -1502, 1502, 1502, "32.063"},
    {75, -1502, 1502, -1000, "-1.000"},
    {75, -1502, 1502, 0.9, "0.000"},
    {75, -1502, 1502, -0.9, "0.000"},
    {75, -1502, 1502, 1, "0.001"},
    // 83: thousandths.
    {83, 0, 8192, 750, "0.750"},
    {83, 0, 8192, 8192, "8.192"},
    // 89: MIDI modulation controller mode.
    {89, 0, 128, 0, "None"},
    {89, 0, 128, 1, "Default"},
    {89, 0, 128, 2, ""},
    // 123: distortion volume tracking type.
    {123, 0, 32, 0, "Off"},
    {123, 0, 32, 1, "2Amp"},
    {123, 0, 32, 3, "2Amp2x"},
    {123, 0, 32, 4, ""},
    // Kinds the plug-in never registers have no text.
    {0, 0, 1, 0.5, ""},
    {-1, 0, 1, 0.5, ""},
    {200, 0, 1, 0.5, ""},
};

// One test instance for each row of kCases, each printed through PrintTo above.
INSTANTIATE_TEST_SUITE_P(Kinds, FormatParamValueTest, ::testing::ValuesIn(kCases));

// At kind 46 (hundredths), 1e25 becomes a number of about two dozen digits. It is cut to exactly
// kDisplayTextLength characters and keeps its leading digits.
TEST(FormatParamValue, CutsLongTextsAtTwentyCharacters) {
    const std::string text = FormatParamValue(46, 1e30f, -1e30f, 1e25);
    EXPECT_EQ(text.size(), kDisplayTextLength);
    EXPECT_EQ(text.substr(0, 4), "1000");
}

// With min equal to max, the position kinds give zero instead of dividing by a range of zero
// width: kind 59 gives "0.000" and kind 27 gives "0.00%".
TEST(FormatParamValue, DegenerateRangeGivesPositionZero) {
    EXPECT_EQ(FormatParamValue(59, 5, 5, 5), "0.000");
    EXPECT_EQ(FormatParamValue(27, 5, 5, 7), "0.00%");
}

// Every kind from -1 to 130, given NaN, both infinities and ±1e300 over the range -1502..1502,
// must give text no longer than kDisplayTextLength.
TEST(FormatParamValue, NonFiniteValuesGiveShortTextsForEveryKind) {
    const double odd[] = {std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(), 1e300, -1e300};
    for (int kind = -1; kind <= 130; ++kind)
        for (double v : odd)
            EXPECT_LE(FormatParamValue(std::int16_t(kind), 1502, -1502, v).size(),
                      kDisplayTextLength)
                << "kind " << kind << " value " << v;
    // The name-list and Off/On kinds give empty text for NaN or infinity, while the position kind
    // 59 prints "nan".
    EXPECT_EQ(FormatParamValue(12, 127, 0, std::nan("")), "");
    EXPECT_EQ(FormatParamValue(11, 1, 0, std::numeric_limits<double>::infinity()), "");
    EXPECT_EQ(FormatParamValue(59, 1, 0, std::nan("")), "nan");
}

TEST(FormatFixed, DropsTheSignOfAValueThatRoundsToZero) {
    EXPECT_EQ(FormatFixed(-0.001, 2), "0.00");
    EXPECT_EQ(FormatFixed(-0.0, 0), "0");
    EXPECT_EQ(FormatFixed(-0.005001, 2), "-0.01");
    EXPECT_EQ(FormatFixed(12.5, 2), "12.50");
}

// These lengths set the last index each name kind accepts: 0..119 for waves and 0..6 for reverb
// types. No wave name may be empty, since an empty text stands for no name.
TEST(NameLists, HaveTheirFullLength) {
    EXPECT_EQ(WaveNames().size(), 120u);
    EXPECT_EQ(ReverbTypeNames().size(), 7u);
    EXPECT_EQ(DistortionTypeNames().size(), 16u);
    for (std::string_view name : WaveNames())
        EXPECT_FALSE(name.empty());
}

// All 51 filter names, indices 0 to 50, in order, each checked against kind 39 with the range
// 0..50.
TEST(FormatParamValue, FilterTypesShowEveryNameInOrder) {
    const char* const names[] = {
        "BW LP",     "BW HP",    "BW LP2",     "BW HP2",   "BW BP2",    "BW BR2",    "12DB LP",
        "24DB LP",   "24DB LP2", "24DB LP3",   "24DB HP",  "24DB BP",   "LP1",       "MINI LP",
        "MINI HP",   "MINI BP",  "MINI NOTCH", "PEAKING",  "IIR NOTCH", "RES",       "XX LP",
        "XX HP",     "XX BPFS",  "XX BPFP",    "XX NOTCH", "XX APF",    "PEAK-EQ",   "LOWSHELF",
        "HIGHSHELF", "Bandpass", "Scream",     "4PoleEQ1", "4PoleEQ2",  "4PoleLP",   "Vocal1",
        "Vocal2",    "RND1",     "RND2",       "Dummy",    "LP-Simple", "HP-Simple", "DCBlock",
        "Allpass",   "1/f",      "LPx8",       "LPx4",     "2PoleLP",   "LPLow1",    "LPLow2",
        "LPLow3",    "LPLow4",
    };
    for (int n = 0; n < int(std::size(names)); ++n)
        EXPECT_EQ(FormatParamValue(39, 50, 0, n), names[n]) << n;
    EXPECT_EQ(std::size(names), 51u);
}

// NameAt rounds halves to even. 5.6 becomes 6 ("Small"), 6.5 stays 6, and 7.5 becomes 8, past the
// end. -0.5 becomes 0 ("Big1") while -0.6 becomes -1 and is refused. A value too large for an
// index, and NaN, are refused too.
TEST(NameLists, NameAtRoundsAndRejectsOutsiders) {
    EXPECT_EQ(NameAt(ReverbTypeNames(), 5.6), "Small");
    EXPECT_EQ(NameAt(ReverbTypeNames(), 6.5), "Small");
    EXPECT_EQ(NameAt(ReverbTypeNames(), 7.5), "");
    EXPECT_EQ(NameAt(ReverbTypeNames(), -0.5), "Big1");
    EXPECT_EQ(NameAt(ReverbTypeNames(), -0.6), "");
    EXPECT_EQ(NameAt(ReverbTypeNames(), 1e19), "");
    EXPECT_EQ(NameAt(ReverbTypeNames(), std::nan("")), "");
}

// GainCurve gives 1 at 1, about 0.0316 at 0.5, and mirrors its sign, so -1 gives -1. Its cutoff
// lies between 0.000998, which gives 0, and 0.000999, which gives about 0.001. NoteToFrequency
// halves for every twelve notes below 69: 57 gives 220, and -3 is 72 notes (six octaves) down,
// giving 440 / 64 = 6.875.
TEST(ValueCurves, GainCurveAndNoteFrequency) {
    EXPECT_DOUBLE_EQ(GainCurve(1.0), 1.0);
    EXPECT_NEAR(GainCurve(0.5), 0.0316228, 1e-6);
    EXPECT_DOUBLE_EQ(GainCurve(-1.0), -1.0);
    EXPECT_EQ(GainCurve(0.000998), 0.0);
    EXPECT_NEAR(GainCurve(0.000999), 1.00693e-3, 1e-8);
    EXPECT_DOUBLE_EQ(NoteToFrequency(69), 440.0);
    EXPECT_DOUBLE_EQ(NoteToFrequency(57), 220.0);
    EXPECT_DOUBLE_EQ(NoteToFrequency(-3), 6.875);
}

} // namespace
} // namespace brindle
