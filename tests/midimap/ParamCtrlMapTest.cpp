// The controller map's editing operations, its rebuild, and the default and full maps against
// their published lists.

#include "midimap/ParamCtrlMap.h"
#include "midimap/ControllerState.h"
#include "midimap/DefaultMaps.h"

#include <gtest/gtest.h>

#include <set>

namespace brindle {
namespace {

// Counts ControllerMapChanged calls, which the tests use to see how many rebuilds reached the
// owner.
struct TCountingOwner : IControllerMapOwner {
    int Calls = 0;
    void ControllerMapChanged(const TParamCtrlMap&) override { ++Calls; }
};

// The engine's 63 parameter indices on NRPN 0 to 62.
const int kEngineNrpn[] = {10,  22,  29,  30,  31,  45,  46,  47,  48,  83,  84,  85,  86,
                           87,  100, 101, 102, 103, 108, 109, 111, 112, 121, 122, 123, 124,
                           131, 133, 134, 135, 136, 137, 162, 163, 206, 210, 211, 214, 215,
                           216, 217, 218, 221, 222, 223, 224, 225, 232, 301, 307, 308, 309,
                           310, 311, 312, 313, 314, 315, 316, 317, 318, 319, 320};

TParamCtrlMap DefaultMap() {
    TParamCtrlMap map;
    map.BeginMapUpdate();
    AddDefaultTargets(map);
    map.EndMapUpdate();
    return map;
}

// The lists hold null in slots that have no entry, so this counts only the filled slots.
int EntryCount(const TParamCtrlMap::TCCMappings& list) {
    int n = 0;
    for (const auto& e : list)
        n += e != nullptr;
    return n;
}

TEST(ParamCtrlMap, AddTargetKeepsOneTargetPerKindAndIndex) {
    TCountingOwner owner;
    TParamCtrlMap map(&owner);
    TParamCtrl* first = map.AddTarget(kSourceCC, kTargetParameter, 23, 1);
    ASSERT_NE(first, nullptr);
    first->CurveType = 3;
    // With the same source, number, kind and index, AddTarget returns the existing target
    // unchanged, still with CurveType 3, instead of adding a second one.
    TParamCtrl* again = map.AddTarget(kSourceCC, kTargetParameter, 23, 1);
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->CurveType, 3);
    ASSERT_EQ(map.GetEntry(kSourceCC, 1)->Targets.size(), 1u);
    // Other kinds and indices on the same controller are further targets.
    map.AddTarget(kSourceCC, kTargetInternal, 23, 1);
    map.AddTarget(kSourceCC, kTargetParameter, 24, 1);
    EXPECT_EQ(map.GetEntry(kSourceCC, 1)->Targets.size(), 3u);
    EXPECT_EQ(owner.Calls, 3); // a rebuild for each new target, none for the found one
    // The list grew in steps of ten to hold controller 1.
    EXPECT_EQ(map.CCList.size(), 10u);
    map.AddTarget(kSourceRPN, kTargetParameter, 30, 25);
    // RPN 25 needs 26 slots, rounded up to the next ten: 30.
    EXPECT_EQ(map.RPNList.size(), 30u);
}

TEST(ParamCtrlMap, NumbersOutsideTheSourceAreRefused) {
    TParamCtrlMap map;
    // CC numbers run from 0 to 127 and NRPN numbers from 0 to 16383. Values outside these ranges,
    // negatives included, and the unknown source type 99 give nullptr and add nothing.
    EXPECT_EQ(map.AddTarget(kSourceCC, kTargetParameter, 20, 128), nullptr);
    EXPECT_EQ(map.AddTarget(kSourceCC, kTargetParameter, 20, -1), nullptr);
    EXPECT_EQ(map.AddTarget(kSourceNRPN, kTargetParameter, 20, 16384), nullptr);
    EXPECT_EQ(map.AddTarget(kSourceNRPN, kTargetParameter, 20, 2000000000), nullptr);
    EXPECT_EQ(map.AddTarget(99, kTargetParameter, 20, 1), nullptr);
    EXPECT_TRUE(map.Empty());
    EXPECT_NE(map.AddTarget(kSourceNRPN, kTargetParameter, 20, 16383), nullptr);
    // NRPN 16383 needs 16384 slots, rounded up to the next ten: 16390.
    EXPECT_EQ(map.NRPNList.size(), 16390u);
    // GetEntry on a number past the end of the list returns nullptr.
    EXPECT_EQ(map.GetEntry(kSourceCC, 500), nullptr);
    // FindTarget also checks the target position; this entry has only target 0.
    EXPECT_EQ(map.FindTarget(kSourceNRPN, 16383, 1), nullptr);
    EXPECT_NE(map.FindTarget(kSourceNRPN, 16383, 0), nullptr);
}

TEST(ParamCtrlMap, SeveralTargetsOnOneControllerAndSeveralControllersOnOneParameter) {
    TParamCtrlMap map;
    map.AddTarget(kSourceCC, kTargetParameter, 31, 1);
    map.AddTarget(kSourceCC, kTargetParameter, 111, 1);
    map.AddTarget(kSourceCC, kTargetInternal, 1, 1);
    map.AddTarget(kSourceCC, kTargetParameter, 31, 2);
    map.AddTarget(kSourceNRPN, kTargetParameter, 31, 0);
    map.AddTarget(kSourcePitchBend, kTargetParameter, 31, 0);
    // The used lists name every target in controller order, then target order.
    ASSERT_EQ(map.UsedCC.size(), 4u);
    // Each used item is a controller number and a target position. NRPN 0 and pitch bend are kept
    // in their own places, so the CC list has four items.
    const TUsedIndex expected[] = {{1, 0}, {1, 1}, {1, 2}, {2, 0}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(map.UsedCC[i].Number, expected[i].Number);
        EXPECT_EQ(map.UsedCC[i].Target, expected[i].Target);
    }
    EXPECT_EQ(map.UsedNRPN.size(), 1u);
    EXPECT_EQ(map.PitchBendEntry->Targets.size(), 1u);
}

TEST(ParamCtrlMap, DeleteTargetLeavesAnEmptyEntryAndDeleteEntryRemovesIt) {
    TParamCtrlMap map;
    map.AddTarget(kSourceCC, kTargetParameter, 20, 5);
    map.AddTarget(kSourceCC, kTargetParameter, 21, 5);
    // Removing target 0 shifts the second target down to position 0.
    map.DeleteTarget(kSourceCC, 5, 0);
    ASSERT_EQ(map.GetEntry(kSourceCC, 5)->Targets.size(), 1u);
    EXPECT_EQ(map.GetEntry(kSourceCC, 5)->Targets[0].TargetIndex, 21);
    map.DeleteTarget(kSourceCC, 5, 3); // out of range: nothing
    map.DeleteTarget(kSourceCC, 5, 0);
    ASSERT_NE(map.GetEntry(kSourceCC, 5), nullptr);
    // Deleting the last target keeps the entry, now empty; only DeleteEntry removes it.
    EXPECT_TRUE(map.GetEntry(kSourceCC, 5)->Targets.empty());
    map.DeleteEntry(kSourceCC, 5);
    EXPECT_EQ(map.GetEntry(kSourceCC, 5), nullptr);
}

TEST(ParamCtrlMap, MoveEntryAsksBeforeOverwriting) {
    TParamCtrlMap map;
    map.AddTarget(kSourceCC, kTargetParameter, 20, 5);
    map.GetEntry(kSourceCC, 5)->Name = "Five";
    map.AddTarget(kSourceNRPN, kTargetParameter, 30, 40);
    std::string asked;
    // Records the question and refuses, so the move must leave both entries as they were.
    const auto decline = [&](std::string_view q) {
        asked = q;
        return false;
    };
    EXPECT_FALSE(map.MoveEntry(kSourceCC, 5, kSourceNRPN, 40, decline));
    EXPECT_EQ(asked, "Moving mapping to already allocated mapping index, overwrite?");
    EXPECT_NE(map.GetEntry(kSourceCC, 5), nullptr);
    // Accepting replaces NRPN 40's entry with CC 5's, carrying over its name and targets, and
    // frees CC 5.
    EXPECT_TRUE(
        map.MoveEntry(kSourceCC, 5, kSourceNRPN, 40, [](std::string_view) { return true; }));
    EXPECT_EQ(map.GetEntry(kSourceCC, 5), nullptr);
    ASSERT_NE(map.GetEntry(kSourceNRPN, 40), nullptr);
    EXPECT_EQ(map.GetEntry(kSourceNRPN, 40)->Name, "Five");
    EXPECT_EQ(map.GetEntry(kSourceNRPN, 40)->Targets[0].TargetIndex, 20);
    // To a free slot further up the same list, which must grow: no question.
    asked.clear();
    EXPECT_TRUE(map.MoveEntry(kSourceNRPN, 40, kSourceNRPN, 900, decline));
    EXPECT_TRUE(asked.empty());
    EXPECT_NE(map.GetEntry(kSourceNRPN, 900), nullptr);
    EXPECT_FALSE(map.MoveEntry(kSourceCC, 77, kSourceCC, 3, decline)); // no source entry
}

TEST(ParamCtrlMap, NextFreeNumberOnTheDefaultMap) {
    TParamCtrlMap map = DefaultMap();
    // Each call takes the lowest free NRPN, so the 63 engine indices land on NRPN 0 to 62 in list
    // order.
    for (int index : kEngineNrpn)
        map.AddTarget(kSourceNRPN, kTargetParameter, index, map.NextFreeNumber(kSourceNRPN));
    // The default map holds CC 0 to 2 and RPN 0 to 2, so 3 is the lowest free number for both.
    EXPECT_EQ(map.NextFreeNumber(kSourceCC), 3);
    EXPECT_EQ(map.NextFreeNumber(kSourceRPN), 3);
    EXPECT_EQ(map.RPNList.size(), 10u);
    EXPECT_EQ(map.NRPNList.size(), 80u);
    EXPECT_EQ(map.NextFreeNumber(kSourceNRPN), 63);
    // NRPN n drives the n-th index of the engine's list.
    for (int n = 0; n < 63; ++n)
        EXPECT_EQ(map.FindTarget(kSourceNRPN, n, 0)->TargetIndex, kEngineNrpn[n]);
    // A single source has one slot: its free number is 0 while unused and -1 once taken.
    EXPECT_EQ(map.NextFreeNumber(kSourcePitchBend), -1);
    TParamCtrlMap empty;
    EXPECT_EQ(empty.NextFreeNumber(kSourcePitchBend), 0);
}

TEST(ParamCtrlMap, NextFreeNumberWhenEverythingIsTaken) {
    TParamCtrlMap map;
    for (int n = 0; n < 128; ++n)
        map.AddTarget(kSourceCC, kTargetParameter, 20, n);
    // 130 slots, 0 to 127 taken: the lowest empty one is 128, which is no controller.
    EXPECT_EQ(map.NextFreeNumber(kSourceCC), -1);
    TParamCtrlMap rpn;
    // Batching the 16380 additions avoids a rebuild after each one.
    rpn.BeginMapUpdate();
    for (int n = 0; n < 16380; ++n)
        rpn.AddTarget(kSourceRPN, kTargetParameter, 20, n);
    rpn.EndMapUpdate();
    EXPECT_EQ(rpn.RPNList.size(), 16380u);
    // The list holds 16380 slots and all of them are taken, so there is no free number to give.
    EXPECT_EQ(rpn.NextFreeNumber(kSourceRPN), -1);
}

TEST(ParamCtrlMap, DefaultMapHoldsThePublishedEntries) {
    const TParamCtrlMap map = DefaultMap();
    // Every named controller except the decoder's and the two routed by hand, plus 7, 10 and
    // the two aliases.
    const std::set<int> named = {0,  1,  2,  4,  5,  6,  8,   11,  12,  13,  16,  17,  18,  19, 32,
                                 33, 34, 36, 37, 38, 39, 40,  42,  43,  44,  45,  64,  65,  66, 67,
                                 68, 69, 70, 71, 72, 73, 74,  75,  76,  77,  78,  79,  80,  81, 82,
                                 83, 91, 92, 93, 94, 95, 120, 121, 122, 123, 124, 125, 126, 127};
    // The 59 named controllers plus 7, 10, 118 and 119 make 63 entries.
    EXPECT_EQ(EntryCount(map.CCList), 63);
    for (int n = 0; n < 128; ++n) {
        const TCCMapping* entry = map.GetEntry(kSourceCC, n);
        // 118 and 119 are aliases to their own numbers and carry the names that the block writes.
        if (n == 118 || n == 119) {
            ASSERT_NE(entry, nullptr);
            ASSERT_EQ(entry->Targets.size(), 1u);
            EXPECT_EQ(entry->Targets[0].TargetKind, kTargetAlias);
            EXPECT_EQ(entry->Targets[0].TargetIndex, n);
            EXPECT_EQ(entry->Name, n == 118 ? "Plugin Program" : "Reset All LFO");
        } else if (named.count(n) || n == 7 || n == 10) {
            ASSERT_NE(entry, nullptr) << n;
            ASSERT_EQ(entry->Targets.size(), 1u);
            EXPECT_EQ(entry->Targets[0].TargetKind, kTargetInternal);
            EXPECT_EQ(entry->Targets[0].TargetIndex, n);
            EXPECT_TRUE(entry->Targets[0].HasDefaultCurve());
        } else {
            EXPECT_EQ(entry, nullptr) << n;
        }
    }
    const std::pair<int, int> rpn[] = {{0, 131}, {1, 132}, {2, 133}};
    EXPECT_EQ(EntryCount(map.RPNList), 3);
    // RPN 0 to 2 drive internal indices 131 to 133, after the single sources' 128 to 130.
    for (auto [number, internal] : rpn)
        EXPECT_EQ(map.FindTarget(kSourceRPN, number, 0)->TargetIndex, internal);
    EXPECT_EQ(map.ChanPressureEntry->Targets.at(0).TargetIndex, 128);
    EXPECT_EQ(map.KeyPressureEntry->Targets.at(0).TargetIndex, 129);
    EXPECT_EQ(map.PitchBendEntry->Targets.at(0).TargetIndex, 130);
    EXPECT_EQ(EntryCount(map.NRPNList), 0);
}

TEST(ParamCtrlMap, FullMapPutsEveryParameterOnAnRpn) {
    TParamCtrlMap map = DefaultMap();
    // Builds the full map over the default map, for 327 parameters.
    BuildFullControllerMap(map, 327);
    EXPECT_EQ(EntryCount(map.RPNList), 317);
    // RPN 4 carries parameter 10 and RPN 320 carries parameter 326: an offset of six at both ends,
    // with RPN 3 left empty.
    EXPECT_EQ(map.FindTarget(kSourceRPN, 4, 0)->TargetIndex, 10);
    EXPECT_EQ(map.FindTarget(kSourceRPN, 320, 0)->TargetIndex, 326);
    EXPECT_EQ(map.GetEntry(kSourceRPN, 3), nullptr);
    const std::pair<int, int> cc[] = {{18, 2},  {19, 3},  {110, 4}, {111, 5},
                                      {112, 6}, {113, 7}, {114, 8}, {115, 9}};
    // Parameters 2 to 9 go on CC 18, CC 19 and CC 110 to 115, as parameter targets.
    for (auto [number, param] : cc) {
        const TParamCtrl* t = map.FindTarget(kSourceCC, number, 0);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->TargetKind, kTargetParameter);
        EXPECT_EQ(t->TargetIndex, param);
    }
    EXPECT_EQ(map.FindTarget(kSourceCC, 7, 0)->TargetKind, kTargetInternal);
    EXPECT_EQ(map.FindTarget(kSourceCC, 10, 0)->TargetIndex, 10);
    EXPECT_EQ(EntryCount(map.CCList), 10); // the default map is gone
    // The single sources keep their internal targets 128 to 130.
    EXPECT_EQ(map.PitchBendEntry->Targets.at(0).TargetIndex, 130);
    EXPECT_EQ(map.KeyPressureEntry->Targets.at(0).TargetIndex, 129);
    EXPECT_EQ(map.ChanPressureEntry->Targets.at(0).TargetIndex, 128);
}

