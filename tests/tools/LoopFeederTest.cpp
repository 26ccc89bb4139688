// The loop feeder of `brindle edit --audio` against a fake plug-in: what reaches the plug-in
// (the loop, wrapping, in blocks no longer than asked), what reaches the device (the plug-in's
// output, interleaved), and how the device's call sizes split the work.

#include "tools/brindle/LoopFeeder.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace brindle::cli {
namespace {

// Outputs left * 10 on the left and right * 100 + the block's number on the right, and keeps
// every block's length and inputs.
struct TFakePlugin {
    std::vector<int> Blocks;
    std::vector<float> SeenLeft, SeenRight;

    static void Process(void* Context, float** In, float** Out, std::int32_t Frames) {
        auto& self = *static_cast<TFakePlugin*>(Context);
        for (int i = 0; i < Frames; ++i) {
            self.SeenLeft.push_back(In[0][i]);
            self.SeenRight.push_back(In[1][i]);
            Out[0][i] = In[0][i] * 10.0f;
            Out[1][i] = In[1][i] * 100.0f + float(self.Blocks.size());
        }
        self.Blocks.push_back(Frames);
    }
};

// Frames 1..5 on the left, -1..-5 on the right.
std::vector<float> FiveFrames() {
    std::vector<float> loop;
    for (int i = 1; i <= 5; ++i) {
        loop.push_back(float(i));
        loop.push_back(float(-i));
    }
    return loop;
}

TEST(LoopFeeder, PlaysTheLoopThroughThePluginInBlocksAndInterleavesItsOutput) {
    TFakePlugin plugin;
    TLoopFeeder feeder(FiveFrames(), 2, 3, &TFakePlugin::Process, &plugin);
    std::vector<float> out(2 * 12, -999.0f);
    feeder.Fill(out.data(), 12);
    EXPECT_EQ(plugin.Blocks, (std::vector<int>{3, 3, 3, 3}));
    const std::vector<float> left{1, 2, 3, 4, 5, 1, 2, 3, 4, 5, 1, 2};
    EXPECT_EQ(plugin.SeenLeft, left);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(plugin.SeenRight[std::size_t(i)], -left[std::size_t(i)]) << i;
        EXPECT_EQ(out[std::size_t(2 * i)], left[std::size_t(i)] * 10.0f) << i;
        EXPECT_EQ(out[std::size_t(2 * i + 1)], -left[std::size_t(i)] * 100.0f + float(i / 3)) << i;
    }
    EXPECT_EQ(feeder.Position(), 2);
}

TEST(LoopFeeder, TheDevicesCallSizesDoNotChangeWhatPlays) {
    const std::vector<std::vector<int>> splits = {
        {23}, {1, 1, 1, 20}, {7, 7, 7, 2}, {4, 19}, {5, 5, 5, 5, 3}};
    std::vector<float> expected;
    for (const std::vector<int>& split : splits) {
        TFakePlugin plugin;
        TLoopFeeder feeder(FiveFrames(), 2, 4, &TFakePlugin::Process, &plugin);
        std::vector<float> out;
        for (const int frames : split) {
            std::vector<float> part(std::size_t(2 * frames));
            feeder.Fill(part.data(), frames);
            out.insert(out.end(), part.begin(), part.end());
        }
        for (const int block : plugin.Blocks)
            EXPECT_LE(block, 4);
        EXPECT_EQ(std::accumulate(plugin.Blocks.begin(), plugin.Blocks.end(), 0), 23);
        // The left side carries no block numbers: it is the same for every split.
        std::vector<float> left;
        for (std::size_t i = 0; i < out.size(); i += 2)
            left.push_back(out[i]);
        if (expected.empty())
            expected = left;
        EXPECT_EQ(left, expected) << split.size();
    }
}

TEST(LoopFeeder, ChannelCountsOfTheInput) {
    const struct {
        int Channels;
        std::vector<float> Interleaved;
        std::vector<float> Left, Right;
    } cases[] = {
        {1, {0.5f, 0.25f}, {0.5f, 0.25f, 0.5f}, {0.5f, 0.25f, 0.5f}},
        {4, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 5, 1}, {2, 6, 2}},
        {2, {}, {0, 0, 0}, {0, 0, 0}}, // nothing to play: silence into the plug-in
    };
    for (const auto& c : cases) {
        TFakePlugin plugin;
        TLoopFeeder feeder(c.Interleaved, c.Channels, 64, &TFakePlugin::Process, &plugin);
        std::vector<float> out(6);
        feeder.Fill(out.data(), 3);
        EXPECT_EQ(plugin.SeenLeft, c.Left) << c.Channels;
        EXPECT_EQ(plugin.SeenRight, c.Right) << c.Channels;
    }
}

} // namespace
} // namespace brindle::cli
