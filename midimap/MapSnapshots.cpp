#include "midimap/MapSnapshots.h"

#include <algorithm>

namespace brindle {

TMapSnapshots::~TMapSnapshots() {
    for (const TRetired& old : Retired)
        delete old.View;
    delete Published.load();
}

void TMapSnapshots::Publish(std::unique_ptr<TMapView> View) {
    const TMapView* old = Published.exchange(View.release());
    if (old)
        Retired.push_back({old, ReaderSequence.load()});
    Reclaim();
}

// A replaced copy is free when no block was running at the exchange (an even sequence: every
// later block loads the new copy), or when the block running then has ended (the sequence moved
// on). Both atomics use sequentially consistent order, so Enter either sees the new copy or
// Publish sees its odd sequence.
void TMapSnapshots::Reclaim() {
    const std::uint64_t now = ReaderSequence.load();
    const auto released = [now](const TRetired& old) {
        return old.ReaderSequence % 2 == 0 || old.ReaderSequence != now;
    };
    for (const TRetired& old : Retired)
        if (released(old))
            delete old.View;
    Retired.erase(std::remove_if(Retired.begin(), Retired.end(), released), Retired.end());
}

const TMapView* TMapSnapshots::Enter() {
    ReaderSequence.fetch_add(1);
    Reading = Published.load();
    return Reading;
}

void TMapSnapshots::Leave() {
    Reading = nullptr;
    ReaderSequence.fetch_add(1);
}

} // namespace brindle
