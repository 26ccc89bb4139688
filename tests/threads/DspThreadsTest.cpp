// DSP building blocks shared between threads: a filter slot whose type a parameter thread
// exchanges while the audio thread processes, and wave tables several threads ask for at once.

#include "dsp/FilterTestUtil.h"

#include "dsp/MultiFilter.h"
#include "dsp/WaveTables.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <vector>

namespace brindle::test {
namespace {

// An audio thread processes blocks through the slot, holding a lock around each block as the
// engine does with its instance lock, while a parameter thread keeps exchanging the type under
// the same lock, as the engine's parameter path does.
TEST(MultiFilterThreads, TypeExchangesRaceProcessingSafely) {
    TDSPRateInfo info = MakeRateInfo(48000, 48);
    TDSPMultiFilter slot;
    slot.SetRateInfo(&info);
    std::recursive_mutex lock;
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        std::mt19937 generator(3);
        std::uniform_real_distribution<double> noise(-1.0, 1.0);
        std::vector<double> block(48);
        while (!stop) {
            for (double& x : block)
                x = noise(generator);
            {
                std::lock_guard<std::recursive_mutex> guard(lock);
                slot.ProcessBlock(block.data());
            }
            for (double y : block)
                ASSERT_TRUE(std::isfinite(y));
            ++blocks;
        }
    });
    std::mt19937 generator(5);
    std::uniform_int_distribution<int> type(0, 50);
    for (int i = 0; i < 1500; ++i) {
        {
            std::lock_guard<std::recursive_mutex> guard(lock);
            slot.SetType(type(generator));
        }
        if (i % 100 == 0)
            std::this_thread::yield();
    }
    while (blocks < 200)
        std::this_thread::yield();
    stop = true;
    audio.join();
    EXPECT_TRUE(slot.Ready);
    EXPECT_NE(slot.Filter(), nullptr);
}

TEST(WaveTable, ConcurrentFirstRequestsGetOneTable) {
    std::vector<const double*> seen(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&seen, t] {
            int size = 0;
            seen[std::size_t(t)] = WaveTable(99, size);
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(std::set<const double*>(seen.begin(), seen.end()).size(), 1u);
}

} // namespace
} // namespace brindle::test
