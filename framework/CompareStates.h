#pragma once
// A/B compare: two complete sets of the current program's values. The one shown lives in the
// parameters themselves; the other waits here until the user switches or copies. The controller
// map and the sub-preset slots are shared by both.
//
// Stored block, after the engine's block of the bank form (older readers stop before it):
// "ABcS", the length of the rest as u32, then version u16 (1), the state shown u8 (0 A, 1 B),
// count i32, count floats of A, count floats of B (normalised; the shown one as it is live).
// The length lets a reader skip a block it does not know; the reader checks every field and
// answers why it refused a block. User-interface and host threads, under the owner's lock.

#include "framework/ByteStream.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace brindle {

struct TCompareState {
    int Active = 0; // 0: A shown, 1: B shown
    // The values of each state; the shown one's entry is stale (the parameters hold it), an
    // empty entry was never stored (it stands for the values shown).
    std::array<std::vector<float>, 2> Stored;
    friend bool operator==(const TCompareState&, const TCompareState&) = default;
};

// The values the parameters take, and the compare state after, for one compare command.
struct TCompareResult {
    std::vector<float> Shown; // empty: the parameters keep their values
    TCompareState State;
};

inline constexpr const char* kCompareMagic = "ABcS";

// Switches to Target (0 A, 1 B), Live being the parameters' values now.
TCompareResult SwitchCompare(const TCompareState& State, int Target, std::span<const float> Live);
// "Copy A to B" (From 0, To 1) and "Copy B to A" (From 1, To 0).
TCompareResult CopyCompare(const TCompareState& State, int From, int To,
                           std::span<const float> Live);

void WriteCompareBlock(TByteWriter& Stream, const TCompareState& State,
                       std::span<const float> Live);

// What the reader found where the block may stand.
struct TCompareRead {
    bool Present = false;               // the magic was there (the reader stands after the block)
    std::optional<TCompareState> State; // the block as read, values clamped into 0..1
    std::string Error;                  // why a present block was refused
};
// Reads the block at the reader's position; an absent block leaves the position unchanged.
// Count is the number of parameters: a block with another count keeps the first ones and
// leaves the rest as the values shown.
TCompareRead ReadCompareBlock(TByteReader& Stream, std::size_t Count);

} // namespace brindle
