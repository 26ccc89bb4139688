// The edit history on its own: each kind of step undone and redone through a recording target,
// the bound, redo cleared by a new step, gestures, and undo across a program change on a small
// model of an instance with two programs.

#include "framework/EditHistory.h"

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

namespace brindle {
namespace {

// Writes down every call, in order, as text.
class TRecordingTarget : public TEditTarget {
public:
    // Each call becomes one line of text in the order it arrived, so a test can compare the whole
    // list with the exact sequence it expects, both the order of the steps and the formatting.
    std::vector<std::string> Calls;

    void RestoreState(TEditKind Kind, const std::vector<std::uint8_t>& State) override {
        // Only two things are kept: whether the restore was the controller map or some other
        // state, and how many bytes it had. The cases give their before and after states different
        // sizes so the byte count shows which side came back: 10 against 12 bytes, or 40 against
        // 52.
        Calls.push_back((Kind == TEditKind::ControllerMap ? "map " : "state ") +
                        std::to_string(State.size()));
    }
    void SelectProgram(int Program) override {
        Calls.push_back("program " + std::to_string(Program));
    }
    // One line per change, taking Before when After is false. The default stream formatting sets
    // the expected texts: 0.25f prints as "0.25", 0.0f as "0", 1.0f as "1" and 0.708661f as
    // "0.708661".
    void WriteValues(std::span<const TParamChange> Changes, bool After) override {
        for (const TParamChange& change : Changes) {
            std::ostringstream text;
            text << "value " << change.Index << " " << (After ? change.After : change.Before);
            Calls.push_back(text.str());
        }
    }
    // Only the shown state is recorded, which is enough to tell CompareBefore from CompareAfter in
    // the A/B case.
    void RestoreCompare(const TCompareState& State) override {
        Calls.push_back("compare " + std::to_string(State.Active));
    }
};

// Active must be 0 or 1, because the other slot is found as 1 - Active. For example, Showing(0)
// puts {0.5f} into Stored[1], so the two sides of a switch differ in both Active and the stored
// values.
TCompareState Showing(int Active) {
    TCompareState state;
    state.Active = Active;
    state.Stored[std::size_t(1 - Active)] = {0.5f};
    return state;
}

// One step, together with the exact calls expected when it is undone and when it is redone.
struct TKindCase {
    const char* Name;
    TEditStep Step;
    std::vector<std::string> Undo, Redo;
};

// One case for each kind of step, each chosen so that its before and after sides leave different
// records.
std::vector<TKindCase> KindCases() {
    std::vector<TKindCase> cases;
    {
        TEditStep step;
        step.Kind = TEditKind::Parameter;
        step.What = "Reverb Time";
        step.Changes = {{23, 0.25f, 0.75f}};
        cases.push_back({"drag", step, {"value 23 0.25"}, {"value 23 0.75"}});
    }
    {
        TEditStep step;
        step.Kind = TEditKind::Program;
        step.What = "Program 003";
        step.ProgramBefore = 0;
        step.ProgramAfter = 2;
        cases.push_back({"program change", step, {"program 0"}, {"program 2"}});
    }
    {
        TEditStep step;
        step.Kind = TEditKind::SubPreset;
        step.What = "Hall";
        step.Changes = {{22, 0.0f, 1.0f}, {24, 0.5f, 0.25f}};
        cases.push_back(
            {"sub-preset", step, {"value 22 0", "value 24 0.5"}, {"value 22 1", "value 24 0.25"}});
    }
    {
        TEditStep step;
        step.Kind = TEditKind::PresetFile;
        step.What = "Load Bank";
        // Ten bytes before and twelve after, so "state 10" can only be the undo side and "state
        // 12" only the redo side.
        step.StateBefore.assign(10, 1);
        step.StateAfter.assign(12, 2);
        step.Changes = {{40, 0.125f, 0.5f}};
        // The whole state first (it may select another program), then the values the host hears.
        cases.push_back(
            {"bank load", step, {"state 10", "value 40 0.125"}, {"state 12", "value 40 0.5"}});
    }
    {
        TEditStep step;
        step.Kind = TEditKind::Defaults;
        step.What = "Set Parameter Defaults";
        step.Changes = {{0, 0.5f, 0.708661f}};
        cases.push_back({"defaults", step, {"value 0 0.5"}, {"value 0 0.708661"}});
    }
    {
        TEditStep step;
        step.Kind = TEditKind::ControllerMap;
        step.What = "Controller Map";
        step.StateBefore.assign(40, 0);
        step.StateAfter.assign(52, 0);
        cases.push_back({"map edit", step, {"map 40"}, {"map 52"}});
    }
    {
        TEditStep step;
        step.Kind = TEditKind::Compare;
        step.What = "Compare B";
        step.Changes = {{30, 0.1f, 0.9f}};
        // The values are expected before the compare state on both undo and redo, so this case
        // also fixes that order.
        step.CompareBefore = Showing(0);
        step.CompareAfter = Showing(1);
        cases.push_back(
            {"A/B switch", step, {"value 30 0.1", "compare 0"}, {"value 30 0.9", "compare 1"}});
    }
    return cases;
}

// Each case gets a fresh history and target. A single recorded step must give the caption "Undo "
// plus its What, undo exactly its Undo calls, then move across so that redo gives its Redo calls
// and it can be undone again.
TEST(EditHistory, EachKindOfStepPutsBackItsRecordedSide) {
    for (const TKindCase& c : KindCases()) {
        TEditHistory history;
        TRecordingTarget target;
        history.Record(c.Step);
        ASSERT_TRUE(history.CanUndo()) << c.Name;
        EXPECT_EQ(history.UndoCaption(), "Undo " + c.Step.What) << c.Name;
        EXPECT_EQ(history.RedoCaption(), "Redo") << c.Name;
        ASSERT_TRUE(history.Undo(target)) << c.Name;
        EXPECT_EQ(target.Calls, c.Undo) << c.Name;
        EXPECT_FALSE(history.CanUndo()) << c.Name;
        EXPECT_EQ(history.RedoCaption(), "Redo " + c.Step.What) << c.Name;
        target.Calls.clear();
        ASSERT_TRUE(history.Redo(target)) << c.Name;
        EXPECT_EQ(target.Calls, c.Redo) << c.Name;
        EXPECT_FALSE(history.CanRedo()) << c.Name;
        EXPECT_TRUE(history.CanUndo()) << c.Name;
    }
}

// On an empty history, undo and redo answer false without calling the target, and the captions are
// bare.
TEST(EditHistory, NothingToUndoOrRedoDoesNothing) {
    TEditHistory history;
    TRecordingTarget target;
    EXPECT_FALSE(history.Undo(target));
    EXPECT_FALSE(history.Redo(target));
    EXPECT_TRUE(target.Calls.empty());
    EXPECT_EQ(history.UndoCaption(), "Undo");
    // A step that changes nothing is no step.
    TEditStep empty;
    empty.What = "nothing";
    history.Record(empty);
    TEditStep sameProgram;
    sameProgram.Kind = TEditKind::Program;
    sameProgram.ProgramBefore = sameProgram.ProgramAfter = 4;
    history.Record(sameProgram);
    EXPECT_FALSE(history.CanUndo());
}

// A parameter step of the default kind with one change, captioned "p" plus the index. The bound
// test relies on that index to show which steps remain.
TEditStep Edit(int Index, float Before, float After) {
    TEditStep step;
    step.What = "p" + std::to_string(Index);
    step.Changes = {{Index, Before, After}};
    return step;
}

// Of 205 steps, the 200 newest are kept. Undo runs newest first, so the first write is p204 and
// the last is p5; steps 0 to 4 are dropped. Every undone step then waits to be redone.
TEST(EditHistory, KeepsTheNewestTwoHundredSteps) {
    TEditHistory history;
    for (int i = 0; i < 205; ++i)
        history.Record(Edit(i, 0.0f, 1.0f));
    EXPECT_EQ(history.UndoCount(), TEditHistory::kMaxSteps);
    TRecordingTarget target;
    while (history.Undo(target)) {
    }
    ASSERT_EQ(target.Calls.size(), 200u);
    EXPECT_EQ(target.Calls.front(), "value 204 0");
    EXPECT_EQ(target.Calls.back(), "value 5 0"); // steps 0..4 went
    EXPECT_EQ(history.RedoCount(), 200u);
}

// Each step holds half of kMaxBytes across its two states. After five steps only the newest is
// kept.
TEST(EditHistory, WholeStatesAreBoundedByTheirBytesKeepingTheNewest) {
    TEditHistory history;
    TEditStep big;
    big.Kind = TEditKind::PresetFile;
    big.StateBefore.assign(TEditHistory::kMaxBytes / 4, 1);
    big.StateAfter.assign(TEditHistory::kMaxBytes / 4, 2);
    for (int i = 0; i < 5; ++i)
        history.Record(big);
    EXPECT_EQ(history.UndoCount(), 1u);
    // Even one step larger than the bound stays: the last edit can always be undone.
    big.StateBefore.assign(TEditHistory::kMaxBytes, 3);
    history.Record(big);
    EXPECT_EQ(history.UndoCount(), 1u);
}

// Both steps are undone into redo, then a new step empties redo, and the undo caption names the
// new step.
TEST(EditHistory, ANewStepClearsWhatCouldBeRedone) {
    TEditHistory history;
    TRecordingTarget target;
    history.Record(Edit(1, 0.0f, 0.5f));
    history.Record(Edit(2, 0.0f, 0.5f));
    history.Undo(target);
    history.Undo(target);
    EXPECT_EQ(history.RedoCount(), 2u);
    history.Record(Edit(3, 0.0f, 0.5f));
    EXPECT_FALSE(history.CanRedo());
    EXPECT_EQ(history.RedoCaption(), "Redo");
    EXPECT_EQ(history.UndoCaption(), "Undo p3");
}

// Every value but the last starts a gesture on index 7, and the last ends it. In {0.2, 0.4, 0.2}
// the nested begin keeps 0.2, so ending at 0.2 moved nothing and no step is made. In {0.2, 0.6}
// the step runs from 0.2 to 0.6.
TEST(EditHistory, AGestureIsAStepOnlyWhenItsValueMoved) {
    struct TCase {
        std::vector<float> Values; // begin, then nested begins, the last is the end value
        bool Step;
    };
    const TCase cases[] = {
        {{0.2f, 0.6f}, true}, {{0.2f, 0.2f}, false}, {{0.2f, 0.4f, 0.2f}, false}};
    for (const TCase& c : cases) {
        TEditHistory history;
        for (std::size_t i = 0; i + 1 < c.Values.size(); ++i)
            history.BeginGesture(7, c.Values[i]); // a nested begin keeps the first value
        EXPECT_TRUE(history.InGesture(7));
        auto step = history.EndGesture(7, c.Values.back(), "Reverb Time");
        EXPECT_FALSE(history.InGesture(7));
        EXPECT_EQ(step.has_value(), c.Step);
        if (step) {
            EXPECT_EQ(step->Changes.front().Before, c.Values.front());
            EXPECT_EQ(step->Changes.front().After, c.Values.back());
        }
    }
    TEditHistory history;
    // Ending a gesture on an index that never began one gives no step.
    EXPECT_FALSE(history.EndGesture(7, 1.0f, "never begun").has_value());
}

// Two programs of three values and a current program, as an instance keeps them.
class TTwoPrograms : public TEditTarget {
public:
    // Values[program][index]. WriteValues writes only into Current, so values end up in the right
    // program only if the history selects that program before it writes.
    std::array<std::array<float, 3>, 2> Values{{{0.1f, 0.2f, 0.3f}, {0.7f, 0.8f, 0.9f}}};
    int Current = 0;

