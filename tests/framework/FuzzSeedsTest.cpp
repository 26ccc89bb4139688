// Writes the seed corpora of the fuzz targets (scripts/fuzz) from the stored forms the plug-in
// writes: one folder per reader below $BRINDLE_FUZZ_SEEDS. Skipped when that is not set.

#include "StateFixture.h"

#include "framework/Folders.h"

#include <cstring>
#include <fstream>

namespace brindle::test {
namespace {

void Put(const std::filesystem::path& folder, const std::string& name,
         const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TEST_F(StateTest, FuzzSeeds) {
    const char* target = std::getenv("BRINDLE_FUZZ_SEEDS");
    if (!target)
        GTEST_SKIP() << "BRINDLE_FUZZ_SEEDS is not set";
    const std::filesystem::path seeds(target);
    auto plugin = MakePlugin();
    // A small bank: three named programs (the rest blank, written without values), options,
    // a sub-preset in two groups.
    for (int p = 0; p < 3; ++p) {
        plugin->SetProgramName(p, "Seed " + std::to_string(p));
        for (int i = 0; i < kParams; ++i)
            plugin->StoreLoadedValue(p, i, float((p + i) % 7) / 6.0f);
    }
    plugin->Options = {1, 2, 3, 4};
    plugin->SubPresets.PutSubPreset(10, {10, "Seed Reverb", std::vector<float>(25, 0.5f)});
    plugin->SubPresets.PutSubPreset(16, {16, "Seed Eq", std::vector<float>(10, 0.25f)});

    Put(seeds / "bank_chunk", "bank", Chunk(*plugin, false));
    Put(seeds / "program_chunk", "program", Chunk(*plugin, true));
    Put(seeds / "fxb", "bank.fxb", plugin->PresetFiles().BankFileBytes());
    Put(seeds / "fxp", "preset.fxp", plugin->PresetFiles().PresetFileBytes());
    // Plain variants and an old bank as other programs wrote them.
    std::vector<std::uint8_t> plain;
    TByteWriter out(plain);
    out.Raw("CcnK");
    out.I32BE(48 + 4 * 8);
    out.Raw("FxCk");
    out.I32BE(1);
    out.Raw("BRDL");
    out.I32BE(1);
    out.I32BE(8);
    out.FixedString("Plain", 28);
    for (int i = 0; i < 8; ++i)
        out.F32BE(0.5f);
    Put(seeds / "fxp", "plain.fxp", plain);
    std::vector<std::uint8_t> pch;
    TByteWriter old(pch);
    old.Raw("XDSPORPR");
    old.Raw("newstyle");
    old.I32(3);
    old.U8(5);
    old.Raw("Title");
    old.Zeros(59);
    old.I32(2);
    old.I32(6);
    for (const char* name : {"First", "!e"}) {
        old.U8(std::uint8_t(std::strlen(name)));
        old.Raw(name);
        old.Zeros(128 - std::strlen(name));
        for (int k = 0; k < 6; ++k)
            old.I32(k);
    }
    Put(seeds / "pch", "old.pch", pch);

    std::vector<std::uint8_t> record, group, clipboard;
    TByteWriter recordOut(record), groupOut(group);
    plugin->SubPresets.WriteSubPresetRecord(recordOut, 10, 0);
    plugin->SubPresets.WriteGroupRecord(groupOut, 10);
    Put(seeds / "spi", "record.spi", record);
    Put(seeds / "spf", "group.spf", group);
    ASSERT_TRUE(plugin->SubPresets.CopySubPreset(10));
    Put(seeds / "clipboard", "copydata.dtx", ReadFileBytes(plugin->SubPresets.ClipboardPath(10)));
    for (const char* reader :
         {"bank_chunk", "program_chunk", "fxb", "fxp", "pch", "spi", "spf", "clipboard"})
        EXPECT_FALSE(std::filesystem::is_empty(seeds / reader)) << reader;
}

} // namespace
} // namespace brindle::test
