// The parameter model: access paths and clamping, instance-wide parameters across program
// changes, deferred and bulk program selection, defaults and random values, the standard
// parameters, and the shared descriptor store.

#include "framework/BasePlugin.h"
#include "framework/StandardParams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace brindle {
namespace {

// Quiet NaN; the tests use it to show that non-finite input to the setters and to RandomizeParam
// is stored as normalised 0.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A plug-in with the standard parameters plus three of its own:
// 10: "Level" 0..10 default 5, 11: "Shift" -100..100 default 0, 12: "Mode" 0..3 default 1.
class TTestPlugin : public TDSPBasePlugin {
public:
    // The order matters: the count is set before descriptors are allocated for NumParams, and the
    // unique ID is set before allocation because it is part of the descriptor store key.
    // Descriptors are cleared and filled before CopyDefaultsToSlots and InitPrograms, so the slots
    // and every program start from the registered defaults.
    explicit TTestPlugin(std::string name = "Test Plugin", int programs = 8) {
        PluginName = std::move(name);
        NumPrograms = programs;
        // 13 parameters are the ten standard ones at indices 0..9 plus three of its own, so a full
        // refresh is expected to produce 13 ParamChanged calls.
        SetNumParams(13);
        SetUniqueID('T', 's', 't', '1');
        AllocParamInfos(NumParams);
        ClearParamInfos();
        RegisterStandardParams(*this);
        // These defaults normalise to 0.5 (5 in 0..10), 0.5 (0 in -100..100) and 1/3 (1 in 0..3),
        // as DefaultsAreNormalisedAtRegistration checks.
        SetParamInfo(*GetParamInfo(10), 8, "Level", 5, 0, 10, "Level of the test");
        SetParamInfo(*GetParamInfo(11), 60, "Shift", 0, -100, 100, "Shift of the test");
        SetParamInfo(*GetParamInfo(12), 8, "Mode", 1, 0, 3, "Mode of the test");
        CopyDefaultsToSlots();
        InitPrograms(true);
    }
    ~TTestPlugin() override = default;

    const char* ClassName() const override { return "TTestPlugin"; }
    // Records each index the base class reports, in order, so tests can count refreshes and see
    // exactly which parameters were touched.
    void ParamChanged(int index) override { Changed.push_back(index); }

