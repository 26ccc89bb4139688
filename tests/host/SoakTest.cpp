// The bounded soak: three seeded sessions of the heavy rack (soak/SoakSession.h) through
// brindle.so, with random parameter changes before every call, program changes, chunk round
// trips and host blocks of 1 to 4096 frames. Every output sample is finite, and the settings of
// every loud moment met on the way neither go non-finite nor keep growing in a fresh instance.
// A session takes a few seconds even under the sanitizers. scripts/soak runs the same sessions
// for as long as wanted, from a release tree.
//
// The loud settings that long soaks met (minimised by `scripts/soak --minimize`) play a minute
// of noise in a fresh instance each: a delay loop with a resonant filter, fed slowly, a chorus
// loop or a long reverb, climbing for ten seconds and more up to the ceiling of its loop. They must
// stay finite, level off there and stay level. The growth judgement itself is checked on level
// curves made up for it.

#include "host/PluginHarness.h"
#include "soak/SoakSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace brindle::test {
namespace {

constexpr double kSecondsPerSeed = 60.0;

class Soak : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(Soak, HeavyRackStaysFiniteAndLoudSettingsDoNotGrow) {
    ASSERT_NE(TPluginLibrary::Instance().Handle, nullptr) << dlerror();
    soak::TSoakOptions options;
    options.Seed = GetParam();
    options.Seconds = kSecondsPerSeed;
    const soak::TSoakReport report =
        soak::RunSoak(TPluginLibrary::Instance().VSTPluginMain, options);
    ASSERT_NEAR(report.Seconds, kSecondsPerSeed, 0.001);
    EXPECT_GT(report.ChunkRoundTrips, int(kSecondsPerSeed) - 2);
    EXPECT_EQ(report.NonFiniteSamples, 0)
        << "first at " << report.FirstNonFiniteSecond << " s with the values "
        << soak::ValuesText(report.NonFiniteValues);
    for (const soak::TLoudCheck& check : report.LoudChecks) {
        EXPECT_TRUE(check.FreshFinite && !check.FreshGrowing)
            << "loud at " << check.Second << " s; fresh instance "
            << (check.FreshFinite ? "keeps growing" : "goes non-finite") << " with the values "
            << soak::ValuesText(check.Values);
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, Soak, ::testing::Values(1u, 2u, 3u));

struct TLoudSettings {
    const char* Name;                          // where the soak met them
    std::vector<std::pair<int, float>> Values; // {index, normalised value} over a fresh instance
};

const std::vector<TLoudSettings>& loudSettings() {
    static const std::vector<TLoudSettings> settings = {
        // Delay (BW LP at Q 0.97 in the left loop, cross-feed), the distortion after it.
        {"Seed3At224s",
         {{1, 0.897758305f},
          {10, 1.0f},
          {15, 0.256311804f},
          {17, 0.0364470221f},
          {18, 0.166666672f},
          {19, 0.0436058231f},
          {45, 1.0f},
          {83, 0.973237991f},
          {109, 1.0f},
          {111, 0.850065231f},
          {114, 0.832851291f},
          {117, 0.290107548f},
          {121, 1.0f},
          {123, 0.967122197f},
          {131, 0.292329907f},
          {303, 0.587529898f},
          {307, 0.00805585273f}}},
        // Delay of 1.5 s in milliseconds with a filtered left loop, fed at 0.04.
        {"Seed9At331s",
         {{10, 1.0f},
          {21, 0.973789096f},
          {109, 1.0f},
          {110, 0.394991696f},
          {112, 4.55793415e-05f},
          {113, 0.734426796f},
          {121, 1.0f},
          {123, 0.217569143f},
          {129, 0.415001601f},
          {316, 0.329076141f}}},
        // Delay with BW LP at Q 0.93 in the right loop and cross-feed -0.78, wet gain 10.7.
        {"Seed9At567s",
         {{10, 1.0f},
          {109, 1.0f},
          {110, 0.254877359f},
          {112, 0.947074056f},
          {113, 0.720127165f},
          {117, 0.112122059f},
          {120, 0.444289386f},
          {125, 1.0f},
          {127, 0.929581463f},
          {303, 0.118858136f},
          {307, 0.00428731367f},
          {316, 0.349411637f}}},
        // Delay with a filtered left loop, the whole chain fed at 0.04.
        {"Seed11At297s",
         {{10, 1.0f},
          {18, 0.416666657f},
          {20, 0.317055017f},
          {109, 1.0f},
          {110, 0.358265847f},
          {112, 0.949189782f},
          {113, 0.231719658f},
          {121, 1.0f},
          {129, 0.745466113f},
          {303, 0.0300426763f},
          {307, 0.990368545f},
          {320, 0.0426114202f}}},
        // Reverb at time 0.97 with pre-delay, behind a post-amp of +29 dB.
        {"Seed11At404s",
         {{10, 1.0f},
          {21, 0.991482556f},
          {22, 1.0f},
          {23, 0.968201756f},
          {25, 0.890470803f},
          {320, 0.927342772f}}},
        // Delays of 1.7 s and 1.2 s, left feedback -0.91 through BW LP at Q 0.81, wet gain -10,
        // after a short reverb.
        {"Seed12At591s",
         {{10, 1.0f},
          {16, 0.539877295f},
          {19, 0.166666672f},
          {21, 0.0325063244f},
          {22, 1.0f},
          {23, 0.13967821f},
          {109, 1.0f},
          {110, 0.46253407f},
          {112, 0.0563115105f},
          {113, 0.823595226f},
          {114, 0.600797951f},
          {119, 0.0470477827f},
          {121, 1.0f},
          {123, 0.810874164f},
          {125, 1.0f},
          {132, 0.360345453f}}},
        // Chorus with left feedback -1 and cross-feeds 0.76 and -0.95, reverb and XFilter on.
        {"Seed20At523s",
         {{10, 1.0f},
          {14, 0.289970964f},
          {17, 0.996220648f},
          {20, 0.673679411f},
          {21, 0.0806955621f},
          {22, 1.0f},
          {134, 1.0f},
          {135, 0.00604373543f},
          {141, 0.302384019f},
          {142, 0.764608979f},
          {143, 0.000254405168f},
          {145, 0.880870819f},
          {146, 0.023397807f},
          {159, 0.288937867f},
          {160, 0.546339452f},
          {161, 0.681655288f},
          {163, 1.0f},
          {206, 0.185670137f},
          {214, 0.921486616f}}},
    };
    return settings;
}

std::string loudName(const ::testing::TestParamInfo<int>& info) {
    return loudSettings()[std::size_t(info.param)].Name;
}

class LoudSettings : public ::testing::TestWithParam<int> {};

TEST_P(LoudSettings, LevelOffInAFreshInstance) {
    ASSERT_NE(TPluginLibrary::Instance().Handle, nullptr) << dlerror();
    const PluginEntryProc entry = TPluginLibrary::Instance().VSTPluginMain;
    std::array<float, soak::kParamCount> values = soak::TSoakInstance(entry).Values();
    for (auto [index, value] : loudSettings()[std::size_t(GetParam())].Values)
        values[std::size_t(index)] = value;
    std::vector<double> rms;
    const bool finite = soak::PlayFresh(entry, values, soak::kLongFreshSeconds, 1, rms);
    std::ostringstream levels;
    for (double r : rms)
        levels << ' ' << std::lround(20.0 * std::log10(std::max(r, 1e-12)));
    EXPECT_TRUE(finite);
    EXPECT_FALSE(soak::KeepsGrowing(rms)) << "RMS by second (dBFS):" << levels.str();
    // Level, not a runaway that the unit's guard cuts off again and again: over the last ten
    // seconds the quietest second is within 6 dB of the loudest.
    const auto [quietest, loudest] = std::minmax_element(rms.end() - 10, rms.end());
    EXPECT_LT(*loudest, 2.0 * *quietest) << "RMS by second (dBFS):" << levels.str();
}

INSTANTIATE_TEST_SUITE_P(Soaks, LoudSettings, ::testing::Range(0, int(loudSettings().size())),
                         loudName);

// Level curves in dBFS, one value a second, as the judgement of a fresh instance sees them.
std::vector<double> levelCurve(int seconds, const std::function<double(int)>& dbfs) {
    std::vector<double> rms(static_cast<std::size_t>(seconds));
    for (int s = 0; s < seconds; ++s)
        rms[std::size_t(s)] = std::pow(10.0, dbfs(s) / 20.0);
    return rms;
}

TEST(KeepsGrowing, TellsALoopAtItsCeilingFromARunaway) {
    // A slow build-up over 14 s to a ceiling of +48 dBFS, then level within 0.1 dB: the last
    // three seconds rising by a few hundredths is no growth.
    const auto settles = [](int s) { return s < 14 ? 6.0 + 3.0 * s : 48.0 + 0.01 * (s % 7); };
    EXPECT_FALSE(soak::KeepsGrowing(levelCurve(60, settles)));
    // Steady at +54 dBFS from the start.
    EXPECT_FALSE(soak::KeepsGrowing(levelCurve(12, [](int) { return 54.0; })));
    // Growth of 0.5 dB a second, for ever: 15 dB over the second half of a minute.
    EXPECT_TRUE(soak::KeepsGrowing(levelCurve(60, [](int s) { return 20.0 + 0.5 * s; })));
    // The same within 12 s, and a climb that doubles its level every two seconds.
    EXPECT_TRUE(soak::KeepsGrowing(levelCurve(12, [](int s) { return 38.0 + 1.5 * s; })));
    EXPECT_TRUE(soak::KeepsGrowing(levelCurve(12, [](int s) { return 20.0 + 3.0 * s; })));
    // Growth that stays below +40 dBFS is not a loud moment's.
    EXPECT_FALSE(soak::KeepsGrowing(levelCurve(60, [](int s) { return -20.0 + 0.5 * s; })));
}

} // namespace
} // namespace brindle::test
