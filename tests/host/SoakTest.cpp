// The bounded soak: three seeded sessions of the heavy rack (soak/SoakSession.h) through
// brindle.so, with random parameter changes before every call, program changes, chunk round
// trips and host blocks of 1 to 4096 frames. Every output sample is finite, and the settings of
// every loud moment met on the way neither go non-finite nor keep growing in a fresh instance.
// A session takes a few seconds even under the sanitizers. scripts/soak runs the same sessions
// for as long as wanted, from a release tree.

#include "host/PluginHarness.h"
#include "soak/SoakSession.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace brindle::test
