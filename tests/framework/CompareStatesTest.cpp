// A/B compare on its own: switching and copying between the values shown and the other state,
// and the stored block: written and read back, absent (an older chunk), cut short at every byte,
// and with values a reader must not trust.

#include "framework/CompareStates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace brindle {
namespace {

const std::vector<float> kLive = {0.1f, 0.2f, 0.3f};
const std::vector<float> kOther = {0.9f, 0.8f, 0.7f};

TEST(CompareStates, SwitchingShowsTheOtherStateAndKeepsTheShownOne) {
    // B never stored: it starts as the values shown.
    TCompareResult toB = SwitchCompare(TCompareState{}, 1, kLive);
    EXPECT_EQ(toB.Shown, kLive);
    EXPECT_EQ(toB.State.Active, 1);
    EXPECT_EQ(toB.State.Stored[0], kLive);
    EXPECT_TRUE(toB.State.Stored[1].empty());

    // The user changes B; back to A shows A's values and keeps B's.
    TCompareResult toA = SwitchCompare(toB.State, 0, kOther);
    EXPECT_EQ(toA.Shown, kLive);
    EXPECT_EQ(toA.State.Active, 0);
    EXPECT_EQ(toA.State.Stored[1], kOther);
    EXPECT_TRUE(toA.State.Stored[0].empty());

    // Switching to the state shown, or to no state, changes nothing.
    for (const int target : {0, -1, 2}) {
        const TCompareResult same = SwitchCompare(toA.State, target, kLive);
        EXPECT_TRUE(same.Shown.empty()) << target;
        EXPECT_EQ(same.State, toA.State) << target;
    }
}

TEST(CompareStates, CopyingIntoTheHiddenStateStoresIntoTheShownOneShows) {
    TCompareState showingA;
    showingA.Stored[1] = kOther;
    struct TCase {
        int From, To;
        std::vector<float> Shown, StoredB;
    };
    const TCase cases[] = {
        {0, 1, {}, kLive},      // A (shown) to B: B takes the values shown
        {1, 0, kOther, kOther}, // B to A (shown): the values show B's, B stays
        {0, 0, {}, kOther},     // nothing to copy
    };
    for (const TCase& c : cases) {
        const TCompareResult result = CopyCompare(showingA, c.From, c.To, kLive);
        EXPECT_EQ(result.Shown, c.Shown) << c.From << c.To;
        EXPECT_EQ(result.State.Active, 0);
        EXPECT_EQ(result.State.Stored[1], c.StoredB) << c.From << c.To;
    }
}

std::vector<std::uint8_t> Block(const TCompareState& State, const std::vector<float>& Live) {
    std::vector<std::uint8_t> bytes;
    TByteWriter out(bytes);
    WriteCompareBlock(out, State, Live);
    return bytes;
}

TEST(CompareStates, TheBlockReadsBackBothStates) {
    TCompareState showingB;
    showingB.Active = 1;
    showingB.Stored[0] = kOther;
    std::vector<std::uint8_t> bytes = Block(showingB, kLive);
    bytes.push_back(0x42); // whatever follows stays for its own reader
    TByteReader in(bytes);
    const TCompareRead read = ReadCompareBlock(in, kLive.size());
    ASSERT_TRUE(read.Present);
    ASSERT_TRUE(read.State.has_value()) << read.Error;
    EXPECT_EQ(read.State->Active, 1);
    EXPECT_EQ(read.State->Stored[0], kOther);
    EXPECT_TRUE(read.State->Stored[1].empty());
    EXPECT_EQ(in.Remaining(), 1u);

    // A reader with fewer parameters keeps the first ones.
    TByteReader shorter(bytes);
    const TCompareRead fewer = ReadCompareBlock(shorter, 2);
    ASSERT_TRUE(fewer.State.has_value());
    EXPECT_EQ(fewer.State->Stored[0], (std::vector<float>{0.9f, 0.8f}));
}

TEST(CompareStates, AnAbsentBlockLeavesTheReaderWhereItWas) {
    const std::vector<std::uint8_t> other = {'G', 'F', 'X', 'i', 1, 0};
    TByteReader in(other);
    const TCompareRead read = ReadCompareBlock(in, 3);
    EXPECT_FALSE(read.Present);
    EXPECT_FALSE(read.State.has_value());
    EXPECT_TRUE(read.Error.empty());
    EXPECT_EQ(in.Position(), 0u);
    TByteReader empty(std::span<const std::uint8_t>{});
    EXPECT_FALSE(ReadCompareBlock(empty, 3).Present);
}

TEST(CompareStates, ABlockCutShortAnywhereIsRefusedWithAReason) {
    const std::vector<std::uint8_t> bytes = Block(TCompareState{}, kLive);
    for (std::size_t size = 4; size < bytes.size(); ++size) {
        const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + long(size));
        TByteReader in(cut);
        const TCompareRead read = ReadCompareBlock(in, kLive.size());
        EXPECT_TRUE(read.Present) << size;
        EXPECT_FALSE(read.State.has_value()) << size;
        EXPECT_FALSE(read.Error.empty()) << size;
        EXPECT_TRUE(in.AtEnd()) << size;
    }
}

TEST(CompareStates, UntrustedFieldsAreRefusedOrClamped) {
    std::vector<std::uint8_t> bytes = Block(TCompareState{}, kLive);
    // Layout: magic 4, length 4, version 2, shown state 1, count 4, then the floats.
    struct TCase {
        std::size_t Offset;
        std::uint8_t Byte;
    };
    const TCase refused[] = {{8, 2}, {10, 2}, {11, 4}, {14, 0x80}};
    for (const TCase& c : refused) {
        std::vector<std::uint8_t> bad = bytes;
        bad[c.Offset] = c.Byte;
        TByteReader in(bad);
        const TCompareRead read = ReadCompareBlock(in, kLive.size());
        EXPECT_FALSE(read.State.has_value()) << c.Offset;
        EXPECT_FALSE(read.Error.empty()) << c.Offset;
    }
    // Not-a-number and out-of-range values of the hidden state come back within 0..1.
    TCompareState showingA;
    showingA.Stored[1] = {std::numeric_limits<float>::quiet_NaN(), 2.0f, -1.0f};
    const std::vector<std::uint8_t> wild = Block(showingA, kLive);
    TByteReader in(wild);
    const TCompareRead read = ReadCompareBlock(in, kLive.size());
    ASSERT_TRUE(read.State.has_value());
    EXPECT_EQ(read.State->Stored[1], (std::vector<float>{0.0f, 1.0f, 0.0f}));
}

} // namespace
} // namespace brindle
