#pragma once
// What changed since the user-interface thread last looked: one bit per parameter and a flag
// for "everything" (a program, a bank, a map), set by any thread and read and cleared by the
// user-interface thread at idle. Fixed size and lock-free: the audio thread marks without the
// heap or a lock, repeats of one change coalesce into one bit, and nothing grows however long
// nobody reads (an editor closed, a host whose idle calls stall).

#include <array>
#include <atomic>
#include <bit>
#include <cstdint>

namespace brindle {

class TChangeMarks {
public:
    static constexpr int kMaxParams = 512;

    // Marks parameter Index (ignored outside 0..kMaxParams-1). Any thread.
    void Mark(int Index) noexcept {
        if (Index < 0 || Index >= kMaxParams)
            return;
        Words[std::size_t(Index) / 64].fetch_or(std::uint64_t(1) << (Index % 64),
                                                std::memory_order_release);
    }
    // Marks everything. Any thread.
    void MarkAll() noexcept { All.store(true, std::memory_order_release); }

    // Clears the marks and runs EachParam(index) for every parameter marked, in index order;
    // answers whether everything was marked. User-interface thread.
    template <class F> bool Take(F&& EachParam) {
        const bool all = All.exchange(false, std::memory_order_acq_rel);
        for (std::size_t w = 0; w < Words.size(); ++w) {
            std::uint64_t bits = Words[w].exchange(0, std::memory_order_acq_rel);
            while (bits) {
                const int bit = std::countr_zero(bits);
                bits &= bits - 1;
                EachParam(int(w) * 64 + bit);
            }
        }
        return all;
    }
    // Whether anything is marked. Any thread.
    bool Any() const noexcept {
        if (All.load(std::memory_order_acquire))
            return true;
        for (const auto& word : Words)
            if (word.load(std::memory_order_acquire))
                return true;
        return false;
    }

private:
    std::array<std::atomic<std::uint64_t>, kMaxParams / 64> Words{};
    std::atomic<bool> All{false};
};

} // namespace brindle
