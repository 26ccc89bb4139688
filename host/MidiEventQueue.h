#pragma once
// The MIDI events a host hands over with effProcessEvents, kept until the next audio block
// feeds them sub-block by sub-block. Fixed capacity: appending never allocates, and events
// beyond the capacity are dropped and counted.

#include "host/AEffect.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace brindle {

class TMidiEventQueue {
public:
    // Events held between two blocks: eight per frame of the largest block hosts commonly use
    // (1024 frames), enough for a 14-bit controller pair on every frame of a 4096-frame block.
    static constexpr int kCapacity = 8192;

    // Appends copies of the MIDI events of the list in list order; other event types are
    // ignored. Answers the events dropped because the queue was full.
    int Append(const vst::VstEvents& Events);
    // Appends one event (its first 32 bytes). False when the queue is full.
    bool Append(const vst::VstMidiEvent& Event);
    void Clear();

    int Count() const { return Size; }
    const vst::VstMidiEvent& operator[](int Index) const { return Events[std::size_t(Index)]; }
    // True when the events are in ascending deltaFrames order (checked once after changes).
    bool Sorted();
    // Events dropped because the queue was full, since the instance was created.
    std::uint64_t DroppedCount() const { return Dropped.load(std::memory_order_relaxed); }

private:
    std::array<vst::VstMidiEvent, kCapacity> Events{};
    int Size = 0;
    int SortChecked = 0; // events known to be in order
    std::atomic<std::uint64_t> Dropped{0};
};

} // namespace brindle
