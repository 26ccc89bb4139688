// The queue of parameter changes that arrive while a block runs: each index waits once, in the
// order it was first queued, and writers on several threads lose none.

#include "framework/ParamChangeQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace brindle::test {
namespace {

std::vector<int> drain(TParamChangeQueue& queue) {
    std::vector<int> taken;
    queue.Drain([&](int index) { taken.push_back(index); });
    return taken;
}

TEST(ParamChangeQueue, IndicesComeOutOnceInTheOrderTheyWereFirstQueued) {
    TParamChangeQueue queue;
    queue.Resize(10);
    for (int index : {7, 2, 7, 9, 2, 0, -1, 10, 3})
        queue.Push(index);
    EXPECT_EQ(drain(queue), (std::vector<int>{7, 2, 9, 0, 3}));
    EXPECT_TRUE(drain(queue).empty());
    queue.Push(2); // taken indices can wait again
    EXPECT_EQ(drain(queue), (std::vector<int>{2}));
}

TEST(ParamChangeQueue, EveryIndexAtOnceFitsAndWrapsAround) {
    TParamChangeQueue queue;
    queue.Resize(5);
    for (int round = 0; round < 4; ++round) {
        for (int i = 0; i < 5; ++i)
            queue.Push((i + round) % 5);
        std::vector<int> expected;
        for (int i = 0; i < 5; ++i)
            expected.push_back((i + round) % 5);
        EXPECT_EQ(drain(queue), expected) << "round " << round;
    }
}

TEST(ParamChangeQueue, AnIndexWrittenWhileItIsAppliedComesOutAgain) {
    TParamChangeQueue queue;
    queue.Resize(4);
    queue.Push(1);
    queue.Push(3);
    std::vector<int> taken;
    queue.Drain([&](int index) {
        taken.push_back(index);
        if (index == 1 && taken.size() == 1)
            queue.Push(1); // written again while its first write is being applied
    });
    EXPECT_EQ(taken, (std::vector<int>{1, 3, 1}));
    EXPECT_TRUE(drain(queue).empty());
}

// Writers on three threads queue indices while a reader drains: every index comes out, and
// once everything is drained none is left marked as waiting.
TEST(ThreadsParamChangeQueue, WritersOnSeveralThreadsLoseNothing) {
    constexpr int kCount = 64;
    TParamChangeQueue queue;
    queue.Resize(kCount);
    std::atomic<int> writersDone{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < 3; ++w)
        writers.emplace_back([&, w] {
            for (int n = 0; n < 20000; ++n)
                queue.Push((n * 7 + w * 13) % kCount);
            ++writersDone;
        });
    std::vector<int> seen(kCount, 0);
    const auto count = [&](int index) { ++seen[std::size_t(index)]; };
    while (writersDone.load() < 3)
        queue.Drain(count);
    for (auto& writer : writers)
        writer.join();
    queue.Drain(count);
    for (int i = 0; i < kCount; ++i)
        EXPECT_GT(seen[std::size_t(i)], 0) << i;
    for (int i = 0; i < kCount; ++i)
        queue.Push(i);
    EXPECT_EQ(drain(queue).size(), std::size_t(kCount));
}

} // namespace
} // namespace brindle::test
