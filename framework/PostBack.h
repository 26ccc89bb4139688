#pragma once
// The postback channel: the user-interface side posts a small record naming a target object,
// the function to run on it and a message with a few values, to be run later from the editor's
// idle call and event pump (a control's deferred repaint, the hint that hides after the event
// that asked for it). One channel serves every instance in the process; its pending records
// live in a fixed ring that drops (and counts) what does not fit. A target purges its records
// before it is destroyed, so no record is ever delivered to a destroyed object. The audio
// thread never posts: what it changes reaches the editor through the instance's own change
// marks (framework/ChangeMarks.h).

#include <cstdint>

namespace brindle {

struct TPostBackRecord;
// The function a record runs on the user-interface thread, with the target object and a copy
// of the record.
using TPostBackMethod = void (*)(void* Object, const TPostBackRecord& Record);

struct TPostBackRecord {
    TPostBackMethod Method = nullptr;
    void* Object = nullptr;
    std::int32_t Message = 0;
    float Value = 0.0f;
    std::int32_t FirstInt = 0;
    std::int32_t SecondInt = 0;
};

class TPostBack {
public:
    // Queues a call; does not wait for delivery. Ignored once the channel closes, dropped (and
    // counted) when the ring is full. Off the audio thread.
    static void Post(void* Object, TPostBackMethod Method, std::int32_t Message, float Value = 0,
                     std::int32_t FirstInt = 0, std::int32_t SecondInt = 0);
    // Drops every pending record addressed to Object. Any thread.
    static void Purge(const void* Object);
    // Drops every pending record. Any thread.
    static void ClearAll();
    // Runs the records pending when the call starts, oldest first, each after it has left the
    // list (so a target may post again, and a record purged meanwhile is never run). Answers
    // the number delivered. User-interface thread.
    static int Deliver();
    static int PendingCount();
    // Records dropped because the ring was full, since the process started.
    static long DroppedCount();
    static int PendingCountFor(const void* Object);
};

} // namespace brindle