TEST(ParamCtrlMap, RebuildWaitsForTheOutermostUpdate) {
    TCountingOwner owner;
    TParamCtrlMap map(&owner);
    map.BeginMapUpdate();
    map.BeginMapUpdate();
    // Inside the batch, AddTarget neither calls the owner nor fills UsedCC. The later edit to
    // CurveMin is picked up by the one rebuild at the outermost end.
    TParamCtrl* t = map.AddTarget(kSourceCC, kTargetParameter, 40, 3);
    t->CurveMin = 2000;
    map.EndMapUpdate();
    EXPECT_EQ(owner.Calls, 0);
    EXPECT_TRUE(map.UsedCC.empty());
    map.EndMapUpdate();
    EXPECT_EQ(owner.Calls, 1);
    EXPECT_EQ(map.UsedCC.size(), 1u);
    // A CurveMin of 2000 on the 0..4000 scale is cached as 0.5.
    EXPECT_DOUBLE_EQ(map.FindTarget(kSourceCC, 3, 0)->CachedMin, 0.5);
    map.EndMapUpdate(); // unbalanced: ignored
    // The counter stays at zero instead of going negative.
    EXPECT_EQ(map.UpdateCount, 0);
}

TEST(ParamCtrlMap, CopiesAreDeep) {
    TParamCtrlMap map = DefaultMap();
    const TParamCtrlMap copy(map);
    // Editing and then clearing the original leaves the copy's targets and used lists as the
    // default map had them.
    map.FindTarget(kSourceCC, 1, 0)->TargetIndex = 99;
    map.Clear();
    EXPECT_EQ(copy.GetEntry(kSourceCC, 1)->Targets[0].TargetIndex, 1);
    EXPECT_EQ(copy.UsedCC.size(), DefaultMap().UsedCC.size());
}