    std::vector<int> Changed;
};

// The indices cover negative values, the count itself, a value far past the end and the most
// negative int. Every read gives zero or null, and every write, reset or randomise does nothing.
// Nothing is reported to ParamChanged.
TEST(ParamModel, OutOfRangeIndicesReadZeroAndWriteNothing) {
    TTestPlugin plugin;
    for (int index : {-1, 13, 1000, std::numeric_limits<int>::min()}) {
        EXPECT_EQ(plugin.GetParamNormalized(index), 0.0f);
        EXPECT_EQ(plugin.GetParamReal(index), 0.0);
        EXPECT_EQ(plugin.GetParamKind(index), 0);
        EXPECT_EQ(plugin.GetParamInfo(index), nullptr);
        plugin.SetParamNormalized(index, 0.5f);
        plugin.SetParamReal(index, 1.0);
        plugin.ResetParam(index);
        plugin.RandomizeParam(index, 1.0f, 0.5f);
    }
    EXPECT_TRUE(plugin.Changed.empty());
}

// The clamp to 0..1 maps NaN and -inf to 0 and +inf to 1. The smallest denormal is stored as it
// is, not flushed to zero. Changed is cleared for each case, so each write is shown to report its
// index exactly once, even when it is clamped.
TEST(ParamModel, NormalisedWritesAreClamped) {
    TTestPlugin plugin;
    struct {
        float In;
        float Stored;
    } cases[] = {
        {0.25f, 0.25f},
        {1.5f, 1.0f},
        {-0.2f, 0.0f},
        {kNaN, 0.0f},
        {std::numeric_limits<float>::infinity(), 1.0f},
        {-std::numeric_limits<float>::infinity(), 0.0f},
        {std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::denorm_min()}};
    for (const auto& c : cases) {
        plugin.Changed.clear();
        plugin.SetParamNormalized(10, c.In);
        EXPECT_EQ(plugin.GetParamNormalized(10), c.Stored) << c.In;
        EXPECT_EQ(plugin.Changed, std::vector<int>{10});
    }
}

// Real values map linearly onto the registered range. For Shift (-100..100), 50 gives (50 + 100) /
// 200 = 0.75 and reads back as 50. Values past either end clamp, NaN stores normalised 0, and the
// kind stays 60 as registered.
TEST(ParamModel, RealValues) {
    TTestPlugin plugin;
    plugin.SetParamReal(11, 50.0); // -100..100
    EXPECT_FLOAT_EQ(plugin.GetParamNormalized(11), 0.75f);
    EXPECT_DOUBLE_EQ(plugin.GetParamReal(11), 50.0);
    plugin.SetParamReal(11, 250.0);
    EXPECT_EQ(plugin.GetParamNormalized(11), 1.0f);
    plugin.SetParamReal(11, -250.0);
    EXPECT_EQ(plugin.GetParamNormalized(11), 0.0f);
    plugin.SetParamReal(11, std::nan(""));
    EXPECT_EQ(plugin.GetParamNormalized(11), 0.0f);
    EXPECT_EQ(plugin.GetParamKind(11), 60);
}

// A range read in one call gives each parameter's own GetParamReal: instance-wide values from
// their slots, the others from the current program, zero for indices out of range and for
// program values of a plug-in without programs.
TEST(ParamModel, RangeReadsMatchSingleReads) {
    // The test runs with 8 programs and with none. With none, every per-program parameter reads 0,
    // and the range read has to match that.
    for (int programs : {8, 0}) {
        TTestPlugin plugin("Range " + std::to_string(programs), programs);
        plugin.SetParamReal(10, 7.5);
        plugin.SetParamReal(11, -30.0);
        plugin.SetParamNormalized(kParamVolume, 0.3f);
        if (programs > 0) {
            // Selecting program 3 before writing parameter 12 means the range read happens while
            // program 3 is current.
            plugin.SetProgram(3);
            plugin.SetParamReal(12, 2.0);
        }
        // The ranges are: all 13; one starting at -3 (three indices below zero, then 0..4); one
        // from 9 running past the end to 17; one lying wholly past the end; and an empty one.
        for (const auto& [first, count] : {std::pair{0, 13}, std::pair{-3, 8}, std::pair{9, 9},
                                           std::pair{13, 2}, std::pair{10, 0}}) {
            // The buffer has one extra slot, filled with -1.0 like the rest, so a write past count
            // is caught by the check after the loop.
            std::vector<double> read(std::size_t(count) + 1, -1.0);
            plugin.GetParamReals(first, count, read.data());
            for (int k = 0; k < count; ++k)
                EXPECT_EQ(read[std::size_t(k)], plugin.GetParamReal(first + k))
                    << programs << " programs, index " << first + k;
            EXPECT_EQ(read[std::size_t(count)], -1.0) << "written beyond the range";
        }
    }
}

// Exact halves go to the even neighbour: 2.5 -> 2, 7.5 -> 8, -87.5 -> -88, -62.5 -> -62, 12.5 ->
// 12, 37.5 -> 38. Values that are not halves, such as 1.25 -> 1, round to the nearest integer.
TEST(ParamModel, IntegerValuesRoundHalvesToEven) {
    TTestPlugin plugin; // "Level" 0..10, "Shift" -100..100
    // Real values whose normalised form is exact, so the halves stay halves.
    struct {
        int Index;
        double Real;
        int Int;
    } cases[] = {{10, 2.5, 2},     {10, 7.5, 8},     {10, 1.25, 1},  {10, 10.0, 10},
                 {11, -87.5, -88}, {11, -62.5, -62}, {11, 12.5, 12}, {11, 37.5, 38}};
    for (const auto& c : cases) {
        plugin.SetParamReal(c.Index, c.Real);
        // The exact round trip is asserted first, so a wrong integer can only come from the
        // rounding and not from storage. For example, 2.5 in 0..10 is stored as 0.25, which a
        // float holds exactly.
        ASSERT_EQ(plugin.GetParamReal(c.Index), c.Real);
        EXPECT_EQ(plugin.GetParamInt(c.Index), c.Int) << c.Real;
    }
}

// Volume's default of 90 in 0..127 normalises to 90/127, and Pan's default sits at the centre,
// 0.5.
TEST(ParamModel, DefaultsAreNormalisedAtRegistration) {
    TTestPlugin plugin;
    EXPECT_FLOAT_EQ(plugin.GetParamNormalized(kParamVolume), 90.0f / 127.0f);
    EXPECT_FLOAT_EQ(plugin.GetParamNormalized(kParamPan), 0.5f);
    EXPECT_FLOAT_EQ(plugin.GetParamNormalized(10), 0.5f);
    EXPECT_FLOAT_EQ(plugin.GetParamNormalized(11), 0.5f);
    EXPECT_FLOAT_EQ(plugin.GetParamNormalized(12), 1.0f / 3.0f);
    // An empty range gives default 0 rather than a division by zero.
    TParamInfo info;
    // With Min = Max = 4, the normalisation (default - min) / (max - min) would divide by zero, so
    // the stored default is 0 instead.
    SetParamInfo(info, 8, "Empty", 4, 4, 4, "");
    EXPECT_EQ(info.Default, 0.0f);
}

// Every standard parameter has step 1, X of -1, integer bounds equal to its float bounds, and is
// NotInProgram, which means it is instance-wide.
TEST(ParamModel, StandardParameters) {
    TTestPlugin plugin;
    struct {
        const char* Name;
        std::int16_t Kind;
        float Min, Max;
        const char* Description;
    } expected[kStandardParamCount] = {
        {"Volume", 59, 0, 127, "Plugin output volume"},
        {"Pan", 30, 0, 127, "Stereo position of plugin output."},
        {"Mute", 11, 0, 1, "Mute/disable plugin"},
        {"Solo", 11, 0, 1, "Solo plugin if instrument"},
        {"Bypass", 11, 0, 1, "Bypass process if effect"},
        {"Rsvd", 8, 0, 1, "Reserved, do not use"},
        {"Rsvd", 8, 0, 1, "Reserved, do not use"},
        {"Rsvd", 8, 0, 1, "Reserved, do not use"},
        {"Rsvd", 8, 0, 1, "Reserved, do not use"},
        {"Rsvd", 8, 0, 1, "Reserved, do not use"},
    };
    for (int i = 0; i < kStandardParamCount; ++i) {
        const TParamInfo* info = plugin.GetParamInfo(i);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->Name.View(), expected[i].Name);
        EXPECT_EQ(info->Kind, expected[i].Kind);
        EXPECT_EQ(info->Min, expected[i].Min);
        EXPECT_EQ(info->Max, expected[i].Max);
        EXPECT_EQ(info->IntMin, int(expected[i].Min));
        EXPECT_EQ(info->IntMax, int(expected[i].Max));
        EXPECT_EQ(info->Step, 1.0f);
        EXPECT_TRUE(info->NotInProgram);
        EXPECT_EQ(info->Description.View(), expected[i].Description);
        EXPECT_EQ(info->X, -1);
        // Volume and Pan come before kParamMute. Their nonzero defaults are checked in
        // DefaultsAreNormalisedAtRegistration.
        if (i >= kParamMute) {
            EXPECT_EQ(info->Default, 0.0f);
        }
    }
}

