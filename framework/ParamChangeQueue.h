#pragma once
// Parameter changes that reach an instance while its audio block runs. The writer stores the new
// value and queues the parameter's index here instead of waiting for the block; the next block
// applies the queued indices at its start, in the order they were first queued, each with the
// value stored last. An index is queued at most once at a time, so a queue of one place per
// parameter never overflows, and queueing never allocates or blocks.
//
// Threads: Push from any number of host and user-interface threads; Drain from the audio thread
// only (the block start, under the instance lock). Resize off the audio thread, with no Push or
// Drain running.

#include <atomic>
#include <cstdint>
#include <memory>

namespace brindle {

class TParamChangeQueue {
public:
    // Room for Count parameters, all unqueued.
    void Resize(int Count);
    int Capacity() const { return Count; }

    // Queues Index unless it is queued already; indices outside 0..Count-1 are ignored.
    void Push(int Index) noexcept;
    // Takes every index queued so far, oldest first, and hands it to Apply. An index queued while
    // Drain runs is either taken now or left for the next Drain.
    template <class F> void Drain(F&& Apply) {
        for (int index; (index = Pop()) >= 0;)
            Apply(index);
    }
    bool Empty() const noexcept;

private:
    int Pop() noexcept;

    int Count = 0;
    std::unique_ptr<std::atomic<bool>[]> Queued;       // by parameter index
    std::unique_ptr<std::atomic<std::int32_t>[]> Ring; // queued indices, -1 where none yet
    std::atomic<std::uint64_t> Tail{0};                // next place a writer takes
    std::uint64_t Head = 0;                            // next place Drain reads
};

} // namespace brindle
