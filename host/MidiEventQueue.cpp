#include "host/MidiEventQueue.h"

#include <cstring>

namespace brindle {

int TMidiEventQueue::Append(const vst::VstEvents& List) {
    int dropped = 0;
    // The list runs on past its declared two entries.
    const vst::VstEvent* const* table = &List.events[0];
    for (std::int32_t i = 0; i < List.numEvents; ++i) {
        const vst::VstEvent* event = table[i];
        if (!event || event->type != vst::kVstMidiType)
            continue;
        // The first 32 bytes of the event, whatever size the host gave it.
        vst::VstMidiEvent copy;
        std::memcpy(&copy, event, sizeof copy);
        dropped += Append(copy) ? 0 : 1;
    }
    return dropped;
}

bool TMidiEventQueue::Append(const vst::VstMidiEvent& Event) {
    if (Size >= kCapacity) {
        Dropped.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    Events[std::size_t(Size++)] = Event;
    return true;
}

void TMidiEventQueue::Clear() {
    Size = 0;
    SortChecked = 0;
}

bool TMidiEventQueue::Sorted() {
    for (; SortChecked + 1 < Size; ++SortChecked)
        if (Events[std::size_t(SortChecked)].deltaFrames >
            Events[std::size_t(SortChecked + 1)].deltaFrames)
            return false;
    return true;
}

} // namespace brindle