// Volume is NotInProgram, so one slot serves every program and it keeps its last write (0.7)
// across both program changes. Level is stored per program: program 3 shows the default 0.5, and
// going back to program 0 restores 0.9.
TEST(ParamModel, InstanceWideParametersIgnoreProgramChanges) {
    TTestPlugin plugin;
    plugin.SetParamNormalized(kParamVolume, 0.2f);
    plugin.SetParamNormalized(10, 0.9f);
    plugin.SetProgram(3);
    EXPECT_EQ(plugin.GetCurrentProgram(), 3);
    EXPECT_FLOAT_EQ(plugin.GetParamNormalized(kParamVolume), 0.2f);
    EXPECT_FLOAT_EQ(plugin.GetParamNormalized(10), 0.5f);
    plugin.SetParamNormalized(kParamVolume, 0.7f);
    plugin.SetProgram(0);
    EXPECT_FLOAT_EQ(plugin.GetParamNormalized(kParamVolume), 0.7f);
    EXPECT_FLOAT_EQ(plugin.GetParamNormalized(10), 0.9f);
}

// The first block after construction applies all 13 parameters. Between blocks, SetProgram applies
// the program at once. During a block, SetProgram only sets FullRefreshPending, and the 13 changes
// arrive by the time the following block has ended. After that nothing is pending.
TEST(ParamModel, ProgramChangeReachesTheEngineAtOnceBetweenBlocksAndAtTheNextBlockDuringOne) {
    TTestPlugin plugin;
    plugin.BeginProcessBlock(); // the first block applies every parameter
    plugin.EndProcessBlock();
    EXPECT_EQ(plugin.Changed.size(), 13u);
    EXPECT_FALSE(plugin.FullRefreshPending());

    // No block runs: the program's values are applied at once.
    plugin.Changed.clear();
    plugin.SetProgram(2);
    EXPECT_EQ(plugin.Changed.size(), 13u);
    EXPECT_FALSE(plugin.FullRefreshPending());

    // A block runs: they wait for the next one.
    plugin.Changed.clear();
    plugin.BeginProcessBlock();
    plugin.SetProgram(3);
    EXPECT_TRUE(plugin.Changed.empty());
    EXPECT_TRUE(plugin.FullRefreshPending());
    plugin.EndProcessBlock();
    plugin.BeginProcessBlock();
    plugin.EndProcessBlock();
    EXPECT_EQ(plugin.Changed.size(), 13u);
    plugin.Changed.clear();
    plugin.BeginProcessBlock(); // nothing pending any more
    plugin.EndProcessBlock();
    EXPECT_TRUE(plugin.Changed.empty());

    // Inside a bulk update the program is applied at once.
    plugin.BeginBulkUpdate();
    EXPECT_TRUE(plugin.InBulkUpdate());
    plugin.SetProgram(5);
    EXPECT_EQ(plugin.Changed.size(), 13u);
    plugin.EndBulkUpdate();
    EXPECT_FALSE(plugin.InBulkUpdate());

    // Programs outside the bank are not selected.
    plugin.SetProgram(8);
    plugin.SetProgram(-1);
    EXPECT_EQ(plugin.GetCurrentProgram(), 5);
}

