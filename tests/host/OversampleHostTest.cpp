// The oversampling option as a host sees it: chosen in the plug-in menu, saved in the bank
// chunk, restored into a new instance; a chunk without it (as older versions wrote) and a new
// instance take the default of the settings file.

#include "UnitOrderFixture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <unistd.h>

namespace brindle::test {
namespace {

constexpr std::string_view kBlockMagic = "OpXt";

class OversampleHostTest : public PluginTest {
protected:
    void SetUp() override {
        Home = std::filesystem::path(::testing::TempDir()) /
               ("brindle_host_oversample_" + std::to_string(getpid()));
        std::filesystem::create_directories(Home);
        setenv("BRINDLE_HOME", Home.c_str(), 1);
        PluginTest::SetUp();
    }
    void TearDown() override {
        PluginTest::TearDown();
        if (TTestHooks* hooks = TPluginLibrary::Instance().Hooks) {
            std::filesystem::remove_all(Home / "System");
            hooks->RereadGlobalOptions(); // no settings file: the defaults again
        }
        std::filesystem::remove_all(Home);
    }

    // Where the options block starts in a bank chunk, or the chunk's size.
    static std::size_t BlockAt(const std::vector<std::uint8_t>& chunk) {
        return std::size_t(
            std::find_end(chunk.begin(), chunk.end(), kBlockMagic.begin(), kBlockMagic.end()) -
            chunk.begin());
    }
    // The factor a bank chunk stores: magic, length i32, version u16, factor u8.
    static int StoredFactor(const std::vector<std::uint8_t>& chunk) {
        const std::size_t at = BlockAt(chunk);
        EXPECT_LT(at + 10, chunk.size()) << "no options block";
        return at + 10 < chunk.size() ? chunk[at + 10] : -1;
    }
    static bool ChooseMenu(TInstance& plugin, std::initializer_list<const char*> path) {
        const std::vector<const char*> captions(path);
        return TPluginLibrary::Instance().Hooks->ChooseMenuItem(plugin.Effect, captions.data(),
                                                                int(captions.size()));
    }
    static int FindParam(TInstance& plugin, const std::string& name) {
        for (int i = 0; i < kParams; ++i)
            if (plugin.Text(effGetParamName, i) == name)
                return i;
        ADD_FAILURE() << "no parameter " << name;
        return 0;
    }
    // Started at 44.1 kHz with only the distortion on, OldValves at drive 0.6.
    static void Start(TInstance& plugin) {
        StartSession(plugin);
        plugin.Set(FindParam(plugin, "FxPower"), 1.0f);
        plugin.Set(FindParam(plugin, "Dist Power Switch"), 1.0f);
        plugin.Set(FindParam(plugin, "Dist Drv Left"), 0.6f);
        plugin.Set(FindParam(plugin, "Dist Drv Right"), 0.6f);
    }
    // The left output of a 9 kHz tone at -12 dBFS over 0.2 s.
    static std::vector<float> Render(TInstance& plugin) {
        std::vector<float> inL(kFrames), inR(kFrames), outL(kFrames), outR(kFrames), all;
        for (int b = 0; b < 18; ++b) {
            for (int i = 0; i < kFrames; ++i)
                inL[std::size_t(i)] = inR[std::size_t(i)] =
                    float(0.25 * std::sin(2 * M_PI * 9000.0 * (b * kFrames + i) / 44100.0));
            float* in[2] = {inL.data(), inR.data()};
            float* out[2] = {outL.data(), outR.data()};
            plugin.ProcessReplacing(in, out, kFrames);
            all.insert(all.end(), outL.begin(), outL.end());
        }
        return all;
    }
    // A fresh instance's output with the oversampling chosen in its menu (nullptr: none chosen).
    static std::vector<float> RenderChosen(const char* item) {
        TInstance plugin;
        Start(plugin);
        if (item) {
            EXPECT_TRUE(ChooseMenu(plugin, {"Oversampling", item})) << item;
        }
        return Render(plugin);
    }
    void WriteSettings(const std::string& text) {
        std::filesystem::create_directories(Home / "System");
        std::ofstream(Home / "System" / "DSPXVSTSettings.ini") << text;
        TPluginLibrary::Instance().Hooks->RereadGlobalOptions();
    }

