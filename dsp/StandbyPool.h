#pragma once
// Fresh members kept ready, one per key, for exchanges on the audio thread, and the members
// those exchanges put aside. The audio thread takes and retires without allocating, freeing or
// waiting; a host thread refills and frees. The places are atomic, so the two sides need no
// common lock; refills are serialised by the owner (the instance's upkeep lock).

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>

namespace brindle {

template <class T, std::size_t Keys, std::size_t RetiredCapacity = 8> class TStandbyPool {
public:
    TStandbyPool() = default;
    TStandbyPool(const TStandbyPool&) = delete;
    TStandbyPool& operator=(const TStandbyPool&) = delete;
    ~TStandbyPool() {
        Clear();
        FreeRetired();
    }

    // The ready member for Key, or null when none is ready. Audio thread.
    std::unique_ptr<T> Take(std::size_t Key) noexcept {
        return std::unique_ptr<T>(Ready[Key].exchange(nullptr, std::memory_order_acq_rel));
    }
    // Puts Old back as the ready member of Key when that place is empty (the owner makes it as
    // good as new before using it again), else keeps it for the next refill to free. Taking and
    // giving back so, an owner that exchanges one member at a time never finds its pool dry
    // once it was filled. Audio thread.
    void GiveBack(std::size_t Key, std::unique_ptr<T> Old) noexcept {
        T* empty = nullptr;
        if (Ready[Key].compare_exchange_strong(empty, Old.get(), std::memory_order_acq_rel)) {
            Old.release();
            return;
        }
        Retire(std::move(Old));
    }
    // Keeps Old for the next refill to free; only when every place is taken is it freed here.
    // Audio thread.
    void Retire(std::unique_ptr<T> Old) noexcept {
        for (auto& place : Retired) {
            T* empty = nullptr;
            if (place.compare_exchange_strong(empty, Old.get(), std::memory_order_acq_rel)) {
                Old.release();
                return;
            }
        }
    }
    // Frees the retired members and makes one with Make(key) for every key without one.
    template <class F> void Refill(F&& Make) {
        Wanted = true;
        FreeRetired();
        for (std::size_t key = 0; key < Keys; ++key) {
            if (Ready[key].load(std::memory_order_acquire))
                continue;
            std::unique_ptr<T> member = Make(int(key));
            T* empty = nullptr;
            if (Ready[key].compare_exchange_strong(empty, member.get(), std::memory_order_acq_rel))
                member.release();
        }
    }
    // Frees every ready member (they were made for a setting that no longer holds).
    void Clear() {
        for (auto& ready : Ready)
            delete ready.exchange(nullptr, std::memory_order_acq_rel);
    }
    // Whether Refill was ever called: the owner keeps the pool filled from then on.
    bool IsWanted() const { return Wanted; }
    std::size_t Count() const {
        std::size_t n = 0;
        for (const auto& ready : Ready)
            n += ready.load(std::memory_order_acquire) != nullptr;
        return n;
    }

private:
    void FreeRetired() {
        for (auto& place : Retired)
            delete place.exchange(nullptr, std::memory_order_acq_rel);
    }

    std::array<std::atomic<T*>, Keys> Ready{};
    std::array<std::atomic<T*>, RetiredCapacity> Retired{};
    bool Wanted = false;
};

} // namespace brindle
