// The one double-click rule of every window: a second left press within 400 ms and 4 pixels of
// the first, with no move away between them; the press after a double click starts anew.

#include "editor/DoublePress.h"

#include <gtest/gtest.h>

#include <vector>

namespace brindle {
namespace {

// A press, or a pointer move when Move is set.
struct TStep {
    bool Move;
    unsigned long Time;
    int X, Y;
};

TEST(DoublePressTest, TimeDistanceAndMovesDecide) {
    constexpr unsigned long kWrap = 0xFFFFFFFFul; // X server times are 32 bits
    const struct {
        const char* What;
        std::vector<TStep> Steps;
        bool Double; // what the last press answers
    } cases[] = {
        {"one press", {{false, 1000, 10, 10}}, false},
        {"again at once", {{false, 1000, 10, 10}, {false, 1399, 10, 10}}, true},
        {"again at 400 ms", {{false, 1000, 10, 10}, {false, 1400, 10, 10}}, false},
        {"4 pixels away", {{false, 1000, 10, 10}, {false, 1100, 14, 6}}, true},
        {"5 pixels away", {{false, 1000, 10, 10}, {false, 1100, 15, 10}}, false},
        {"5 pixels up", {{false, 1000, 10, 10}, {false, 1100, 10, 5}}, false},
        {"a move within reach",
         {{false, 1000, 10, 10}, {true, 1050, 12, 12}, {false, 1100, 10, 10}},
         true},
        {"a drag away and back",
         {{false, 1000, 10, 10}, {true, 1050, 40, 10}, {false, 1100, 10, 10}},
         false},
        {"a third press starts anew",
         {{false, 1000, 10, 10}, {false, 1100, 10, 10}, {false, 1200, 10, 10}},
         false},
        {"a fourth completes the next pair",
         {{false, 1000, 10, 10},
          {false, 1100, 10, 10},
          {false, 1200, 10, 10},
          {false, 1300, 10, 10}},
         true},
        {"across the server time's wrap",
         {{false, kWrap - 99, 10, 10}, {false, 100, 10, 10}},
         true},
        {"long after, across the wrap", {{false, kWrap - 99, 10, 10}, {false, 400, 10, 10}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TDoublePress presses;
        bool last = false;
        for (const TStep& step : c.Steps) {
            if (step.Move)
                presses.Motion(step.X, step.Y);
            else
                last = presses.Press(step.Time, step.X, step.Y);
        }
        EXPECT_EQ(last, c.Double);
    }
}

} // namespace
} // namespace brindle