TEST(ParamModel, ValuesReachTheEngineBeforeAudioStarts) {
    // A host that never plays (a scanner, an editor opened on a stopped session) still gets
    // every value into the engine, so what the engine holds is what the programs store.
    TTestPlugin plugin;
    // ApplyAllParams pushes all 13 values without any block running.
    plugin.ApplyAllParams();
    EXPECT_EQ(plugin.Changed.size(), 13u);
    plugin.Changed.clear();
    plugin.BeginBulkUpdate();
    plugin.SetProgram(1);
    plugin.EndBulkUpdate();
    EXPECT_EQ(plugin.Changed.size(), 13u);
    // Once the bulk update ends, the program change counts as finished and its values have been
    // delivered.
    EXPECT_FALSE(plugin.ProgramChangeInProgress());
    plugin.Changed.clear();
    plugin.SetProgram(2);
    EXPECT_EQ(plugin.Changed.size(), 13u);
    EXPECT_FALSE(plugin.FullRefreshPending());
}

// With no programs, writes to per-program parameters are dropped and read 0, while instance-wide
// ones work as usual. A program name reads "" and CopyProgram fails.
TEST(ParamModel, WithoutProgramsOnlyInstanceWideValuesLive) {
    TTestPlugin plugin("No Programs", 0);
    EXPECT_EQ(plugin.ProgramCount(), 0);
    plugin.SetParamNormalized(10, 0.8f);
    EXPECT_EQ(plugin.GetParamNormalized(10), 0.0f);
    plugin.SetParamNormalized(kParamVolume, 0.8f);
    EXPECT_FLOAT_EQ(plugin.GetParamNormalized(kParamVolume), 0.8f);
    EXPECT_EQ(plugin.GetProgramName(0), "");
    EXPECT_FALSE(plugin.CopyProgram(0));
}

TEST(ParamModel, DefaultsAndReset) {
    TTestPlugin plugin;
    plugin.SetParamNormalized(10, 1.0f);
    plugin.SetParamNormalized(kParamVolume, 1.0f);
    plugin.SetProgram(1);
    plugin.SetParamNormalized(10, 0.0f);

    // SetParamDefault targets the program it is given. Program 0's Level is reset while program 1
    // is current, so the current value stays 0 until program 0 is selected. Volume is shared, so
    // its reset shows at once.
    plugin.SetParamDefault(0, 10); // program 0, not the current one
    plugin.SetParamDefault(0, kParamVolume);
    EXPECT_EQ(plugin.GetParamNormalized(10), 0.0f);
    EXPECT_FLOAT_EQ(plugin.GetParamNormalized(kParamVolume), 90.0f / 127.0f);
    plugin.SetProgram(0);
    EXPECT_FLOAT_EQ(plugin.GetParamNormalized(10), 0.5f);
    // An unknown program or parameter index is ignored without error.
    plugin.SetParamDefault(99, 10); // no such program
    plugin.SetParamDefault(0, 99);  // no such parameter

    plugin.SetParamNormalized(11, 1.0f);
    plugin.SetParamNormalized(12, 0.0f);
    plugin.Changed.clear();
    // The range 11..15 is cut to the two existing indices, and Changed shows exactly 11 and 12, in
    // that order.
    plugin.ResetParamRange(11, 5); // past the end is ignored
    EXPECT_EQ(plugin.Changed, (std::vector<int>{11, 12}));
    EXPECT_FLOAT_EQ(plugin.GetParamNormalized(11), 0.5f);
    EXPECT_FLOAT_EQ(plugin.GetParamNormalized(12), 1.0f / 3.0f);

    plugin.SetParamNormalized(kParamPan, 0.0f);
    // ResetAllParams also resets instance-wide parameters, which brings Pan back to 0.5.
    plugin.ResetAllParams();
    EXPECT_FLOAT_EQ(plugin.GetParamNormalized(kParamPan), 0.5f);
}

