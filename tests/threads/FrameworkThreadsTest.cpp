// Framework hand-offs between threads: the parameter change queue with writers on several
// threads, and the postback channel fed by other threads while the interface thread delivers.

#include "framework/ParamChangeQueue.h"
#include "framework/PostBackTarget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace brindle {
namespace {

std::vector<int> drain(TParamChangeQueue& queue) {
    std::vector<int> taken;
    queue.Drain([&](int index) { taken.push_back(index); });
    return taken;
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

class PostBackThreads : public ::testing::Test {
protected:
    void SetUp() override { TPostBack::ClearAll(); }
    void TearDown() override { TPostBack::ClearAll(); }
};

TEST_F(PostBackThreads, OtherThreadsPostWhileTheInterfaceThreadDelivers) {
    TTarget target;
    constexpr int kThreads = 3, kPerThread = 2000;
    const long droppedBefore = TPostBack::DroppedCount();
    std::atomic<bool> go{false};
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            while (!go.load()) {
            }
            for (int i = 0; i < kPerThread; ++i)
                target.Post(t, float(i));
            ++finished;
        });
    go = true;
    int delivered = 0;
    while (finished.load() < kThreads || TPostBack::PendingCount() > 0)
        delivered += TPostBack::Deliver();
    for (std::thread& thread : threads)
        thread.join();
    // Every record is delivered or, when the ring was full, counted as dropped.
    EXPECT_EQ(int(target.Received.size()), delivered);
    EXPECT_EQ(delivered + (TPostBack::DroppedCount() - droppedBefore), kThreads * kPerThread);
    // Each thread's records arrive in the order it posted them.
    std::vector<float> last(kThreads, -1.0f);
    for (const TPostBackRecord& record : target.Received) {
        EXPECT_GT(record.Value, last[std::size_t(record.Message)]);
        last[std::size_t(record.Message)] = record.Value;
    }
}

} // namespace
} // namespace brindle
