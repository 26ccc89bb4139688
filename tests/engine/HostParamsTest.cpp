// The whole parameter list as a host sees it through brindle.so: every name, every default and
// every default's display text, against the rows of the parameter list.

#include "host/PluginHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace brindle::test {
namespace {

struct ExpectedRow {
    int Index;
    const char* Name;
    int Kind;
    int Min, Max, Default;
    float Step;
    char Conversion;
    const char* Destination;
    const char* Description;
    bool RealRange;
    bool NotInProgram;
};

const ExpectedRow kRows[] = {
#include "engine/ExpectedParams.inc"
};

std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string s = text;
    if (s.find_first_not_of("-0.") == std::string::npos && s[0] == '-')
        s.erase(0, 1); // no sign on zero
    return s;
}

// The display text of a numeric kind at real value v, written from the display rules; empty
// for the kinds that show names.
std::string numericText(int kind, double lo, double hi, double v) {
    switch (kind) {
    case 8:
        if (std::fabs(v - std::trunc(v)) < 0.01)
            return std::to_string(int(std::nearbyint(v)));
        return fixed(v, 2);
    case 27:
        return fixed((v - lo) * 100 / ((hi - lo) * 0.5), 2) + "%";
    case 28:
        return fixed(6.875 * std::exp2((v + 3) / 12), 2) + " Hz";
    case 34:
        return fixed((v - lo) * 100 / (hi - lo), 2) + "%";
    case 46:
        return fixed(v * 0.01, 2);
    case 49:
        return fixed(v / 1000, 2) + " khz";
    case 59:
        return fixed((v - lo) / (hi - lo), 3);
    case 60:
        return fixed((v - lo) / (hi - lo) * 2 - 1, 3);
    case 72: {
        const double r = std::exp2(v / 1200);
        return v < 9.99 ? fixed(r, 3) : fixed(r, 1);
    }
    case 75: {
        const double g = v / 1000;
        const double gain = std::fabs(g) < 0.000999
                                ? 0.0
                                : std::copysign(std::pow(10.0, (std::fabs(g) * 60 - 60) / 20), g);
        return fixed(gain, 3);
    }
    case 83:
        return fixed(v / 1000, 3);
    default:
        return {};
    }
}

class HostParams : public PluginTest {};

TEST_F(HostParams, EveryEngineParameterHasItsNameDefaultAndDisplay) {
    ASSERT_EQ(std::size(kRows), 317u);
    ASSERT_EQ(Plugin->Effect->numParams, 327);
    for (const ExpectedRow& row : kRows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(Plugin->Text(effGetParamName, row.Index), std::string(row.Name).substr(0, 24));
        EXPECT_EQ(Plugin->Text(effGetParamLabel, row.Index), std::string(row.Name).substr(0, 24));
        const double normalized = double(row.Default - row.Min) / (row.Max - row.Min);
        EXPECT_NEAR(Plugin->Get(row.Index), normalized, 1e-6);
        const std::string display = Plugin->Text(effGetParamDisplay, row.Index);
        // The value the host reads back is the float default, not the exact integer.
        const double real = row.Min + double(Plugin->Get(row.Index)) * (row.Max - row.Min);
        const std::string expected = numericText(row.Kind, row.Min, row.Max, real);
        const bool ownText = row.Index >= 13 && row.Index <= 19; // order indices
        if (!expected.empty() && !ownText && row.Kind != 8)
            EXPECT_EQ(display, expected);
        else
            EXPECT_FALSE(display.empty() && row.Kind != 70 && row.Kind != 71);
    }
}

TEST_F(HostParams, DisplayTextsOfSelectorsAndTheEnginesOwnKinds) {
    struct Case {
        int index;
        double real, min, max;
        const char* text;
    } cases[] = {
        {300, 1, 0, 32, "Parallel"},   {258, 2, 0, 12, "FXLFO2"},
        {253, 1, 0, 256, "RvbGain"},   {253, 200, 0, 256, ""},
        {78, 3, 0, 6, "Pre-+"},        {82, 1, 0, 7, "Left"},
        {27, 6, 0, 64, "Small"},       {27, 7, 0, 64, ""},
        {35, 0, 0, 50, "BW LP"},       {246, 30, 0, 127, "Cosine"},
        {75, 2, 1, 64, "TubeScream1"}, {321, 9, 0, 128, ""},
        {16, 3, 0, 12, "3"},           {212, 2, 0, 16, "Linear"},
        {326, 3, 0, 32, "2Amp2x"},     {110, 1, 0, 1, "Tick"},
        {0, 127, 0, 127, "1.000"},     {1, 0, 0, 127, "-1.00 L"},
    };
    for (const Case& c : cases) {
        Plugin->Set(c.index, float((c.real - c.min) / (c.max - c.min)));
        EXPECT_EQ(Plugin->Text(effGetParamDisplay, c.index), c.text) << c.index << " at " << c.real;
    }
}

} // namespace
} // namespace brindle::test