TEST(ParamModel, RandomValuesStayAroundTheCentreAndInRange) {
    TTestPlugin plugin;
    for (int round = 0; round < 200; ++round) {
        // The two float arguments act as width and centre: a width of 0.1 around 0.5 keeps the
        // values within 0.4..0.6. The 1e-6 margin allows for float rounding.
        plugin.RandomizeParams(10, 3, 0.1f, 0.5f);
        for (int i = 10; i < 13; ++i) {
            EXPECT_GE(plugin.GetParamNormalized(i), 0.4f - 1e-6f);
            EXPECT_LE(plugin.GetParamNormalized(i), 0.6f + 1e-6f);
        }
        plugin.RandomizeParam(10, 2.0f, 0.9f); // reaches past 1: clamped
        EXPECT_GE(plugin.GetParamNormalized(10), 0.0f);
        EXPECT_LE(plugin.GetParamNormalized(10), 1.0f);
    }
    // A width of 0 gives exactly the centre. A NaN centre stores normalised 0.
    plugin.RandomizeParam(11, 0.0f, 0.3f);
    EXPECT_FLOAT_EQ(plugin.GetParamNormalized(11), 0.3f);
    plugin.RandomizeParam(11, 0.5f, kNaN);
    EXPECT_EQ(plugin.GetParamNormalized(11), 0.0f);
}

TEST(ParamModel, ProgramNamesAndCopy) {
    TTestPlugin plugin;
    const std::string longName(300, 'n');
    // A 300-character name is kept whole. Program 8 is outside the bank, so the name sent to it is
    // ignored and reads "".
    plugin.SetProgramName(0, longName);
    EXPECT_EQ(plugin.GetProgramName(0), longName);
    plugin.SetProgramName(8, "nowhere");
    EXPECT_EQ(plugin.GetProgramName(8), "");

    plugin.SetParamNormalized(10, 0.1f);
    // CopyProgram copies the current program's name and values into the target program and makes
    // the target current. Copying onto itself returns true and changes nothing. A target outside
    // the bank returns false and the current program stays the same.
    EXPECT_TRUE(plugin.CopyProgram(4));
    EXPECT_EQ(plugin.GetCurrentProgram(), 4);
    EXPECT_EQ(plugin.GetProgramName(4), longName);
    EXPECT_FLOAT_EQ(plugin.GetParamNormalized(10), 0.1f);
    EXPECT_TRUE(plugin.CopyProgram(4)); // onto itself: nothing changes
    EXPECT_FLOAT_EQ(plugin.GetParamNormalized(10), 0.1f);
    EXPECT_FALSE(plugin.CopyProgram(8));
    EXPECT_EQ(plugin.GetCurrentProgram(), 4);
}

TEST(ParamsInfoManager, InstancesOfOneClassShareDescriptorsUntilTheLastGoes) {
    auto& manager = TParamsInfoManager::Instance();
    auto first = std::make_unique<TTestPlugin>("Shared Plugin");
    const std::string key = first->ParamsInfoKey();
    // The key is the shown prefix, then the plug-in name, the unique ID in decimal and the class
    // name. Instances with equal keys share one entry.
    EXPECT_EQ(key, "abcdeShared Plugin" + std::to_string(first->UniqueID) + "TTestPlugin");
    EXPECT_EQ(manager.RefCount(key), 1);
    EXPECT_EQ(manager.DescriptorCount(key), 13);

    auto second = std::make_unique<TTestPlugin>("Shared Plugin");
    EXPECT_EQ(manager.RefCount(key), 2);
    // Both instances return the same descriptor pointer, so the descriptors are shared rather than
    // copied per instance.
    EXPECT_EQ(first->GetParamInfo(10), second->GetParamInfo(10));

    // Acquiring again with the same count is not a second reference.
    second->AllocParamInfos(13);
    EXPECT_EQ(manager.RefCount(key), 2);

    // Dropping one instance leaves the entry and its descriptors valid for the other. When the
    // last one goes, the count reads -1, meaning the entry no longer exists.
    first.reset();
    EXPECT_EQ(manager.RefCount(key), 1);
    ASSERT_NE(second->GetParamInfo(10), nullptr);
    EXPECT_EQ(second->GetParamInfo(10)->Name.View(), "Level");
    EXPECT_FLOAT_EQ(second->GetParamNormalized(10), 0.5f);

    second.reset();
    EXPECT_EQ(manager.RefCount(key), -1);
}

