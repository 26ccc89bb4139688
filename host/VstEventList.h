#pragma once
// A VstEvents list that owns its MIDI events, built the way a host hands events to
// effProcessEvents. Used by our own hosts: the `brindle` command, the tests, the benchmarks and
// the fuzz targets.

#include "host/AEffect.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace brindle {

class TVstEventList {
public:
    void Add(int Offset, std::uint8_t Status, std::uint8_t D1, std::uint8_t D2) {
        vst::VstMidiEvent e{};
        e.type = vst::kVstMidiType;
        e.byteSize = sizeof e;
        e.deltaFrames = Offset;
        e.midiData[0] = char(Status);
        e.midiData[1] = char(D1);
        e.midiData[2] = char(D2);
        Events.push_back(e);
    }
    void Clear() { Events.clear(); }
    bool Empty() const { return Events.empty(); }
    // The list as a host hands it over; valid until the next change.
    vst::VstEvents* List() {
        Buffer.assign(sizeof(vst::VstEvents) + Events.size() * sizeof(vst::VstEvent*), 0);
        auto* list = reinterpret_cast<vst::VstEvents*>(Buffer.data());
        list->numEvents = std::int32_t(Events.size());
        // The pointer table runs on past its declared two entries.
        vst::VstEvent** table = &list->events[0];
        for (std::size_t i = 0; i < Events.size(); ++i)
            table[i] = reinterpret_cast<vst::VstEvent*>(&Events[i]);
        return list;
    }

    std::vector<vst::VstMidiEvent> Events;

private:
    std::vector<std::uint8_t> Buffer;
};

} // namespace brindle
