#include "framework/PostBack.h"

#include <algorithm>
#include <deque>
#include <mutex>

namespace brindle {
namespace {

struct TChannel {
    std::mutex Mutex;
    std::deque<TPostBackRecord> Pending;
    bool Closing = false;

    // Module shut-down: nothing more is posted and nothing pending survives.
    ~TChannel() {
        std::lock_guard lock(Mutex);
        Closing = true;
        Pending.clear();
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
    channel.Pending.push_back({Method, Object, Message, Value, FirstInt, SecondInt});
}

void TPostBack::Purge(const void* Object) {
    TChannel& channel = Channel();
    std::lock_guard lock(channel.Mutex);
    std::erase_if(channel.Pending,
                  [Object](const TPostBackRecord& Record) { return Record.Object == Object; });
}

void TPostBack::ClearAll() {
    TChannel& channel = Channel();
    std::lock_guard lock(channel.Mutex);
    channel.Pending.clear();
}

int TPostBack::Deliver() {
    TChannel& channel = Channel();
    std::size_t budget = 0;
    {
        std::lock_guard lock(channel.Mutex);
        budget = channel.Pending.size();
    }
    int delivered = 0;
    // Records posted by the targets themselves wait for the next delivery.
    for (; budget > 0; --budget) {
        TPostBackRecord record;
        {
            std::lock_guard lock(channel.Mutex);
            if (channel.Pending.empty())
                break;
            record = channel.Pending.front();
            channel.Pending.pop_front();
        }
        record.Method(record.Object, record);
        ++delivered;
    }
    return delivered;
}

int TPostBack::PendingCount() {
    TChannel& channel = Channel();
    std::lock_guard lock(channel.Mutex);
    return int(channel.Pending.size());
}

int TPostBack::PendingCountFor(const void* Object) {
    TChannel& channel = Channel();
    std::lock_guard lock(channel.Mutex);
    return int(std::count_if(channel.Pending.begin(), channel.Pending.end(),
                             [Object](const TPostBackRecord& R) { return R.Object == Object; }));
}

} // namespace brindle
