#include "framework/PostBack.h"

#include <algorithm>
#include <array>
#include <mutex>

namespace brindle {
namespace {

// A fixed ring of pending records: posting never allocates, and a full ring drops the new
// record and counts it (a repaint asked for twice is asked for once anyway).
struct TChannel {
    static constexpr std::size_t kCapacity = 4096;
    std::mutex Mutex;
    std::array<TPostBackRecord, kCapacity> Ring{};
    std::size_t Head = 0, Count = 0;
    long Dropped = 0;
    bool Closing = false;

    TPostBackRecord& At(std::size_t i) { return Ring[(Head + i) % kCapacity]; }
    void PushBack(const TPostBackRecord& Record) {
        if (Count == kCapacity) {
            ++Dropped;
            return;
        }
        At(Count++) = Record;
    }
    TPostBackRecord PopFront() {
        TPostBackRecord record = Ring[Head];
        Head = (Head + 1) % kCapacity;
        --Count;
        return record;
    }
    // Keeps the records Keep answers true for, in order.
    template <class F> void KeepIf(F&& Keep) {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < Count; ++i)
            if (Keep(At(i)))
                At(kept++) = At(i);
        Count = kept;
    }
    void Clear() { Head = Count = 0; }

    // Module shut-down: nothing more is posted and nothing pending survives.
    ~TChannel() {
        std::lock_guard lock(Mutex);
        Closing = true;
        Clear();
    }
};

TChannel& Channel() {
    static TChannel channel;
    return channel;
}

} // namespace

void TPostBack::Post(void* Object, TPostBackMethod Method, std::int32_t Message, float Value,
                     std::int32_t FirstInt, std::int32_t SecondInt) {
    if (!Method)
        return;
    TChannel& channel = Channel();
    std::lock_guard lock(channel.Mutex);
    if (channel.Closing)
        return;
    channel.PushBack({Method, Object, Message, Value, FirstInt, SecondInt});
}

void TPostBack::Purge(const void* Object) {
    TChannel& channel = Channel();
    std::lock_guard lock(channel.Mutex);
    channel.KeepIf([Object](const TPostBackRecord& Record) { return Record.Object != Object; });
}

void TPostBack::ClearAll() {
    TChannel& channel = Channel();
    std::lock_guard lock(channel.Mutex);
    channel.Clear();
}

int TPostBack::Deliver() {
    TChannel& channel = Channel();
    std::size_t budget = 0;
    {
        std::lock_guard lock(channel.Mutex);
        budget = channel.Count;
    }
    int delivered = 0;
    // Records posted by the targets themselves wait for the next delivery.
    for (; budget > 0; --budget) {
        TPostBackRecord record;
        {
            std::lock_guard lock(channel.Mutex);
            if (channel.Count == 0)
                break;
            record = channel.PopFront();
        }
        record.Method(record.Object, record);
        ++delivered;
    }
    return delivered;
}

int TPostBack::PendingCount() {
    TChannel& channel = Channel();
    std::lock_guard lock(channel.Mutex);
    return int(channel.Count);
}

int TPostBack::PendingCountFor(const void* Object) {
    TChannel& channel = Channel();
    std::lock_guard lock(channel.Mutex);
    int n = 0;
    for (std::size_t i = 0; i < channel.Count; ++i)
        n += channel.At(i).Object == Object;
    return n;
}

long TPostBack::DroppedCount() {
    TChannel& channel = Channel();
    std::lock_guard lock(channel.Mutex);
    return channel.Dropped;
}

} // namespace brindle
