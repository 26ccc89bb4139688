/*
 * Checks the engine's parameter table, row by row, against the expected list included from
 * ExpectedParams.inc, and tests lookup by index and by name, the mapping between plug-in indices
 * and engine numbers, the targets of selected rows, each value conversion class, and the engine's
 * own display texts. The tests share only constant tables, so they can run in any order. Each
 * check reads rows through FindEngineParam, FindEngineParamIndex or EngineParams, and display
 * texts through EngineParamDisplay with a small destination-name function.
 */
#include "engine/EngineParams.h"

#include "framework/ParamDisplay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <string>

namespace brindle {
namespace {

// One expected table row. The first test compares each field with the matching TEngineParamDesc
// field; realRange and step together decide the expected registration.
struct ExpectedRow {
    int index;
    const char* name;
    int kind;
    int min;
    int max;
    int defaultValue;
    float step;
    char conversion; // class letter, 'S' for rows the engine handles itself
    const char* dest;
    const char* description;
    bool realRange;
    bool notInProgram;
};

// The included list must have exactly kEngineParamCount entries. Its order does not matter,
// because each entry is looked up by its own index.
const ExpectedRow kExpected[] = {
#include "engine/ExpectedParams.inc"
};

// Rows that drive their unit directly although the modulation matrix lists them as the base
// parameter of a destination: they carry that destination's name so its base value is kept.
struct ModBaseRow {
    int index;
    const char* dest;
};
// These four indices have their expected Dest name taken from here instead of the list's dest
// field.
const ModBaseRow kModBaseRows[] = {
    {31, "RvbMix"}, {145, "CrsLR"}, {146, "CrsRL"}, {206, "XFltMix"}};

// Linear scan of the four override rows. Any other row keeps the list's own dest.
std::string ExpectedDest(const ExpectedRow& e) {
    for (const ModBaseRow& extra : kModBaseRows)
        if (extra.index == e.index)
            return extra.dest;
    return e.dest;
}

// The enumerator's position selects the letter, so the tenth one (Special) gives 'S', the letter
// the list uses for rows the engine handles itself.
char ConversionLetter(TParamConversion conversion) {
    constexpr char kLetters[] = "BIHMPDEGNS";
    return kLetters[int(conversion)];
}

TEST(EngineParams, TableHoldsEveryRowOfTheParameterList) {
    // Asserting the count first means that walking the expected rows covers every row of the
    // table.
    ASSERT_EQ(std::size(kExpected), std::size_t(kEngineParamCount));
    const auto rows = EngineParams();
    for (const ExpectedRow& e : kExpected) {
        SCOPED_TRACE("index " + std::to_string(e.index) + " " + e.name);
        const TEngineParamDesc* row = FindEngineParam(e.index);
        ASSERT_NE(row, nullptr);
        // The table is contiguous and starts at plug-in index 10, so for example index 13 must be
        // rows[3].
        EXPECT_EQ(row, &rows[std::size_t(e.index - 10)]);
        EXPECT_EQ(row->Name, e.name);
        EXPECT_EQ(row->Kind, e.kind);
        EXPECT_EQ(row->Min, e.min);
        EXPECT_EQ(row->Max, e.max);
        EXPECT_EQ(row->Default, e.defaultValue);
        EXPECT_FLOAT_EQ(row->Step, e.step);
        EXPECT_EQ(ConversionLetter(row->Conversion), e.conversion);
        EXPECT_EQ(row->Dest, ExpectedDest(e));
        // Compared with the list's own dest field, not ExpectedDest. For the override rows, the
        // name follows kModBaseRows while the target follows the list.
        EXPECT_EQ(row->Target == TParamTarget::Dest, *e.dest != '\0');
        EXPECT_EQ(row->Description, e.description);
        EXPECT_EQ(row->NotInProgram, e.notInProgram);
        // realRange wins. Otherwise a step other than 1 gives Step, so a step of 0.5 without
        // realRange expects Step, and a step of exactly 1 expects Plain.
        const TParamRegistration registration = e.realRange      ? TParamRegistration::Real
                                                : e.step != 1.0f ? TParamRegistration::Step
                                                                 : TParamRegistration::Plain;
        EXPECT_EQ(row->Registration, registration);
        EXPECT_LE(row->Min, row->Default);
        EXPECT_LE(row->Default, row->Max);
        // A strict check: no row may have a single-value range.
        EXPECT_LT(row->Min, row->Max);
    }
}

TEST(EngineParams, NamesAreUniqueAndFoundByName) {
    for (const ExpectedRow& e : kExpected)
        EXPECT_EQ(FindEngineParamIndex(e.name), e.index) << e.name;
    // A name missing from the table and the empty name both give -1.
    EXPECT_EQ(FindEngineParamIndex("Volume"), -1);
    EXPECT_EQ(FindEngineParamIndex(""), -1);
}

TEST(EngineParams, IndexMapping) {
    // Plug-in indices 10..326 map to engine numbers 0..316. Both neighbours, 9 and 327, give -1,
    // as does any negative index.
    EXPECT_EQ(EngineNumberOf(-1), -1);
    EXPECT_EQ(EngineNumberOf(9), -1);
    EXPECT_EQ(EngineNumberOf(10), 0);
    EXPECT_EQ(EngineNumberOf(326), 316);
    EXPECT_EQ(EngineNumberOf(327), -1);
    EXPECT_EQ(PluginIndexOf(0), 10);
    EXPECT_EQ(FindEngineParam(9), nullptr);
    EXPECT_EQ(FindEngineParam(327), nullptr);
}

// Every default shows a text: catches a kind that does not fit its range.
TEST(EngineParams, EveryDefaultHasADisplayText) {
    // Destination 0 reads "---" and any other number n reads "Dest" followed by n.
    const auto lookup = [](int n) {
        return n == 0 ? std::string("---") : "Dest" + std::to_string(n);
    };
    for (int index = 10; index < 10 + kEngineParamCount; ++index) {
        const TEngineParamDesc& row = *FindEngineParam(index);
        const std::optional<std::string> own =
            EngineParamDisplay(index, row.Kind, row.Default, lookup);
        // When the engine has no text of its own, the framework's FormatParamValue formats the
        // default. It receives Max before Min.
        const std::string text =
            own ? *own : FormatParamValue(row.Kind, float(row.Max), float(row.Min), row.Default);
        EXPECT_FALSE(text.empty()) << index << " " << row.Name;
    }
}

// The expected unit, target and both target arguments for one plug-in index.
struct TargetCase {
    int index;
    TParamUnit unit;
    TParamTarget target;
    int arg1;
    int arg2;
};

// Rows whose target is easy to get wrong: swapped inverts, filter and LFO numbering, slot rows.
const TargetCase kTargets[] = {
    {13, TParamUnit::Reverb, TParamTarget::OrderIndex, 0, 0},
    {14, TParamUnit::Distortion, TParamTarget::OrderIndex, 0, 0},
    {15, TParamUnit::Phaser, TParamTarget::OrderIndex, 0, 0},
    {16, TParamUnit::Delay, TParamTarget::OrderIndex, 0, 0},
    {17, TParamUnit::Chorus, TParamTarget::OrderIndex, 0, 0},
    {18, TParamUnit::XFilter, TParamTarget::OrderIndex, 0, 0},
    {19, TParamUnit::EQ, TParamTarget::OrderIndex, 0, 0},
    {32, TParamUnit::Reverb, TParamTarget::SetInvertLeft, 0, 0},
    {40, TParamUnit::Reverb, TParamTarget::FilterType, 0, 1},
    {49, TParamUnit::Distortion, TParamTarget::SetInvertRight, 0, 0},
    {50, TParamUnit::Distortion, TParamTarget::SetInvertLeft, 0, 0},
    {64, TParamUnit::Distortion, TParamTarget::FilterType, 1, 0},
    {69, TParamUnit::Distortion, TParamTarget::FilterType, 1, 1},
    {82, TParamUnit::Distortion, TParamTarget::ChannelMode, 0, 0},
    {88, TParamUnit::Phaser, TParamTarget::SetInvertLeft, 0, 0},
    {99, TParamUnit::Phaser, TParamTarget::LfoWave, 1, 0},
    {115, TParamUnit::Delay, TParamTarget::SetInvertRight, 0, 0},
    {130, TParamUnit::Delay, TParamTarget::FilterType, 1, 0},
    {138, TParamUnit::Chorus, TParamTarget::SetInvertRight, 0, 0},
    {139, TParamUnit::Chorus, TParamTarget::SetInvertLeft, 0, 0},
    {150, TParamUnit::Chorus, TParamTarget::LfoWave, 3, 0},
    {171, TParamUnit::XFilter, TParamTarget::SetSlotLength, 0, 1},
    {197, TParamUnit::XFilter, TParamTarget::FilterType, 1, 2},
    {201, TParamUnit::XFilter, TParamTarget::SetSlotLength, 1, 3},
    {207, TParamUnit::XFilter, TParamTarget::SetInvertRight, 0, 0},
    {219, TParamUnit::EQ, TParamTarget::SetInvertRight, 0, 0},
    {220, TParamUnit::EQ, TParamTarget::SetInvertLeft, 0, 0},
    {233, TParamUnit::Engine, TParamTarget::ModOn, 0, 0},
    {251, TParamUnit::Engine, TParamTarget::LfoWave, 5, 0},
    {252, TParamUnit::Engine, TParamTarget::ModSource, 0, 0},
    {253, TParamUnit::Engine, TParamTarget::ModDestination, 0, 0},
    {254, TParamUnit::Engine, TParamTarget::ModAmount, 0, 0},
    {297, TParamUnit::Engine, TParamTarget::ModSource, 15, 0},
    {298, TParamUnit::Engine, TParamTarget::ModDestination, 15, 0},
    {299, TParamUnit::Engine, TParamTarget::ModAmount, 15, 0},
    {303, TParamUnit::Engine, TParamTarget::LimiterAmount, 0, 0},
    {305, TParamUnit::Engine, TParamTarget::LimiterRelease, 0, 0},
    {310, TParamUnit::Engine, TParamTarget::OutFilterCutoff, 0, 0},
    {313, TParamUnit::Reverb, TParamTarget::SetInputAmount, 0, 0},
    {319, TParamUnit::EQ, TParamTarget::SetInputAmount, 0, 0},
    {320, TParamUnit::Engine, TParamTarget::SetMasterInputAmount, 0, 0},
    {321, TParamUnit::Reverb, TParamTarget::SetCombCount, 0, 0},
    {326, TParamUnit::Distortion, TParamTarget::SetAutoTrackType, 0, 0},
};

// Every index in kTargets lies in 10..326, so the dereferenced lookup always finds a row.
TEST(EngineParams, TargetsOfTrickyRows) {
    for (const TargetCase& c : kTargets) {
        SCOPED_TRACE("index " + std::to_string(c.index));
        const TEngineParamDesc& row = *FindEngineParam(c.index);
        EXPECT_EQ(row.Unit, c.unit);
        EXPECT_EQ(row.Target, c.target);
        EXPECT_EQ(row.Arg1, c.arg1);
        EXPECT_EQ(row.Arg2, c.arg2);
    }
}

// The whole table is scanned and compared as a set, so a seventh ChannelMode row fails this test
// just as a missing one does.
TEST(EngineParams, ChannelModeRowsAreExactlyTheSix) {
    std::set<int> found;
    for (int index = 10; index < 10 + kEngineParamCount; ++index)
        if (FindEngineParam(index)->Target == TParamTarget::ChannelMode)
            found.insert(index);
    EXPECT_EQ(found, (std::set<int>{82, 107, 132, 161, 213, 231}));
}

struct ConversionCase {
    TParamConversion conversion;
    double value;
    double expected;
};

const ConversionCase kConversions[] = {
    {TParamConversion::B, 1, 1},
    {TParamConversion::B, 0.6, 1},
    {TParamConversion::B, 0.5, 0},
    {TParamConversion::B, 1.5, 0},
    {TParamConversion::B, 2, 0},
    {TParamConversion::I, 2.5, 2},
    {TParamConversion::I, 3.5, 4},
    {TParamConversion::I, -1.5, -2},
    {TParamConversion::I, 7.4, 7},
    {TParamConversion::H, 4096.3, 4096.3},
    {TParamConversion::M, 750, 0.75},
    {TParamConversion::P, 200, 1.0},
    {TParamConversion::P, -200, -1.0},
    {TParamConversion::D, 1270, 127},
    {TParamConversion::E, 68, 1},
    {TParamConversion::E, -1024, -1024.0 / 68.0},
    {TParamConversion::G, 1000, 1},
    {TParamConversion::G, -1000, -1},
    {TParamConversion::G, 0, 0},
    {TParamConversion::G, 0.9, 0},
    {TParamConversion::G, 500, 0.0316227766},
    {TParamConversion::G, 1502, 32.0626932},
    {TParamConversion::G, 1002, 1.0139114},
    {TParamConversion::G, 1003, 1.0209395},
    {TParamConversion::G, 999, 0.9931160},
    {TParamConversion::N, 69, 4400},
    {TParamConversion::N, 57, 2200},
    {TParamConversion::N, -14, 36.419044},
    {TParamConversion::Special, -7657, -7657},
};

// The tolerance is relative above 1: for the expected 4400, the allowed error is 0.0044.
TEST(ConvertParamValue, EachClass) {
    for (const ConversionCase& c : kConversions)
        EXPECT_NEAR(ConvertParamValue(c.conversion, c.value), c.expected,
                    1e-6 * std::max(1.0, std::fabs(c.expected)))
            << "class " << ConversionLetter(c.conversion) << " value " << c.value;
}

TEST(ConvertParamValue, GainCurveLevels) {
    // 1502 is about +30 dB, 500 exactly -30 dB.
    EXPECT_NEAR(20.0 * std::log10(ConvertParamValue(TParamConversion::G, 1502)), 30.12, 1e-9);
    EXPECT_NEAR(20.0 * std::log10(ConvertParamValue(TParamConversion::G, 500)), -30.0, 1e-9);
}

// The same naming as the lookup in the default-text test, but as a plain function.
std::string DestinationName(int n) {
    return n == 0 ? "---" : "Dest" + std::to_string(n);
}

// An empty optional means the engine has no text for this index and value, so the framework's
// formatting applies.
struct DisplayCase {
    int index;
    double value;
    std::optional<std::string> text;
};

// Kinds are taken from the row, so each case exercises the row the index names.
const DisplayCase kDisplays[] = {
    // Modulation sources (kind 70): the third slot's source is index 258.
    {258, 2, "FXLFO2"},
    {252, 0, "---"},
    {297, 6, "FXLFO6"},
    {252, 7, ""},
    {252, 12, ""},
    {252, 1.5, "FXLFO2"},
    // Modulation destinations (kind 71) by the matrix's names, 0..133.
    {253, 0, "---"},
    {253, 1, "Dest1"},
    {298, 133, "Dest133"},
    {253, 134, ""},
    {253, 256, ""},
    // Order indices.
    {13, 0, "0"},
    {16, 6, "6"},
    {19, 7, ""},
    {19, 12, ""},
    // Distortion clip mode and clip type.
    {78, 0, "No Clip"},
    {78, 1, "Pre"},
    {78, 2, "Post"},
    {78, 3, "Pre-+"},
    {78, 4, "Post-+"},
    {78, 5, ""},
    {81, 0, "Linear"},
    {81, 1, ""},
    // Process type.
    {300, 0, "Series"},
    {300, 1, "Parallel"},
    {300, 0.5, "Series"},
    {300, 2, ""},
    // The six channel modes.
    {82, 0, "LeftRight"},
    {107, 1, "Left"},
    {132, 1, "Left"},
    {161, 0, "LeftRight"},
    {213, 1, "Left"},
    {231, 2, ""},
    // Reverb depths.
    {321, 8, "8"},
    {321, 9, ""},
    {322, 4, "4"},
    {322, 5, ""},
    // Everything else is the framework's text.
    {10, 1, std::nullopt},
    {27, 3, std::nullopt},
    {164, 2, std::nullopt},
    {5, 0, std::nullopt},
    {327, 0, std::nullopt},
    {-1, 0, std::nullopt},
};

// Indices outside the table (5, 327, -1) have no row and are given kind 8; each of them expects no
// text of its own. The table's cases show sources 1..6 named FXLFOn (1.5 rounds to 2),
// destinations 0..133, and empty text past either range.
TEST(EngineParamDisplay, OwnTexts) {
    for (const DisplayCase& c : kDisplays) {
        const TEngineParamDesc* row = FindEngineParam(c.index);
        const std::int16_t kind = row ? row->Kind : 8;
        EXPECT_EQ(EngineParamDisplay(c.index, kind, c.value, DestinationName), c.text)
            << "index " << c.index << " value " << c.value;
    }
}

// A NaN value reads "---" whatever the kind, here 8, 11 and 71.
TEST(EngineParamDisplay, UnreadableValueShowsDashes) {
    const double nan = std::nan("");
    EXPECT_EQ(EngineParamDisplay(300, 8, nan, DestinationName), "---");
    EXPECT_EQ(EngineParamDisplay(22, 11, nan, DestinationName), "---");
    EXPECT_EQ(EngineParamDisplay(253, 71, nan, DestinationName), "---");
}

TEST(EngineParamDisplay, DestinationsWithoutLookupOrWithLongNames) {
    // With no destination lookup given, a destination has empty text.
    EXPECT_EQ(EngineParamDisplay(253, 71, 5, {}), "");
    const auto longName = [](int) { return std::string(40, 'x'); };
    // A 40-character name is cut to kDisplayTextLength characters.
    EXPECT_EQ(EngineParamDisplay(253, 71, 5, longName), std::string(kDisplayTextLength, 'x'));
    // An infinite value gives empty text even when a lookup is present.
    EXPECT_EQ(EngineParamDisplay(253, 71, std::numeric_limits<double>::infinity(), longName), "");
}

} // namespace
} // namespace brindle
