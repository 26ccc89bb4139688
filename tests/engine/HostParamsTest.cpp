// The whole parameter list as a host sees it through brindle.so: every name and every default
// against the rows of the parameter list, and display texts against literal cases.

#include "host/PluginHarness.h"

#include <gtest/gtest.h>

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
        // The texts themselves are the case tables' (below, and the display kinds' own test);
        // here every default has one, except a selector's "---" slots, which may be empty.
        const std::string display = Plugin->Text(effGetParamDisplay, row.Index);
        EXPECT_FALSE(display.empty() && row.Kind != 70 && row.Kind != 71);
    }
}

TEST_F(HostParams, DisplayTextsOfSelectorsAndTheEnginesOwnKinds) {
    struct Case {
        int index;
        double real, min, max;
        const char* text;
    } cases[] = {
        {300, 1, 0, 32, "Parallel"},
        {258, 2, 0, 12, "FXLFO2"},
        {253, 1, 0, 256, "RvbGain"},
        {253, 200, 0, 256, ""},
        {78, 3, 0, 6, "Pre-+"},
        {82, 1, 0, 7, "Left"},
        {27, 6, 0, 64, "Small"},
        {27, 7, 0, 64, ""},
        {35, 0, 0, 50, "BW LP"},
        {246, 30, 0, 127, "Cosine"},
        {75, 2, 1, 64, "TubeScream1"},
        {321, 9, 0, 128, ""},
        {16, 3, 0, 12, "3"},
        {212, 2, 0, 16, "Linear"},
        {326, 3, 0, 32, "2Amp2x"},
        {110, 1, 0, 1, "Tick"},
        {0, 127, 0, 127, "1.000"},
        {1, 0, 0, 127, "-1.00 L"},
        // One value of each numeric kind, worked out by hand: half-range percent, note in hertz
        // (note 57 is 220 Hz), percent, hundredths, kilohertz, unipolar, bipolar, limiter time
        // (2^(cents / 1200) s), gain curve (10^((60 x - 60) / 20) at x = 0.5), thousandths.
        {221, 512, -1024, 1024, "150.00%"},
        {102, 57, -128, 60, "220.00 Hz"},
        {169, 1000, 1, 1000, "100.00%"},
        {106, 1275, -2550, 2550, "12.75"},
        {36, 16384, 10, 16384, "16.38 khz"},
        {23, 635, 0, 1270, "0.500"},
        {11, 1275, -2550, 2550, "0.500"},
        {304, 2400, -13160, 4000, "4.0"},
        {20, 500, -1502, 1502, "0.032"},
        {302, 4096, 0, 8192, "4.096"},
    };
    for (const Case& c : cases) {
        Plugin->Set(c.index, float((c.real - c.min) / (c.max - c.min)));
        EXPECT_EQ(Plugin->Text(effGetParamDisplay, c.index), c.text) << c.index << " at " << c.real;
    }
}

} // namespace
} // namespace brindle::test
