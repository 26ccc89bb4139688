// The stored state through the effect record, as hosts use it: effGetChunk and effSetChunk for
// the bank (index 0) and one program (index 1), the call order hosts use when they reopen a
// project, and the factory bank an instance starts with.

#include "PluginHarness.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <unistd.h>

namespace brindle::test {
namespace {

constexpr int kParams = 327;
constexpr int kPrograms = 128;
constexpr int kFrames = 512;
constexpr int kBlocks = 40;

class StateHostTest : public PluginTest {
protected:
    void SetUp() override {
        Home = std::filesystem::path(::testing::TempDir()) /
               ("brindle_host_state_" + std::to_string(getpid()));
        std::filesystem::create_directories(Home);
        setenv("BRINDLE_HOME", Home.c_str(), 1);
        PluginTest::SetUp();
    }
    void TearDown() override {
        PluginTest::TearDown();
        std::filesystem::remove_all(Home);
    }

    static std::vector<std::uint8_t> GetChunk(TInstance& plugin, int index) {
        void* data = nullptr;
        const auto size = plugin.Dispatch(effGetChunk, index, 0, &data);
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        return bytes ? std::vector<std::uint8_t>(bytes, bytes + size) : std::vector<std::uint8_t>();
    }
    static void SetChunk(TInstance& plugin, int index, std::vector<std::uint8_t> bytes) {
        plugin.Dispatch(effSetChunk, index, std::intptr_t(bytes.size()), bytes.data());
    }
    // A saved instance: configured, then its chunk taken with program `current` selected.
    std::vector<std::uint8_t> SavedChunk(int index, int current) {
        TInstance& a = *Plugin;
        StartSession(a);
        Configure(a);
        a.Dispatch(effSetProgram, 0, current);
        return GetChunk(a, index);
    }
    static void StartSession(TInstance& plugin) {
        plugin.Dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
        plugin.Dispatch(effSetBlockSize, 0, kFrames);
        plugin.Dispatch(effMainsChanged, 0, 1);
    }
    static int FindParam(TInstance& plugin, const std::string& name) {
        for (int i = 0; i < kParams; ++i)
            if (plugin.Text(effGetParamName, i) == name)
                return i;
        ADD_FAILURE() << "no parameter " << name;
        return 0;
    }
    // Values a musician could have set: every parameter of every program moved; programs 0 and
    // 7 an audible chain (defaults, four effects on) so that the audio says something.
    static void Configure(TInstance& plugin) {
        std::vector<float> defaults(kParams);
        for (int i = 0; i < kParams; ++i)
            defaults[std::size_t(i)] = plugin.Get(i);
        for (int p = 0; p < kPrograms; ++p) {
            plugin.Dispatch(effSetProgram, 0, p);
            std::string name = "Sound " + std::to_string(p);
            plugin.Dispatch(effSetProgramName, 0, 0, name.data());
            const bool audible = p == 0 || p == 7;
            for (int i = 5; i < kParams; ++i)
                plugin.Set(i, audible ? defaults[std::size_t(i)]
                                      : float(((p * 37 + i * 11) % 100) / 99.0));
            for (const char* on : {"FxPower", "Reverb On", "ChrsOn", "DlyOn", "PhsOn"})
                plugin.Set(FindParam(plugin, on), 1.0f);
            plugin.Set(FindParam(plugin, "DlyMix"), p == 7 ? 0.8f : 0.4f);
            // A reverb type with fixed line lengths: "Big1" draws new random lengths at every
            // retune, so its sound depends on how often its settings were applied.
            plugin.Set(FindParam(plugin, "Reverb Mode"), 2.0f / 64.0f);
        }
        plugin.Set(0, 0.8f); // volume, kept per instance
        plugin.Dispatch(effSetProgram, 0, 0);
    }
    // The output of kBlocks blocks of a fixed test signal.
    static std::vector<float> Render(TInstance& plugin) {
        std::vector<float> inL(kFrames), inR(kFrames), outL(kFrames), outR(kFrames), all;
        for (int b = 0; b < kBlocks; ++b) {
            for (int i = 0; i < kFrames; ++i) {
                const double t = (b * kFrames + i) / 44100.0;
                inL[std::size_t(i)] = float(0.4 * std::sin(2 * M_PI * 220 * t) * (b < 10));
                inR[std::size_t(i)] = float(0.3 * std::sin(2 * M_PI * 330 * t) * (b < 10));
            }
            float* in[2] = {inL.data(), inR.data()};
            float* out[2] = {outL.data(), outR.data()};
            plugin.ProcessReplacing(in, out, kFrames);
            all.insert(all.end(), outL.begin(), outL.end());
            all.insert(all.end(), outR.begin(), outR.end());
        }
        return all;
    }
    static void ExpectSameState(TInstance& a, TInstance& b) {
        for (int p = 0; p < kPrograms; ++p) {
            a.Dispatch(effSetProgram, 0, p);
            b.Dispatch(effSetProgram, 0, p);
            for (int i = 0; i < kParams; ++i)
                ASSERT_EQ(a.Get(i), b.Get(i)) << "program " << p << " parameter " << i;
            char nameA[64] = {}, nameB[64] = {};
            a.Dispatch(effGetProgramNameIndexed, p, 0, nameA);
            b.Dispatch(effGetProgramNameIndexed, p, 0, nameB);
            ASSERT_STREQ(nameA, nameB);
        }
        a.Dispatch(effSetProgram, 0, 0);
        b.Dispatch(effSetProgram, 0, 0);
    }

