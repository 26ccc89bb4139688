#pragma once
// A postback target for tests: it records what it receives and can post again from its handler;
// destroying it purges its records.

#include "framework/PostBack.h"

#include <vector>

namespace brindle {

// A target that records what it receives; destroying it purges its records.
struct TTarget {
    std::vector<TPostBackRecord> Received;
    int RepostsLeft = 0;

    ~TTarget() { TPostBack::Purge(this); }

    static void Handle(void* Object, const TPostBackRecord& Record) {
        auto* target = static_cast<TTarget*>(Object);
        target->Received.push_back(Record);
        if (target->RepostsLeft > 0) {
            --target->RepostsLeft;
            TPostBack::Post(target, &Handle, Record.Message + 1);
        }
    }
    void Post(int Message, float Value = 0, int First = 0, int Second = 0) {
        TPostBack::Post(this, &Handle, Message, Value, First, Second);
    }
};

} // namespace brindle
