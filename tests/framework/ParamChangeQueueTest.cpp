// The queue of parameter changes that arrive while a block runs: each index waits once, in the
// order it was first queued.

#include "framework/ParamChangeQueue.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace brindle::test
