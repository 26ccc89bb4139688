#include "framework/ParamChangeQueue.h"

#include <algorithm>

namespace brindle {

void TParamChangeQueue::Resize(int NewCount) {
    Count = std::max(NewCount, 0);
    Queued = std::make_unique<std::atomic<bool>[]>(std::size_t(Count));
    Ring = std::make_unique<std::atomic<std::int32_t>[]>(std::size_t(Count));
    for (int i = 0; i < Count; ++i) {
        Queued[std::size_t(i)].store(false);
        Ring[std::size_t(i)].store(-1);
    }
    Tail.store(0);
    Head = 0;
}

void TParamChangeQueue::Push(int Index) noexcept {
    if (Index < 0 || Index >= Count)
        return;
    if (Queued[std::size_t(Index)].exchange(true, std::memory_order_acq_rel))
        return; // already waiting: the block reads the value stored last
    // Every index holds at most one place, so fewer than Count places are ever taken and unread:
    // the place taken here is free.
    const std::uint64_t place = Tail.fetch_add(1, std::memory_order_acq_rel);
    Ring[std::size_t(place % std::uint64_t(Count))].store(Index, std::memory_order_release);
}

int TParamChangeQueue::Pop() noexcept {
    if (Count == 0 || Head == Tail.load(std::memory_order_acquire))
        return -1;
    std::atomic<std::int32_t>& cell = Ring[std::size_t(Head % std::uint64_t(Count))];
    const std::int32_t index = cell.load(std::memory_order_acquire);
    if (index < 0)
        return -1; // a writer took this place and has not filled it yet: next block
    cell.store(-1, std::memory_order_relaxed);
    ++Head;
    // Cleared before the value is read, so a write from now on queues the index again; the
    // exchange also makes every value stored before it visible here.
    Queued[std::size_t(index)].exchange(false, std::memory_order_acq_rel);
    return index;
}

bool TParamChangeQueue::Empty() const noexcept {
    return Head == Tail.load(std::memory_order_acquire);
}

} // namespace brindle
