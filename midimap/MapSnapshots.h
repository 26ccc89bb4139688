#pragma once
// Hands the controller map to the audio thread without ever making it wait: the editing side
// (one thread at a time) publishes an immutable copy after every rebuild; the audio thread takes
// the current copy when a block starts and keeps it to the block's end. A replaced copy is freed
// by the editing side, on a later publish or at destruction, once the audio thread can no longer
// hold it: never on the audio thread, never while it is being read.

#include "midimap/ParamCtrlMap.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace brindle {

// What the audio thread reads: the map and the routing flags computed from it.
struct TMapView {
    explicit TMapView(const TParamCtrlMap& Source) : Map(Source) {}
    TParamCtrlMap Map;
    // The CC 7 (CC 10) entry has a Parameter target: MIDI volume (pan) drives the parameter.
    bool VolumeByParameter = false;
    bool PanByParameter = false;
};

class TMapSnapshots {
public:
    TMapSnapshots() = default;
    ~TMapSnapshots();
    TMapSnapshots(const TMapSnapshots&) = delete;
    TMapSnapshots& operator=(const TMapSnapshots&) = delete;

    // Makes View the current map and frees the copies the audio thread has let go. Editing side.
    void Publish(std::unique_ptr<TMapView> View);
    // Start of a block: the copy to use until Leave. Audio thread.
    const TMapView* Enter();
    void Leave();
    // The copy taken by Enter (null outside a block). Audio thread.
    const TMapView* Current() const { return Reading; }
    // Copies waiting to be freed. Editing side.
    std::size_t RetiredCount() const { return Retired.size(); }

private:
    struct TRetired {
        const TMapView* View;
        std::uint64_t ReaderSequence; // the reader's sequence when the copy was replaced
    };
    void Reclaim();

    std::atomic<const TMapView*> Published{nullptr};
    // Odd while the audio thread is inside a block; every Enter and Leave adds one.
    std::atomic<std::uint64_t> ReaderSequence{0};
    const TMapView* Reading = nullptr;
    std::vector<TRetired> Retired;
};

} // namespace brindle