    // No-ops, because this model only takes value and program steps.
    void RestoreState(TEditKind, const std::vector<std::uint8_t>&) override {}
    void SelectProgram(int Program) override { Current = Program; }
    void WriteValues(std::span<const TParamChange> Changes, bool After) override {
        for (const TParamChange& change : Changes)
            Values[std::size_t(Current)][std::size_t(change.Index)] =
                After ? change.After : change.Before;
    }
    void RestoreCompare(const TCompareState&) override {}
    // The editor's side of a drag: the value before and after.
    TEditStep Drag(int Index, float To) {
        // The step takes the value currently held as Before, and only then is the new value
        // stored.
        float& value = Values[std::size_t(Current)][std::size_t(Index)];
        TEditStep step = Edit(Index, value, To);
        value = To;
        return step;
    }
    // The step holds the program left and the program chosen, and Current then changes as a host's
    // program change would.
    TEditStep Choose(int Program) {
        TEditStep step;
        step.Kind = TEditKind::Program;
        step.ProgramBefore = Current;
        step.ProgramAfter = Program;
        Current = Program;
        return step;
    }
};

TEST(EditHistory, UndoAcrossAProgramChangeRestoresEachProgramsOwnValues) {
    TTwoPrograms instance;
    TEditHistory history;
    history.Record(instance.Drag(1, 0.5f));
    history.Record(instance.Choose(1));
    history.Record(instance.Drag(1, 0.0f));
    // Host automation moves a value the history recorded: undo still restores the recorded one.
    instance.Values[1][1] = 0.33f;

    ASSERT_TRUE(history.Undo(instance));
    // Exact float equality holds because undo writes back the very float that was recorded.
    EXPECT_EQ(instance.Values[1][1], 0.8f);
    ASSERT_TRUE(history.Undo(instance));
    EXPECT_EQ(instance.Current, 0);
    ASSERT_TRUE(history.Undo(instance));
    EXPECT_EQ(instance.Values[0][1], 0.2f);
    EXPECT_EQ(instance.Values[1][1], 0.8f); // program 1 untouched by the first edit's undo

    while (history.Redo(instance)) {
    }
    EXPECT_EQ(instance.Current, 1);
    EXPECT_EQ(instance.Values[0][1], 0.5f);
    EXPECT_EQ(instance.Values[1][1], 0.0f);
}

} // namespace
} // namespace brindle