TEST(ParamsInfoManager, DifferentPluginsKeepSeparateEntries) {
    auto& manager = TParamsInfoManager::Instance();
    const int before = manager.EntryCount();
    // Different names give different keys, and therefore two new entries with separate
    // descriptors. Renaming A's Level does not change B's.
    TTestPlugin a("Plugin A"), b("Plugin B");
    EXPECT_NE(a.ParamsInfoKey(), b.ParamsInfoKey());
    EXPECT_EQ(manager.EntryCount(), before + 2);
    EXPECT_NE(a.GetParamInfo(10), b.GetParamInfo(10));
    a.GetParamInfo(10)->Name.Set("Changed");
    EXPECT_EQ(b.GetParamInfo(10)->Name.View(), "Level");
}

TEST(ParamsInfoManager, CountChangesResizeAndZeroReleases) {
    auto& manager = TParamsInfoManager::Instance();
    TTestPlugin plugin("Resized Plugin");
    const std::string key = plugin.ParamsInfoKey();
    // A different count resizes the entry in place, keeping one reference. A count of 0 releases
    // the entry, after which every index is out of range.
    plugin.AllocParamInfos(20);
    EXPECT_EQ(manager.DescriptorCount(key), 20);
    EXPECT_EQ(manager.RefCount(key), 1);
    plugin.AllocParamInfos(0);
    EXPECT_EQ(manager.RefCount(key), -1);
    EXPECT_EQ(plugin.GetParamInfo(10), nullptr); // no descriptors: every index is out of range
    EXPECT_EQ(plugin.GetParamNormalized(10), 0.0f);
}

TEST(ParamsInfoManager, ChangingTheUniqueIDMovesTheInstanceToAnotherEntry) {
    auto& manager = TParamsInfoManager::Instance();
    TTestPlugin plugin("Renamed Plugin");
    const std::string oldKey = plugin.ParamsInfoKey();
    // The new ID only takes effect at the next AllocParamInfos, which releases the old key's entry
    // and takes a reference on the new one.
    plugin.SetUniqueID('T', 's', 't', '2');
    plugin.AllocParamInfos(13);
    EXPECT_NE(plugin.ParamsInfoKey(), oldKey);
    EXPECT_EQ(manager.RefCount(oldKey), -1);
    EXPECT_EQ(manager.RefCount(plugin.ParamsInfoKey()), 1);
}

TEST(ParamInfo, TextsAreCutToTheirLimits) {
    TParamInfo info;
    // The name is cut to 24 characters and the description to 96.
    SetParamInfoStep(info, 8, std::string(40, 'n'), 0.5, 0, 1, 0.1f, std::string(200, 'd'));
    EXPECT_EQ(info.Name.View().size(), 24u);
    EXPECT_EQ(info.Description.View().size(), 96u);
    EXPECT_FLOAT_EQ(info.Step, 0.1f);
    // -14 in -128..60 normalises to (-14 + 128) / 188 = 114 / 188. IntMin is taken from the
    // integer bound, -128.
    SetParamInfoReal(info, 28, "Rate", -14, -128, 60, -128.0f, 60.0f, 0.1f, "");
    EXPECT_EQ(info.IntMin, -128);
    EXPECT_FLOAT_EQ(info.Default, 114.0f / 188.0f);
}

TEST(RoundHalfEven, Table) {
    struct {
        double In, Out;
    } cases[] = {{0.5, 0.0},   {1.5, 2.0},    {2.5, 2.0},    {-0.5, 0.0}, {-1.5, -2.0},
                 {-2.5, -2.0}, {2.4999, 2.0}, {2.5001, 3.0}, {-7.0, -7.0}};
    for (const auto& c : cases)
        EXPECT_EQ(RoundHalfEven(c.In), c.Out) << c.In;
}

} // namespace
} // namespace brindle
