// The postback channel: delivery order and values, purging, clearing, re-posting from a target,
// and two instances sharing the channel.

#include "framework/PostBackTarget.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace brindle {
namespace {

// The channel is static state shared by the whole process. Clearing it before and after each test
// stops records left by one test from reaching targets in another.
class PostBackTest : public ::testing::Test {
protected:
    void SetUp() override { TPostBack::ClearAll(); }
    void TearDown() override { TPostBack::ClearAll(); }
};

TEST_F(PostBackTest, DeliversRecordsInOrderWithTheirValues) {
    TTarget target;
    // Post only queues the record. Deliver then runs the handlers in posting order, passes the
    // object, message, value and both ints unchanged, and returns how many it ran. A second
    // Deliver finds nothing.
    target.Post(1000, 1.0f, 7, -3);
    target.Post(1001, 0.25f);
    EXPECT_TRUE(target.Received.empty()); // nothing runs on the posting call
    EXPECT_EQ(TPostBack::Deliver(), 2);
    ASSERT_EQ(target.Received.size(), 2u);
    const TPostBackRecord& first = target.Received[0];
    EXPECT_EQ(first.Object, &target);
    EXPECT_EQ(first.Message, 1000);
    EXPECT_EQ(first.Value, 1.0f);
    EXPECT_EQ(first.FirstInt, 7);
    EXPECT_EQ(first.SecondInt, -3);
    EXPECT_EQ(target.Received[1].Message, 1001);
    EXPECT_EQ(TPostBack::Deliver(), 0);
}

TEST_F(PostBackTest, RecordsOfADestroyedTargetAreNeverDelivered) {
    auto doomed = std::make_unique<TTarget>();
    doomed->Post(1000);
    doomed->Post(1001);
    // The TTarget destructor purges its own records, so the pending count is already 0 before any
    // delivery.
    doomed.reset(); // under AddressSanitizer a delivery now would be a use after free
    EXPECT_EQ(TPostBack::PendingCount(), 0);
    EXPECT_EQ(TPostBack::Deliver(), 0);
}

TEST_F(PostBackTest, TwoInstancesShareTheChannelAndPurgeOnlyTheirOwn) {
    TTarget first, second;
    first.Post(10001, 5.0f);
    second.Post(10001, 6.0f);
    first.Post(10010);
    second.Post(10010);
    // Purge removes only the records of the given object. The second target's records keep their
    // order, so its first value is 6.
    TPostBack::Purge(&first);
    EXPECT_EQ(TPostBack::PendingCountFor(&first), 0);
    EXPECT_EQ(TPostBack::PendingCountFor(&second), 2);
    TPostBack::Deliver();
    EXPECT_TRUE(first.Received.empty());
    ASSERT_EQ(second.Received.size(), 2u);
    EXPECT_EQ(second.Received[0].Value, 6.0f);
}

TEST_F(PostBackTest, ATargetMayPostAgainForTheNextDelivery) {
    TTarget target;
    target.RepostsLeft = 1;
    target.Post(1);
    // A record posted from inside a handler is not delivered by the same Deliver call but waits
    // for the next one. This way a target that keeps re-posting cannot loop within a single
    // delivery.
    EXPECT_EQ(TPostBack::Deliver(), 1); // the re-posted record waits
    EXPECT_EQ(TPostBack::PendingCount(), 1);
    EXPECT_EQ(TPostBack::Deliver(), 1);
    ASSERT_EQ(target.Received.size(), 2u);
    EXPECT_EQ(target.Received[1].Message, 2);
}

TEST_F(PostBackTest, ClearAllDropsEverything) {
    TTarget a, b;
    a.Post(1);
    b.Post(2);
    TPostBack::ClearAll();
    EXPECT_EQ(TPostBack::Deliver(), 0);
    EXPECT_TRUE(a.Received.empty() && b.Received.empty());
}

// The ring holds fewer than 5000 records. Posts that do not fit are dropped and counted.
// DroppedCount is cumulative, so it is measured as a difference. The kept records are the earliest
// ones, and each carries its posting index as its value.
TEST_F(PostBackTest, AFullRingDropsAndCountsWhatDoesNotFit) {
    TTarget target;
    const long droppedBefore = TPostBack::DroppedCount();
    constexpr int kPosted = 5000;
    for (int i = 0; i < kPosted; ++i)
        target.Post(0, float(i));
    const int kept = TPostBack::PendingCount();
    EXPECT_LT(kept, kPosted);
    EXPECT_EQ(kept + (TPostBack::DroppedCount() - droppedBefore), kPosted);
    EXPECT_EQ(TPostBack::Deliver(), kept);
    // The oldest records are the ones kept, in order.
    ASSERT_EQ(int(target.Received.size()), kept);
    for (int i = 0; i < kept; ++i)
        EXPECT_EQ(target.Received[std::size_t(i)].Value, float(i));
}

} // namespace
} // namespace brindle