TEST(ParamCtrlMap, PickingAControllerFallsBackToNrpnThenRpnThenController50) {
    TParamCtrlMap map = DefaultMap();
    const TControllerPick cc = PickControllerForParameter(map, kSourceCC);
    EXPECT_EQ(cc.Type, kSourceCC);
    // CC 3 is the lowest free controller in the default map, so there is no fallback.
    EXPECT_EQ(cc.Number, 3);
    EXPECT_FALSE(cc.FellBack);
    // Pitch bend is taken in the default map: the next NRPN.
    const TControllerPick bend = PickControllerForParameter(map, kSourcePitchBend);
    // NRPN 0 is the lowest free NRPN, and FellBack reports that the requested source was not used.
    EXPECT_EQ(bend.Type, kSourceNRPN);
    EXPECT_EQ(bend.Number, 0);
    EXPECT_TRUE(bend.FellBack);
    // Every list full: controller 50.
    map.BeginMapUpdate();
    // Fills RPN and NRPN 0 to 16379, which leaves neither list with a free number.
    for (int n = 0; n < 16380; ++n) {
        map.AddTarget(kSourceRPN, kTargetParameter, 20, n);
        map.AddTarget(kSourceNRPN, kTargetParameter, 20, n);
    }
    map.EndMapUpdate();
    // Channel pressure is taken and NRPN and RPN are full, so the pick ends on controller 50, even
    // though lower CC numbers are free.
    const TControllerPick last = PickControllerForParameter(map, kSourceChanPressure);
    EXPECT_EQ(last.Type, kSourceCC);
    EXPECT_EQ(last.Number, 50);
    EXPECT_TRUE(last.FellBack);
}

} // namespace
} // namespace brindle
