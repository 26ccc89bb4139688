#pragma once
// Shared fixture of the stored-state tests: a real Brindle instance made in-process (attached
// without a host), a private base folder per test, the headless user-interface service cleared,
// and helpers that build stored data by hand.

#include "engine/Brindle.h"
#include "framework/ByteStream.h"
#include "framework/FileIO.h"
#include "framework/UserInterface.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace brindle::test {

inline constexpr int kParams = 327;
inline constexpr int kPrograms = 128;

class StateTest : public ::testing::Test {
protected:
    void SetUp() override {
        Home = std::filesystem::path(::testing::TempDir()) /
               ("brindle_state_" + std::to_string(getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(Home);
        std::filesystem::create_directories(Home);
        setenv("BRINDLE_HOME", Home.c_str(), 1);
        HeadlessUserInterface().Clear();
    }
    void TearDown() override {
        HeadlessUserInterface().Clear();
        std::filesystem::remove_all(Home);
    }

    static std::unique_ptr<TBrindle> MakePlugin() {
        auto plugin = std::make_unique<TBrindle>();
        plugin->setAudioMaster(nullptr);
        return plugin;
    }
    // Every program gets its own name and values (normalised, a pattern per program).
    static void FillBank(TBrindle& plugin) {
        for (int p = 0; p < kPrograms; ++p) {
            plugin.SetProgramName(p, "Program " + std::to_string(p));
            for (int i = 0; i < kParams; ++i)
                plugin.StoreLoadedValue(p, i, float(((p * 131 + i * 17) % 1000) / 999.0));
        }
    }
    static std::vector<std::uint8_t> Chunk(TDSPBasePlugin& plugin, bool programOnly) {
        std::vector<std::uint8_t> bytes;
        plugin.WriteChunk(bytes, programOnly);
        return bytes;
    }
    static std::vector<std::string> Messages() { return HeadlessUserInterface().Messages(); }
    std::string Path(const std::string& name) const { return (Home / name).string(); }

    std::filesystem::path Home;
};

// Writes a program block as a writer of version `version` did.
inline void PutProgramBlock(TByteWriter& out, std::int16_t version, const std::string& name,
                            const std::vector<float>& values) {
    out.Raw("PgCn");
    out.I16(version);
    out.LongString(name);
    out.I32(std::int32_t(values.size()));
    for (float v : values)
        out.F32(v);
}

// The empty controller map block: version 2, no targets, no sections, no names.
inline void PutEmptyMap(TByteWriter& out) {
    out.Raw("PcMp");
    out.U16(2);
    for (int i = 0; i < 3; ++i)
        out.I32(0);
    for (int i = 0; i < 3; ++i)
        out.U8(0);
    for (int i = 0; i < 3; ++i)
        out.I32(0);
    for (int i = 0; i < 3; ++i)
        out.U8(0);
}

// The start of a version-28 bank chunk: core block with all options 0, the empty map.
inline void PutBankStart(TByteWriter& out) {
    out.Raw("DcHnK");
    out.I16(28);
    out.Zeros(8);
    PutEmptyMap(out);
}

} // namespace brindle::test