    std::filesystem::path Home;
};

// The chunk with the per-instance options and the tuner values changed, as an instance that
// had them changed through its menus writes it.
std::vector<std::uint8_t> WithOptionsAndTuner(std::vector<std::uint8_t> chunk) {
    const std::uint8_t options[] = {2, 0, 5, 0, 3, 0, 4, 0}; // reset, theme, tempo sync, mod res
    std::memcpy(chunk.data() + 7, options, sizeof options);
    const std::string_view magic = "GFXi";
    const std::size_t engine = std::size_t(
        std::find_end(chunk.begin(), chunk.end(), magic.begin(), magic.end()) - chunk.begin());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(chunk.data() + engine), 4), "GFXi");
    chunk[engine + 6] = 64; // tuner note
    chunk[engine + 10] = 2; // tuner shape: square
    return chunk;
}

TEST_F(StateHostTest, BankChunkRestoresEveryProgramNameOptionAndTheAudio) {
    TInstance& a = *Plugin;
    StartSession(a);
    SetChunk(a, 0, WithOptionsAndTuner(GetChunk(a, 0)));
    Configure(a);
    const auto saved = GetChunk(a, 0);
    EXPECT_EQ(saved[7], 2);
    EXPECT_EQ(saved[13], 4);

    TInstance b;
    StartSession(b);
    SetChunk(b, 0, saved);
    EXPECT_EQ(GetChunk(b, 0), saved);
    ExpectSameState(a, b);
    const auto audioA = Render(a), audioB = Render(b);
    float peak = 0.0f;
    for (float s : audioA)
        peak = std::max(peak, std::fabs(s));
    EXPECT_GT(peak, 0.01f);
    EXPECT_EQ(audioA, audioB);
}

TEST_F(StateHostTest, ProgramChunkRestoresOneProgram) {
    TInstance& a = *Plugin;
    const auto saved = SavedChunk(1, 7);

    TInstance b;
    StartSession(b);
    b.Dispatch(effSetProgram, 0, 4);
    const std::string untouched = b.Text(effGetProgramName);
    b.Dispatch(effSetProgram, 0, 3);
    SetChunk(b, 1, saved);
    EXPECT_EQ(b.Text(effGetProgramName), "Sound 7");
    for (int i = 0; i < kParams; ++i)
        ASSERT_EQ(a.Get(i), b.Get(i)) << i;
    b.Dispatch(effSetProgram, 0, 4); // only the current program was replaced
    EXPECT_EQ(b.Text(effGetProgramName), untouched);
    b.Dispatch(effSetProgram, 0, 3);
    a.Dispatch(effSetProgram, 0, 7);
    EXPECT_EQ(Render(a), Render(b));
}

TEST_F(StateHostTest, ReopeningAProjectInTheHostsOrderRestoresTheSavedState) {
    TInstance& a = *Plugin;
    const auto saved = SavedChunk(0, 0);
    std::vector<float> values(kParams);
    for (int i = 0; i < kParams; ++i)
        values[std::size_t(i)] = a.Get(i);

    // The host's order: parameters, resume, program 0, then the chunk.
    TInstance b;
    b.Dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    b.Dispatch(effSetBlockSize, 0, kFrames);
    for (int i = 0; i < kParams; ++i)
        b.Set(i, values[std::size_t(i)]);
    b.Dispatch(effMainsChanged, 0, 1);
    b.Dispatch(effSetProgram, 0, 0);
    SetChunk(b, 0, saved);
    ExpectSameState(a, b);
    EXPECT_EQ(Render(a), Render(b));
}

TEST_F(StateHostTest, ChunkCarriesTheCurrentProgram) {
    TInstance& a = *Plugin;
    const auto saved = SavedChunk(0, 9);
    TInstance b;
    StartSession(b);
    b.Dispatch(effSetProgram, 0, 0);
    SetChunk(b, 0, saved);
    EXPECT_EQ(b.Dispatch(effGetProgram), 9);
    EXPECT_EQ(Render(a), Render(b));
}

TEST_F(StateHostTest, GarbageAndTruncatedChunksNeverCrashAndChangeNothingUnread) {
    TInstance& a = *Plugin;
    StartSession(a);
    const auto fresh = GetChunk(a, 0);
    SetChunk(a, 0, {1, 2, 3});
    SetChunk(a, 1, {'P', 'g', 'C', 'n', 28});
    a.Dispatch(effSetChunk, 0, 0, nullptr);
    EXPECT_EQ(GetChunk(a, 0), fresh);
    Configure(a);
    const auto full = GetChunk(a, 0);
    TInstance b;
    char factoryName[64] = {}, name[64] = {};
    b.Dispatch(effGetProgramNameIndexed, 100, 0, factoryName);
    SetChunk(b, 0, std::vector<std::uint8_t>(full.begin(), full.begin() + 9000));
    b.Dispatch(effGetProgramNameIndexed, 2, 0, name);
    EXPECT_STREQ(name, "Sound 2");
    b.Dispatch(effGetProgramNameIndexed, 100, 0, name); // beyond the cut: as it was
    EXPECT_STREQ(name, factoryName);
}

TEST_F(StateHostTest, FactoryBankIsTheStartingBank) {
    char name[64] = {};
    Plugin->Dispatch(effGetProgramNameIndexed, 0, 0, name);
    EXPECT_STREQ(name, "Default");
    Plugin->Dispatch(effGetProgramNameIndexed, 1, 0, name);
    EXPECT_STREQ(name, "Hall Reverb");
    Plugin->Dispatch(effGetProgramNameIndexed, 2, 0, name);
    EXPECT_STREQ(name, "Detune Chorus");
    // The factory bank's chunk reads back byte for byte.
    const auto chunk = GetChunk(*Plugin, 0);
    TInstance b;
    SetChunk(b, 0, chunk);
    EXPECT_EQ(GetChunk(b, 0), chunk);
}

} // namespace
} // namespace brindle::test
