// Copies of the map handed to the audio thread: a copy in use survives until the block ends.

#include "midimap/MapSnapshots.h"

#include <gtest/gtest.h>

namespace brindle {
namespace {

std::unique_ptr<TMapView> ViewWith(int controller) {
    TParamCtrlMap map;
    map.AddTarget(kSourceCC, kTargetParameter, 20, controller);
    return std::make_unique<TMapView>(map);
}

TEST(MapSnapshots, ACopyInUseOutlivesItsReplacement) {
    TMapSnapshots snapshots;
    EXPECT_EQ(snapshots.Enter(), nullptr);
    snapshots.Leave();
    snapshots.Publish(ViewWith(1));
    const TMapView* first = snapshots.Enter();
    ASSERT_NE(first, nullptr);
    snapshots.Publish(ViewWith(2));
    snapshots.Publish(ViewWith(3));
    // Inside the block the first copy is still whole (ASan would catch a freed one).
    EXPECT_NE(first->Map.GetEntry(kSourceCC, 1), nullptr);
    EXPECT_EQ(snapshots.Current(), first);
    EXPECT_EQ(snapshots.RetiredCount(), 2u); // both replaced while a block ran
    snapshots.Leave();
    const TMapView* latest = snapshots.Enter();
    EXPECT_NE(latest->Map.GetEntry(kSourceCC, 3), nullptr);
    snapshots.Leave();
    snapshots.Publish(ViewWith(4));
    EXPECT_EQ(snapshots.RetiredCount(), 0u);
}

} // namespace
} // namespace brindle