    std::filesystem::path Home;
};

#define REQUIRE_HOOKS()                                                                            \
    if (!TPluginLibrary::Instance().Hooks)                                                         \
    GTEST_SKIP() << "brindle.so built without test hooks"

TEST_F(OversampleHostTest, MenuChoiceIsSavedInTheBankAndRestored) {
    REQUIRE_HOOKS();
    TInstance& a = *Plugin;
    Start(a);
    EXPECT_EQ(StoredFactor(GetChunk(a)), 0);
    const std::vector<float> plain = Render(a);
    for (const char* item : {"2x", "4x"})
        ASSERT_TRUE(ChooseMenu(a, {"Oversampling", item})) << item;
    EXPECT_FALSE(ChooseMenu(a, {"Oversampling", "3x"}));
    const std::vector<std::uint8_t> saved = GetChunk(a);
    EXPECT_EQ(StoredFactor(saved), 4);
    const std::vector<float> fourTimes = Render(a);
    EXPECT_NE(fourTimes, plain);

    TInstance b;
    Start(b);
    EXPECT_EQ(StoredFactor(GetChunk(b)), 0); // none chosen: the global default
    SetChunk(b, saved);
    EXPECT_EQ(StoredFactor(GetChunk(b)), 4);
    EXPECT_EQ(GetChunk(b), saved);

    // The same bank stored with 1x sounds as before the choice; with 4x, otherwise.
    std::vector<std::uint8_t> one = saved;
    one[BlockAt(one) + 10] = 1;
    TInstance c;
    Start(c);
    SetChunk(c, one);
    EXPECT_EQ(StoredFactor(GetChunk(c)), 1);
    const std::vector<float> renderB = Render(b), renderC = Render(c);
    EXPECT_NE(renderB, renderC);
    double peak = 0.0;
    for (float v : renderB)
        peak = std::max(peak, double(std::fabs(v)));
    EXPECT_GT(peak, 0.05);
}

TEST_F(OversampleHostTest, ChunkWithoutTheBlockTakesTheGlobalDefault) {
    REQUIRE_HOOKS();
    TInstance& a = *Plugin;
    Start(a);
    ASSERT_TRUE(ChooseMenu(a, {"Oversampling", "4x"}));
    std::vector<std::uint8_t> old = GetChunk(a);
    ASSERT_EQ(StoredFactor(old), 4);
    old.resize(BlockAt(old)); // as an older version wrote it
    SetChunk(a, old);
    EXPECT_EQ(StoredFactor(GetChunk(a)), 0); // no choice of its own

    const std::vector<float> one = RenderChosen("1x"), two = RenderChosen("2x");
    ASSERT_NE(one, two);
    for (const char* global : {"1", "2"}) {
        WriteSettings(std::string("[VST]\nBRINDLEOVERSAMPLE=") + global + "\n");
        TInstance b;
        Start(b);
        ASSERT_TRUE(ChooseMenu(b, {"Oversampling", "4x"}));
        SetChunk(b, old);
        EXPECT_EQ(Render(b), global[0] == '1' ? one : two) << global;
    }
}

TEST_F(OversampleHostTest, SettingsKeySetsTheDefaultOfNewInstances) {
    REQUIRE_HOOKS();
    const std::vector<float> one = RenderChosen("1x"), four = RenderChosen("4x");
    ASSERT_NE(one, four);
    EXPECT_EQ(RenderChosen(nullptr), one); // no settings file
    for (const char* value : {"3", "8", "0", "-4", "four", ""}) {
        WriteSettings(std::string("[VST]\nBRINDLEOVERSAMPLE=") + value + "\n");
        EXPECT_EQ(RenderChosen(nullptr), one) << value;
    }
    WriteSettings("[VST]\nBRINDLEOVERSAMPLE=4\n");
    EXPECT_EQ(RenderChosen(nullptr), four);
    // The instance's own choice wins over the default.
    EXPECT_EQ(RenderChosen("1x"), one);
}

// A block this version does not understand (a factor of 3, a cut or overlong length) gives the
// global default and loads everything else.
TEST_F(OversampleHostTest, DamagedBlockLoadsWithTheDefault) {
    TInstance& a = *Plugin;
    Start(a);
    const int volume = 0;
    a.Set(volume, 0.3f);
    const std::vector<std::uint8_t> good = GetChunk(a);
    const std::size_t at = BlockAt(good);
    ASSERT_LT(at + 10, good.size());
    std::vector<std::uint8_t> badFactor = good, cut = good, hugeLength = good;
    badFactor[at + 10] = 3;
    cut.resize(at + 7);
    hugeLength[at + 7] = 0x7F;
    for (const auto& chunk : {badFactor, cut, hugeLength}) {
        TInstance b;
        Start(b);
        ASSERT_TRUE(TPluginLibrary::Instance().Hooks == nullptr ||
                    ChooseMenu(b, {"Oversampling", "4x"}));
        SetChunk(b, chunk);
        EXPECT_EQ(StoredFactor(GetChunk(b)), 0);
        EXPECT_FLOAT_EQ(b.Get(volume), 0.3f);
    }
}

} // namespace
} // namespace brindle::test
