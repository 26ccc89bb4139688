// The lines of the parameter details window: which controllers a map routes to one parameter,
// in the map's order, with integer mappings marked.

#include "midimap/MappedLines.h"

#include <gtest/gtest.h>

namespace brindle {
namespace {

using TLines = std::vector<std::string>;

// Each case builds a fresh map and lists the controllers whose parameter targets point at index
// 40; when there are none, the only line is kNoControllersMapped.
TEST(MappedLinesTest, ListsControllersInMapOrderAndMarksIntegerMappings) {
    struct TCase {
        const char* Name;
        std::function<void(TParamCtrlMap&)> Build;
        TLines Expected;
    };
    const TCase cases[] = {
        {"nothing mapped", [](TParamCtrlMap&) {}, {kNoControllersMapped}},
        {"another parameter only",
         [](TParamCtrlMap& M) { M.AddTarget(kSourceCC, kTargetParameter, 41, 7); },
         {kNoControllersMapped}},
        {"controller 7 as integer before pitch bend",
         [](TParamCtrlMap& M) {
             // Added before controller 7 yet listed after it: the lines follow the order of the
             // lists, not the order in which targets were added.
             M.AddTarget(kSourcePitchBend, kTargetParameter, 40, 0);
             M.AddTarget(kSourceCC, kTargetParameter, 40, 7)->MapAsInteger = true;
         },
         {"Controller - 7 (Int)", "Pitchbend"}},
        {"every kind, by number within a list",
         [](TParamCtrlMap& M) {
             // Added in reverse. The expected order is controllers by number, then RPN, NRPN, key
             // pressure and channel pressure.
             M.AddTarget(kSourceChanPressure, kTargetParameter, 40, 0);
             M.AddTarget(kSourceKeyPressure, kTargetParameter, 40, 0);
             M.AddTarget(kSourceNRPN, kTargetParameter, 40, 700);
             M.AddTarget(kSourceRPN, kTargetParameter, 40, 3);
             M.AddTarget(kSourceCC, kTargetParameter, 40, 74);
             M.AddTarget(kSourceCC, kTargetParameter, 40, 1);
         },
         {"Controller - 1", "Controller - 74", "RPN - 3", "NRPN - 700", "KeyAft", "ChanAft"}},
        {"a target of another kind with the same index is left out",
         [](TParamCtrlMap& M) { M.AddTarget(kSourceCC, 1, 40, 9); },
         {kNoControllersMapped}},
    };
    for (const TCase& c : cases) {
        TParamCtrlMap map;
        c.Build(map);
        // The case name is streamed so that a failing case can be told apart from the others.
        EXPECT_EQ(MappedControllerLines(map, 40), c.Expected) << c.Name;
    }
}

} // namespace
} // namespace brindle
