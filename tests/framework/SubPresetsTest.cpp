// Sub-presets: the engine's groups, storing and applying, the .spi and .spf files with their
// reading rules, the clipboard file and the chunk block.

#include "StateFixture.h"

#include "framework/Folders.h"

#include <fstream>

namespace brindle::test {
namespace {

// Group IDs as the engine reports them; the same numbers appear in the expected table of
// EngineDefinesTheEightGroups, so Reverb is 10, Distortion 11, Chorus 12 and Fx 17.
constexpr std::int32_t kReverb = 10, kChorus = 12, kDistortion = 11, kFx = 17;

// Builds a sub-preset record by hand: tag, version 28, group ID, short-string name, value count,
// then each value as a 32-bit float. The count is taken from the vector, so records with fewer or
// more values than the group has members can be made.
std::vector<std::uint8_t> Record(std::uint16_t group, const std::string& name,
                                 const std::vector<float>& values) {
    std::vector<std::uint8_t> bytes;
    TByteWriter out(bytes);
    out.Raw("sPsT");
    out.I16(28);
    out.U16(group);
    out.ShortString(name);
    out.I32(std::int32_t(values.size()));
    for (float v : values)
        out.F32(v);
    return bytes;
}

// The stream is a temporary, so it is flushed and closed when the statement ends, before any later
// line reads the file; an existing file is truncated.
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TEST_F(StateTest, EngineDefinesTheEightGroups) {
    auto plugin = MakePlugin();
    const auto& groups = plugin->SubPresets.Groups();
    struct TExpected {
        std::int32_t ID;
        const char* Name;
        std::size_t Members;
        int First, Last;
    };
    // Each row gives the group ID, name, member count and first and last member parameter. Rows
    // follow the engine's order, not ID order, and members are not contiguous: Reverb has 25
    // members running from 22 to 312.
    const TExpected expected[] = {{10, "Reverb", 25, 22, 312},     {12, "Chorus", 29, 134, 162},
                                  {11, "Distortion", 41, 45, 326}, {13, "XFilter", 52, 163, 214},
                                  {15, "Phaser", 25, 84, 108},     {14, "Delay", 25, 109, 133},
                                  {16, "Eq", 18, 215, 232},        {17, "Fx", 291, 10, 300}};
    ASSERT_EQ(groups.size(), 8u);
    for (std::size_t g = 0; g < 8; ++g) {
        EXPECT_EQ(groups[g].GroupID, expected[g].ID);
        EXPECT_EQ(groups[g].GroupName, expected[g].Name);
        ASSERT_EQ(groups[g].Members.size(), expected[g].Members);
        EXPECT_EQ(groups[g].Members.front(), expected[g].First);
        EXPECT_EQ(groups[g].Members.back(), expected[g].Last);
    }
}

TEST_F(StateTest, StoreOverwritesTheSameNameInAnyCaseAndApplies) {
    auto plugin = MakePlugin();
    plugin->SetParamNormalized(22, 0.25f);
    HeadlessUserInterface().Script({"Big Hall"});
    // A return of 0 is the index the preset was stored at; -1 means nothing was stored.
    EXPECT_EQ(plugin->SubPresets.StoreSubPreset(kReverb), 0);
    plugin->SetParamNormalized(22, 0.75f);
    // A differently cased, space-padded spelling of the stored name: it is trimmed and matches
    // "Big Hall", so it replaces that entry and its spelling becomes the name.
    HeadlessUserInterface().Script({"  big hall "});
    EXPECT_EQ(plugin->SubPresets.StoreSubPreset(kReverb), 0);
    const TSubPresetGroup* group = plugin->SubPresets.FindGroup(kReverb);
    ASSERT_EQ(group->Presets.size(), 1u);
    EXPECT_EQ(group->Presets[0].Name, "big hall");
    // Spaces alone trim to an empty name.
    HeadlessUserInterface().Script({"   "});
    EXPECT_EQ(plugin->SubPresets.StoreSubPreset(kReverb), -1); // empty names are not stored
    // The scripted cancel stands for dismissing the name prompt, which also stores nothing.
    HeadlessUserInterface().Script({THeadlessUserInterface::kCancel});
    EXPECT_EQ(plugin->SubPresets.StoreSubPreset(kReverb), -1);
    const auto requests = HeadlessUserInterface().Requests();
    EXPECT_EQ(requests[0].Title, "Save Sub Preset");
    EXPECT_EQ(requests[0].Text, "Name...");

    // Zeroing member 22 first means the applied 0.75 can only come from the second store, proving
    // the overwrite kept the later values.
    plugin->SetParamNormalized(22, 0.0f);
    plugin->SubPresets.ApplySubPreset(kReverb, 0);
    EXPECT_FLOAT_EQ(plugin->GetParamNormalized(22), 0.75f);
    EXPECT_EQ(group->CurrentName, "big hall");
}

TEST_F(StateTest, SpiFileValueCountsAndGroupCheck) {
    auto plugin = MakePlugin();
    const std::string folder = SubPresetFolder("Reverb");
    // Parameter 30 is member 8 of Reverb; its current value is what a short record fills in for
    // members it lacks.
    plugin->SetParamNormalized(30, 0.125f);
    WriteBytes(folder + "few.spi", Record(kReverb, "Few", std::vector<float>(5, 0.5f)));
    WriteBytes(folder + "many.spi", Record(kReverb, "Many", std::vector<float>(40, 0.625f)));
    WriteBytes(folder + "chorus.spi", Record(kChorus, "Chorus One", std::vector<float>(29, 0.5f)));

    // Keep is true, so the preset is applied and appended; 0 is its index in the group's list.
    const int few = plugin->SubPresets.LoadSubPresetFile(folder + "few.spi", kReverb, true);
    ASSERT_EQ(few, 0);
    const auto& presets = plugin->SubPresets.FindGroup(kReverb)->Presets;
    // The 5-value record sets members 0 to 4; members 5 to 24 take the current parameter values,
    // so member 8 reads 0.125.
    EXPECT_FLOAT_EQ(presets[0].Values[4], 0.5f);
    EXPECT_FLOAT_EQ(presets[0].Values[8], 0.125f); // member 8 = parameter 30: its current value
    EXPECT_EQ(presets[0].Values.size(), 25u);
    // The 40-value record is cut to the 25 members, and loading also applies it: member 24,
    // parameter 312, becomes 0.625.
    EXPECT_EQ(plugin->SubPresets.LoadSubPresetFile(folder + "many.spi", kReverb, true), 1);
    EXPECT_EQ(presets[1].Values.size(), 25u);
    EXPECT_FLOAT_EQ(plugin->GetParamNormalized(312), 0.625f);

    // Snapshot of the whole bank chunk, to show that a rejected file changes nothing that is
    // stored.
    const auto before = Chunk(*plugin, false);
    // The file holds group 12 but group 10 was asked for, so it is refused with a message.
    EXPECT_EQ(plugin->SubPresets.LoadSubPresetFile(folder + "chorus.spi", kReverb, true), -1);
    EXPECT_EQ(Messages().back(), "That sub-preset file is not for this sub-preset group.");
    EXPECT_EQ(Chunk(*plugin, false), before);
}

TEST_F(StateTest, PickAppliesWithoutKeepingLoadKeeps) {
    auto plugin = MakePlugin();
    const std::string path = SubPresetFolder("Chorus") + "wide.spi";
    WriteBytes(path, Record(kChorus, "Wide", std::vector<float>(29, 0.875f)));
    // With keep false the values are applied but not kept, and -1 is returned; 140 lies within
    // Chorus's members 134 to 162.
    EXPECT_EQ(plugin->SubPresets.LoadSubPresetFile(path, kChorus, false), -1);
    EXPECT_FLOAT_EQ(plugin->GetParamNormalized(140), 0.875f);
    EXPECT_TRUE(plugin->SubPresets.FindGroup(kChorus)->Presets.empty());
    EXPECT_EQ(plugin->SubPresets.LoadSubPresetFile(path, kChorus, true), 0);
    EXPECT_EQ(plugin->SubPresets.FindGroup(kChorus)->Presets.size(), 1u);
}

TEST_F(StateTest, SpiAndSpfFilesRoundTrip) {
    auto plugin = MakePlugin();
    for (const char* name : {"One", "Two", "Three"}) {
        HeadlessUserInterface().Script({name});
        plugin->SubPresets.StoreSubPreset(kDistortion);
    }
    const std::string folder = SubPresetFolder("Distortion");
    ASSERT_TRUE(plugin->SubPresets.SaveGroupFile(folder + "all.spf", kDistortion));
    ASSERT_TRUE(plugin->SubPresets.SaveSubPresetFile(folder + "two.spi", kDistortion, 1));
    auto copy = MakePlugin();
    // True replaces the group's list with the file's three presets; false below appends them,
    // giving 3 + 3 = 6.
    copy->SubPresets.LoadGroupFile(folder + "all.spf", kDistortion, true);
    EXPECT_EQ(copy->SubPresets.FindGroup(kDistortion)->Presets.size(), 3u);
    copy->SubPresets.LoadGroupFile(folder + "all.spf", kDistortion, false);
    EXPECT_EQ(copy->SubPresets.FindGroup(kDistortion)->Presets.size(), 6u);
    // A group file for Distortion read into Reverb is refused and leaves Reverb's list untouched.
    copy->SubPresets.LoadGroupFile(folder + "all.spf", kReverb, true);
    EXPECT_EQ(Messages().back(), "The sub-preset bank is not for this sub-preset group.");
    EXPECT_TRUE(copy->SubPresets.FindGroup(kReverb)->Presets.empty());
    // The answer is 1, where the first "Two" already sits, not 6, so a file whose name matches an
    // existing preset takes that preset's place.
    EXPECT_EQ(copy->SubPresets.LoadSubPresetFile(folder + "two.spi", kDistortion, true), 1);
    EXPECT_EQ(SafeFileName("a?b\\c/d:e*f\"g<h>i|j"), "a_b_c_d_e_f_g_h_i_j");
}

// The two instances share the clipboard file under the base folder set in SetUp, so a copy in one
// reaches a paste in the other. Group 16 is Eq, members 215 to 232.
TEST_F(StateTest, ClipboardCopyAndPaste) {
    auto a = MakePlugin();
    auto b = MakePlugin();
    EXPECT_FALSE(a->SubPresets.ClipboardExists(16));
    // With no clipboard file the paste is expected to do nothing.
    b->SubPresets.PasteSubPreset(16); // no clipboard: nothing
    a->SetParamNormalized(220, 0.3125f);
    ASSERT_TRUE(a->SubPresets.CopySubPreset(16));
    // The clipboard lives at Presets/SubPresets/<group name>/copydata.dtx below the base folder.
    EXPECT_EQ(a->SubPresets.ClipboardPath(16),
              Home.string() + "/Presets/SubPresets/Eq/copydata.dtx");
    b->SubPresets.PasteSubPreset(16);
    EXPECT_FLOAT_EQ(b->GetParamNormalized(220), 0.3125f);
    // Data of another size is ignored.
    WriteBytes(a->SubPresets.ClipboardPath(16), {28, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0});
    // Reset to 0 so that a paste of the hand-written data would show; its size differs from Eq's
    // data, so the value stays 0.
    b->SetParamNormalized(220, 0.0f);
    b->SubPresets.PasteSubPreset(16);
    EXPECT_FLOAT_EQ(b->GetParamNormalized(220), 0.0f);
}

TEST_F(StateTest, ChunkBlockReplacesOnlyTheGroupsItHolds) {
    auto source = MakePlugin();
    // Presets are put in with no values; only the names are compared later.
    source->SubPresets.PutSubPreset(kReverb, {kReverb, "From Chunk", {}});
    auto target = MakePlugin();
    target->SubPresets.PutSubPreset(kReverb, {kReverb, "Old Reverb", {}});
    target->SubPresets.PutSubPreset(kFx, {kFx, "Kept Fx", {}});
    // The source's block with group 17 removed.
    std::vector<std::uint8_t> block;
    // Block header by hand: tag, version 28 and a group count of 1, followed by only the source's
    // Reverb record.
    TByteWriter out(block);
    out.Raw("SuBpRe");
    out.I16(28);
    out.U16(1);
    source->SubPresets.WriteGroupRecord(out, kReverb);
    TSubPresetBlock parsed;
    TByteReader in(block);
    // The static parser fills the parsed block from the bytes and reports success.
    ASSERT_TRUE(TSubPresetGroups::ParseSubPresetBlock(in, parsed));
    // Reverb is in the block, so the target's Reverb list is replaced ("Old Reverb" is gone); Fx
    // is absent, so its preset stays.
    target->SubPresets.ApplySubPresetBlock(parsed);
    ASSERT_EQ(target->SubPresets.FindGroup(kReverb)->Presets.size(), 1u);
    EXPECT_EQ(target->SubPresets.FindGroup(kReverb)->Presets[0].Name, "From Chunk");
    EXPECT_EQ(target->SubPresets.FindGroup(kFx)->Presets[0].Name, "Kept Fx");
}

} // namespace
} // namespace brindle::test
